// Renders every state of the status HUD and the insertion-fallback panel to PNG files, in the
// dark and the light palette, and prints each file with its size and whether its corners are
// see-through, so a person can look at every HUD state.
//
//     venkal-hud-render [output folder]      (default: ./hud-render)
//     venkal-hud-render --desktop [folder]   the real panels on the X display of DISPLAY, over a
//                                            white window, as the screen shows them (with or
//                                            without a compositor): desktop.png

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/voice_insert_fallback_hud_panel.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/design/hud/voice_insert_fallback_hud_view_widget.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "audio/live-preview/status_hud_live_preview.h"
#include "insertion/hud/manual_hud_scheduler.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/status_hud_panel_host.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

using namespace venkal;

namespace {

using Presentation = StatusHUDController::Presentation;
using Kind = StatusHUDController::Kind;

// A panel host that keeps the last request instead of showing a window; the render happens
// below into an image.
class RenderToolHost final : public StatusHUDPanelHost {
public:
    Presentation presentation;
    StatusHUDRenderRequest request;
    StatusHUDLivePreview* livePreview = nullptr;

    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext*) override
    {
        return ScreenDescription { QStringLiteral("render"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900) };
    }
    double compactTitleWidth(const QString& title) override { return m_real.compactTitleWidth(title); }
    std::optional<double> toastHeight(const QString& message, int panelWidth) override
    {
        return m_real.toastHeight(message, panelWidth);
    }
    void render(const Presentation& shown, const StatusHUDRenderRequest& asked, StatusHUDRecordingLevel&,
        StatusHUDLivePreview* preview) override
    {
        presentation = shown;
        request = asked;
        livePreview = preview;
    }
    void setOrigin(const QPoint&) override { }
    StatusHUDPanel m_real { nullptr };
    void hide() override { }
    bool isPanelVisible() const override { return false; }
    bool hasPanel() const override { return false; }
};

QImage renderToolImage(QWidget& widget)
{
    // Shown once, so scroll views lay out their bars as on screen.
    widget.show();
    QCoreApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void renderToolSave(const QImage& image, const QString& path)
{
    image.save(path);
    const bool clearCorner = qAlpha(image.pixel(0, 0)) == 0 && qAlpha(image.pixel(image.width() - 1, image.height() - 1)) == 0;
    std::printf("%-58s %4d x %-4d corners %s\n", qPrintable(QFileInfo(path).fileName()), image.width(), image.height(),
        clearCorner ? "clear" : "OPAQUE");
}

struct RenderToolState {
    const char* name;
    std::function<void(Presentation&, StatusHUDController&)> make;
};

// The status HUD (polishing, with a toast) and the fallback panel shown on the display, then
// the screen around them saved.
int renderToolDesktop(const QString& folder)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "venkal-hud-render: no screen\n");
        return 2;
    }
    QWidget backdrop;
    QPalette white = backdrop.palette();
    white.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(white);
    backdrop.setAutoFillBackground(true);
    backdrop.setGeometry(screen->geometry());
    backdrop.show();
    VoiceInsertFallbackHUDController fallback;
    fallback.setPanelHost(std::make_unique<VoiceInsertFallbackHUDPanel>(nullptr));
    VoiceInsertFallbackHUDController::Presentation failed;
    failed.title = QStringLiteral("Couldn’t enter text");
    failed.text = QStringLiteral("Meet me at the station at nine");
    failed.onReinsert = [] { };
    failed.onCopy = [] { };
    fallback.show(failed);
    StatusHUDController status;
    status.setPanelHost(std::make_unique<StatusHUDPanel>(nullptr));
    Presentation polishing;
    polishing.kind = Kind::polishing;
    polishing.title = QStringLiteral("Polishing");
    polishing.progressOverride = 0.6;
    polishing.toast = StatusHUDController::Toast { QStringLiteral("Request sent to the assistant; the result will follow") };
    status.show(polishing);
    HUDPanelWindow* fallbackPanel = static_cast<VoiceInsertFallbackHUDPanel*>(fallback.panelHost())->panel();
    HUDPanelWindow* statusPanel = static_cast<StatusHUDPanel*>(status.panelHost())->panel();
    if (fallbackPanel && statusPanel)
        statusPanel->move(fallbackPanel->x(), fallbackPanel->y() - statusPanel->height() - 24);
    int result = 0;
    QTimer::singleShot(1500, [&] {
        QRect around = fallbackPanel ? fallbackPanel->geometry() : screen->geometry();
        if (statusPanel)
            around = around.united(statusPanel->geometry());
        around.adjust(-24, -24, 24, 24);
        const QString path = QDir(folder).filePath(QStringLiteral("desktop.png"));
        if (!screen->grabWindow(0, around.x(), around.y(), around.width(), around.height()).save(path))
            result = 2;
        std::printf("%s\n", qPrintable(path));
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const bool onDesktop = argc > 1 && qstrcmp(argv[1], "--desktop") == 0;
    // The same pictures on every machine: offscreen, 96 dpi, the checkout's fonts and symbols.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty() && !onDesktop)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_FONT_DPI").isEmpty())
        qputenv("QT_FONT_DPI", "96");
    if (qgetenv("VENKAL_DEV_ASSET_DIR").isEmpty())
        qputenv("VENKAL_DEV_ASSET_DIR", VENKAL_CHECKOUT_RESOURCES);
    QApplication app(argc, argv);
    const int folderArgument = onDesktop ? 2 : 1;
    const QString folder = argc > folderArgument ? QString::fromLocal8Bit(argv[folderArgument]) : QStringLiteral("hud-render");
    QDir().mkpath(folder);
    if (onDesktop)
        return renderToolDesktop(folder);

    const StatusHUDController::Action primary { QUuid::createUuid(), QStringLiteral("Send <b>now</b>"),
        StatusHUDController::Action::Role::primary, [] { } };
    const StatusHUDController::Action secondary { QUuid::createUuid(), QStringLiteral("Cancel"),
        StatusHUDController::Action::Role::secondary, [] { } };
    const std::vector<RenderToolState> states {
        { "recording", [](Presentation& p, StatusHUDController& c) {
             p.kind = Kind::recording;
             p.title = QStringLiteral("Listening…");
             p.onCancel = [] { };
             c.recordingLevel().update(0.6);
         } },
        { "recording-live-preview", [](Presentation& p, StatusHUDController& c) {
             p.kind = Kind::recording;
             p.title = QStringLiteral("Listening…");
             c.livePreview().update(QStringLiteral("The quick brown fox"), QStringLiteral(" jumps over"), false,
                 StatusHUDLivePreview::Copy::localLivePreview(static_cast<InterfaceLanguage>(0)));
         } },
        { "uploading", [](Presentation& p, StatusHUDController&) {
             p.kind = Kind::uploading;
             p.title = QStringLiteral("Uploading");
             p.progressOverride = 0.3;
         } },
        { "transcribing-cancel", [](Presentation& p, StatusHUDController&) {
             p.kind = Kind::transcribing;
             p.title = QStringLiteral("Transcribing");
             p.progressOverride = 0.6;
             p.onCancel = [] { };
         } },
        { "polishing-toast", [](Presentation& p, StatusHUDController&) {
             p.kind = Kind::polishing;
             p.title = QStringLiteral("Polishing");
             p.progressOverride = 0.85;
             p.toast = StatusHUDController::Toast { QStringLiteral("Request sent to the assistant; the result will follow") };
         } },
        { "candidates", [](Presentation& p, StatusHUDController&) {
             p.kind = Kind::candidateSelection;
             p.title = QStringLiteral("Which workspace?");
             p.candidateRows = { { QStringLiteral("a"), QStringLiteral("Design"), QStringLiteral("12 pages"), {}, {}, {}, {} },
                 { QStringLiteral("b"), QStringLiteral("Engineering"), QStringLiteral("40 pages"), {}, {}, {}, {} } };
             p.selectedCandidateIndex = 1;
         } },
        { "success", [](Presentation& p, StatusHUDController&) {
             p.kind = Kind::success;
             p.title = QStringLiteral("Input complete");
         } },
        { "error", [](Presentation& p, StatusHUDController&) {
             p.kind = Kind::error;
             p.title = QStringLiteral("<b>Couldn’t</b> reach the service");
         } },
        { "error-detail", [](Presentation& p, StatusHUDController&) {
             p.kind = Kind::error;
             p.title = QStringLiteral("Couldn’t reach the service");
             p.detail = QStringLiteral("Check the connection and try again.");
             p.showsDetail = true;
         } },
        { "error-input-actions", [primary, secondary](Presentation& p, StatusHUDController&) {
             p.kind = Kind::error;
             p.title = QStringLiteral("Name the note");
             p.detail = QStringLiteral("Type a title and press Return. <i>Markup</i> shows as typed.");
             p.showsDetail = true;
             p.textInput = StatusHUDController::TextInput { QStringLiteral("Weekly notes"), QStringLiteral("Title"), false, false, {}, {} };
             p.actions = { primary, secondary };
         } },
    };
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::dark, TarvoAppearanceMode::light }) {
        TarvoPalette::shared().apply(mode);
        const char* modeName = mode == TarvoAppearanceMode::dark ? "dark" : "light";
        for (const RenderToolState& state : states) {
            ManualHUDScheduler clock;
            StatusHUDController controller;
            controller.setScheduler(&clock);
            auto owned = std::make_unique<RenderToolHost>();
            RenderToolHost* host = owned.get();
            controller.setPanelHost(std::move(owned));
            Presentation presentation;
            state.make(presentation, controller);
            controller.show(presentation);
            StatusHUDViewModel model;
            model.presentation = host->presentation;
            model.panelSize = host->request.panelSize;
            model.basePanelHeight = host->request.basePanelHeight;
            model.livePreviewHeight = host->request.livePreviewHeight;
            StatusHUDViewWidget view(model, controller.recordingLevel(), host->livePreview);
            renderToolSave(renderToolImage(view), QStringLiteral("%1/status-%2-%3.png").arg(folder, QString::fromLatin1(state.name), QString::fromLatin1(modeName)));
        }
        struct FallbackState {
            const char* name;
            VoiceInsertFallbackHUDController::Presentation presentation;
        };
        VoiceInsertFallbackHUDController::Presentation compact;
        compact.title = QStringLiteral("Couldn’t enter text");
        compact.text = QStringLiteral("Meet me at the station at nine and bring the <b>tickets</b> we talked about yesterday please");
        compact.onReinsert = [] { };
        compact.onCopy = [] { };
        compact.onClose = [] { };
        VoiceInsertFallbackHUDController::Presentation detailed = compact;
        detailed.detail = QStringLiteral("Raw transcript");
        VoiceInsertFallbackHUDController::Presentation expanded = compact;
        expanded.title = QStringLiteral("Insertion not confirmed");
        expanded.detail = QStringLiteral("Check the input field first. If the text is missing, copy the result below.");
        expanded.showsExpandedPreview = true;
        expanded.onReinsert = nullptr;
        // Long enough to scroll in the box.
        for (int repeat = 0; repeat < 4; ++repeat)
            expanded.text += QStringLiteral(" ") + compact.text;
        for (const FallbackState& state : { FallbackState { "compact", compact }, FallbackState { "detail", detailed },
                 FallbackState { "expanded", expanded } }) {
            VoiceInsertFallbackHUDViewWidget view(state.presentation);
            renderToolSave(renderToolImage(view), QStringLiteral("%1/fallback-%2-%3.png").arg(folder, QString::fromLatin1(state.name), QString::fromLatin1(modeName)));
        }
    }
    return 0;
}
