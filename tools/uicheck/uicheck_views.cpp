#include "tools/uicheck/uicheck_views.h"
#include "tools/uicheck/uicheck_voice_lab_views.h"
#include "tools/uicheck/uicheck_dictionary_views.h"
#include "tools/uicheck/uicheck_agent_editor_views.h"
#include "tools/uicheck/uicheck_common_text_views.h"
#include "tools/uicheck/uicheck_connection_settings_views.h"
#include "tools/uicheck/uicheck_learning_card_views.h"
#include "tools/uicheck/uicheck_history_views.h"
#include "tools/uicheck/uicheck_history_word_fix_view.h"
#include "tools/uicheck/uicheck_smart_actions_views.h"
#include "tools/uicheck/uicheck_voice_command_views.h"
#include "tools/uicheck/uicheck_voice_workflow_views.h"
#include "tools/uicheck/uicheck_studio_views.h"
#include "tools/uicheck/uicheck_home_dashboard_view.h"
#include "tools/uicheck/uicheck_official_sheet_views.h"
#include "tools/uicheck/uicheck_onboarding_views.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_card_surface_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/buttons/venkal_keycap_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/controls/chrome/venkal_modal_scroll_fade.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "app/design/controls/chrome/venkal_sheet_frame_widget.h"
#include "app/design/controls/surfaces/venkal_surface_fills_widget.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/feedback/venkal_dashboard_prompt_card_widget.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "app/design/images/venkal_profile_avatar_widget.h"
#include "app/design/images/venkal_sign_in_mark_widget.h"
#include "app/design/venkal_brand_icon_asset.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <map>

namespace venkal::uicheck {

namespace {

// Sample texts in the pair the views are written with, resolved as the views resolve them: the
// catalog languages through the shared catalog (a text it lacks shows in English). A language
// code that names no interface language shows English.
QString text(const QString& language, const char* zh, const char* en) {
    const InterfaceLanguage interfaceLanguage
        = interface_language::matchedSystemLanguage(language).value_or(InterfaceLanguage::english);
    return VenkalCopy(interfaceLanguage).text(QString::fromUtf8(zh), QString::fromUtf8(en));
}

// The root: the creative appearance's translucent fills need something behind them, so a
// stand-in for the theme background is painted first.
class Root : public QWidget {
public:
    Root() { setObjectName(QStringLiteral("uicheck-root")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient stand(rect().topLeft(), rect().bottomRight());
        stand.setColorAt(0, QColor(0x5B, 0x6E, 0x8C));
        stand.setColorAt(1, QColor(0xB8, 0x8E, 0x6A));
        painter.fillRect(rect(), stand);
    }
};

QWidget* backdrop(QWidget* root) {
    auto* fill = new VenkalModalBackdropWidget(root);
    fill->setObjectName(QStringLiteral("modal-backdrop"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fill);
    auto* inner = new QVBoxLayout(fill);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->setSpacing(16);
    return fill;
}

void buttons(QWidget* host, const QString& lang) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    const std::pair<VenkalButtonKind, const char*> kinds[] = {{VenkalButtonKind::filled, "filled"},
                                                              {VenkalButtonKind::outline, "outline"},
                                                              {VenkalButtonKind::gray, "gray"},
                                                              {VenkalButtonKind::onMedia, "onmedia"}};
    const std::pair<VenkalButtonSize, const char*> sizes[] = {
        {VenkalButtonSize::large, "large"}, {VenkalButtonSize::medium, "medium"}, {VenkalButtonSize::small, "small"}};
    int row = 0;
    for (const auto& [kind, kindName] : kinds) {
        int column = 0;
        for (const auto& [size, sizeName] : sizes) {
            VenkalButtonModel model{text(lang, "继续", "Continue"), column == 0 ? "plus"_symbol : QString(), kind,
                                    size};
            auto* button = new VenkalButtonWidget(model, host);
            button->setObjectName(QStringLiteral("button-%1-%2").arg(QLatin1String(kindName), QLatin1String(sizeName)));
            grid->addWidget(button, row, column++, Qt::AlignLeft);
        }
        VenkalButtonModel disabled{text(lang, "不可用", "Unavailable"), QString(), kind, VenkalButtonSize::medium};
        disabled.isEnabled = false;
        auto* off = new VenkalButtonWidget(disabled, host);
        off->setObjectName(QStringLiteral("button-%1-disabled").arg(QLatin1String(kindName)));
        grid->addWidget(off, row++, column, Qt::AlignLeft);
    }
    auto* tinted = new QPushButton(text(lang, "删除", "Delete"), host);
    VenkalButtonStyleModel danger;
    danger.tint = QColor(0xDC, 0x35, 0x45);
    VenkalButtonChrome::apply(tinted, danger);
    tinted->setObjectName(QStringLiteral("button-tinted"));
    grid->addWidget(tinted, row, 0, Qt::AlignLeft);
    static_cast<QBoxLayout*>(host->layout())->addLayout(grid);
}

void menusAndKeys(QWidget* host, const QString& lang) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (auto [size, name] : {std::pair{VenkalButtonSize::large, "large"}, std::pair{VenkalButtonSize::medium, "medium"},
                              std::pair{VenkalButtonSize::small, "small"}}) {
        auto* menu = new VenkalMenuChromeWidget(size, host);
        menu->setText(text(lang, "自动", "Automatic"));
        auto* popup = new QMenu(menu);
        popup->addAction(text(lang, "自动", "Automatic"));
        menu->setMenu(popup);
        menu->setObjectName(QStringLiteral("menu-%1").arg(QLatin1String(name)));
        row->addWidget(menu);
    }
    row->addStretch();
    static_cast<QBoxLayout*>(host->layout())->addLayout(row);
    auto* keys = new QHBoxLayout;
    keys->setSpacing(6);
    int i = 0;
    for (const char* glyph : {"Super", "Alt", "Shift", "V"}) {
        const QString g = QString::fromUtf8(glyph);
        auto* cap = new VenkalKeycapWidget(VenkalKeycapModel{g, g.size() > 1 ? 64.0 : 28.0, 28.0}, host);
        cap->setObjectName(QStringLiteral("keycap-%1").arg(i++));
        keys->addWidget(cap);
    }
    keys->addStretch();
    static_cast<QBoxLayout*>(host->layout())->addLayout(keys);
}

// A label inside 16 points of padding, as card content usually is.
QWidget* paddedLabel(const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* label = new QLabel(text, box);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
    label->setPalette(palette);
    layout->addWidget(label);
    return box;
}

void surfaces(QWidget* host, const QString& lang, const QSize& window) {
    auto* card = new VenkalCardSurfaceWidget(VenkalCardSurfaceModel{true, std::nullopt, std::nullopt},
                                             paddedLabel(text(lang, "卡片", "Card"), host), host);
    card->setObjectName(QStringLiteral("card-filled"));
    auto* outline = new VenkalCardSurfaceWidget(VenkalCardSurfaceModel{false, std::nullopt, std::nullopt},
                                                paddedLabel(text(lang, "轮廓", "Outline"), host), host);
    outline->setObjectName(QStringLiteral("card-outline"));
    auto* hud = new VenkalHudSurfaceFillWidget(host);
    hud->setObjectName(QStringLiteral("hud-surface"));
    hud->setFixedHeight(48);
    auto* sheet = new VenkalSheetFrameWidget(new VenkalCardSurfaceWidget(VenkalCardSurfaceModel{true, std::nullopt, std::nullopt}),
                                             720, 200, 260.0, host);
    sheet->setObjectName(QStringLiteral("sheet-frame"));
    sheet->content()->setObjectName(QStringLiteral("sheet-content"));
    sheet->setWindowSize(QSizeF(window));
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(card);
    layout->addWidget(outline);
    layout->addWidget(hud);
    layout->addWidget(sheet, 0, Qt::AlignHCenter);
}

void modal(QWidget* host, const QString& lang) {
    VenkalModalHeaderModel plain{text(lang, "快捷键", "Shortcuts"), std::nullopt, text(lang, "关闭", "Close")};
    auto* first = new VenkalModalHeaderWidget(plain, [] {}, nullptr, host);
    first->setObjectName(QStringLiteral("header-plain"));
    VenkalModalHeaderModel withSubtitle{
        text(lang, "一个很长很长的标题，会被截断而不会换行，关闭按钮保持方形",
             "A very long sheet title that stays on one line and is truncated before the close button"),
        text(lang, "副标题按需要换行，占用它需要的高度，并且永远不会在垂直方向上被截断。",
             "The subtitle wraps over as many lines as it needs and is never truncated vertically, whatever the width of the sheet."),
        text(lang, "关闭", "Close")};
    auto* trailing = new VenkalButtonWidget(
        VenkalButtonModel{text(lang, "保存", "Save"), QString(), VenkalButtonKind::filled, VenkalButtonSize::small}, host);
    trailing->setObjectName(QStringLiteral("header-trailing"));
    auto* second = new VenkalModalHeaderWidget(withSubtitle, [] {}, trailing, host);
    second->setObjectName(QStringLiteral("header-subtitle"));
    auto* close32 = new VenkalModalCloseButtonWidget(32, host);
    close32->setObjectName(QStringLiteral("close-32"));
    auto* scroll = new QScrollArea(host);
    scroll->setObjectName(QStringLiteral("scroll-faded"));
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lines = new QLabel(host);
    QStringList many;
    for (int i = 1; i <= 30; ++i) {
        many << text(lang, "滚动内容第 %1 行", "Scrolling content line %1").arg(i);
    }
    lines->setText(many.join(QLatin1Char('\n')));
    lines->setTextFormat(Qt::PlainText);
    QPalette linesPalette = lines->palette();
    linesPalette.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
    lines->setPalette(linesPalette);
    scroll->setWidget(lines);
    scroll->setWidgetResizable(true);
    // As the sheets draw theirs: the kit's thin bar.
    VenkalControlLook::followAppearanceScrollBar(*scroll->verticalScrollBar());
    scroll->viewport()->setAutoFillBackground(false);
    lines->setAutoFillBackground(false);
    VenkalModalScrollFade::apply(scroll, 24);
    scroll->verticalScrollBar()->setValue(12);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(close32);
    layout->addWidget(scroll, 1);
}

void textInputs(QWidget* host, const QString& lang) {
    auto* field = new VenkalTextFieldWidget(host);
    field->setObjectName(QStringLiteral("text-field"));
    field->setPlaceholderText(text(lang, "搜索", "Search"));
    auto* filledField = new VenkalTextFieldWidget(host);
    filledField->setObjectName(QStringLiteral("text-field-filled"));
    filledField->setText(text(lang, "你好，世界", "Hello, world"));
    filledField->selectAll();
    VenkalSelectableTextValue value;
    value.text = text(lang, "这是一段示例文字，应用会逐步选中它的开头部分，直到用户接手。",
                      "This is a sample note: the application selects a growing leading part of it until the user takes over.");
    value.programmaticSelection = VenkalTextRange{0, 12};
    auto* selectable = new VenkalSelectableTextWidget(std::move(value), host);
    selectable->setObjectName(QStringLiteral("selectable-text"));
    selectable->setMinimumHeight(80);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(field);
    layout->addWidget(filledField);
    layout->addWidget(selectable);
}

void toasts(QWidget* host, const QString& lang) {
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    auto* saved = new VenkalToastWidget(
        VenkalToastModel{VenkalToastModel::Kind::success, text(lang, "已保存", "Saved"), text(lang, "关闭", "Close"), [] {}},
        host);
    saved->setObjectName(QStringLiteral("toast-success"));
    auto* failed = new VenkalToastWidget(
        VenkalToastModel{VenkalToastModel::Kind::error,
                         text(lang, "无法连接服务器。请检查网络连接后再试一次。",
                              "Could not connect to the server. Check your network connection and try again."),
                         std::nullopt, {}},
        host);
    failed->setObjectName(QStringLiteral("toast-error-wrapped"));
    layout->addWidget(saved);
    layout->addWidget(failed);
}

void promptCards(QWidget* host, const QString& lang) {
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    VenkalDashboardPromptCardModel arrow;
    arrow.systemImage = "sparkles"_symbol;
    arrow.eyebrow = text(lang, "语音引导", "Voice walkthrough");
    arrow.title = text(lang, "试试你的第一次听写", "Try your first dictation");
    arrow.detail = text(lang, "两分钟，一个快捷键。", "Two minutes, one shortcut.");
    arrow.dismissLabel = text(lang, "隐藏", "Hide");
    arrow.acceptLabel = text(lang, "开始引导", "Start the walkthrough");
    auto* withArrow = new VenkalDashboardPromptCardWidget(arrow, host);
    withArrow->setObjectName(QStringLiteral("prompt-card-arrow"));
    VenkalDashboardPromptCardModel titled = arrow;
    titled.actionTitle = text(lang, "开始", "Start");
    titled.detail = text(lang, "跟着简短的步骤走一遍：快捷键、助手，以及文字最终去往的地方。每一步都可以重复。",
                         "Walk through the shortcut, the assistants and the places your words go, one short step at a "
                         "time. Every step can be repeated.");
    auto* withTitle = new VenkalDashboardPromptCardWidget(titled, host);
    withTitle->setObjectName(QStringLiteral("prompt-card-titled"));
    layout->addWidget(withArrow);
    layout->addWidget(withTitle);
}

void avatars(QWidget* host, const QString& lang) {
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    const InterfaceLanguage language
        = interface_language::matchedSystemLanguage(lang).value_or(InterfaceLanguage::english);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    int column = 0;
    for (const VenkalProfileAvatarStyle style : VenkalProfileAvatarStyles::allCases) {
        auto* avatar = new VenkalProfileAvatarWidget({style, QStringLiteral("Zoe"), 48}, host);
        avatar->setObjectName(QStringLiteral("avatar-") + VenkalProfileAvatarStyles::rawValue(style));
        auto* name = new QLabel(VenkalProfileAvatarStyles::title(style, language), host);
        name->setTextFormat(Qt::PlainText);
        QPalette namePalette = name->palette();
        namePalette.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
        name->setPalette(namePalette);
        grid->addWidget(avatar, (column / 4) * 2, column % 4, Qt::AlignHCenter);
        grid->addWidget(name, (column / 4) * 2 + 1, column % 4, Qt::AlignHCenter);
        ++column;
    }
    layout->addLayout(grid);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(12);
    // The initial stands in for a missing picture; the sign-in marks take no space without theirs.
    auto* initial = new VenkalProfileAvatarWidget({VenkalProfileAvatarStyle::monogram, QStringLiteral("  émile"), 40}, host);
    initial->setObjectName(QStringLiteral("avatar-initial"));
    marks->addWidget(initial);
    marks->addWidget(new VenkalSignInMarkWidget(VenkalSignInMark::google, 18, host));
    marks->addWidget(new VenkalSignInMarkWidget(VenkalSignInMark::apple, 18, host));
    for (const auto scheme : {VenkalBrandIconAsset::ColorScheme::light, VenkalBrandIconAsset::ColorScheme::dark}) {
        auto* brand = new QLabel(host);
        brand->setObjectName(scheme == VenkalBrandIconAsset::ColorScheme::light ? QStringLiteral("brand-panel-light")
                                                                                 : QStringLiteral("brand-panel-dark"));
        const auto image = VenkalBrandIconAsset::panelImage(scheme, 32);
        if (image) {
            QPixmap pixmap(64, 64);
            pixmap.setDevicePixelRatio(2.0);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            image->draw(painter, QRectF(0, 0, 32, 32), TarvoPalette::shared().current().textPrimary);
            painter.end();
            brand->setPixmap(pixmap);
        }
        marks->addWidget(brand);
    }
    marks->addStretch(1);
    layout->addLayout(marks);
}

using Builder = std::function<void(QWidget*, const QString&, const QSize&)>;

const std::map<QString, Builder>& builders() {
    static const std::map<QString, Builder> all{
        {QStringLiteral("buttons"), [](QWidget* h, const QString& l, const QSize&) { buttons(h, l); }},
        {QStringLiteral("menus-keycaps"), [](QWidget* h, const QString& l, const QSize&) { menusAndKeys(h, l); }},
        {QStringLiteral("surfaces"), [](QWidget* h, const QString& l, const QSize& s) { surfaces(h, l, s); }},
        {QStringLiteral("modal-chrome"), [](QWidget* h, const QString& l, const QSize&) { modal(h, l); }},
        {QStringLiteral("text-input"), [](QWidget* h, const QString& l, const QSize&) { textInputs(h, l); }},
        {QStringLiteral("toast"), [](QWidget* h, const QString& l, const QSize&) { toasts(h, l); }},
        {QStringLiteral("prompt-card"), [](QWidget* h, const QString& l, const QSize&) { promptCards(h, l); }},
        {QStringLiteral("avatars"), [](QWidget* h, const QString& l, const QSize&) { avatars(h, l); }},
        {QStringLiteral("main-window"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::regular); }},
        {QStringLiteral("main-window-folded"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::folded); }},
        {QStringLiteral("main-window-keyboard"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::keyboardFocus); }},
        {QStringLiteral("main-window-required-update"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::requiredUpdate); }},
        {QStringLiteral("main-window-account-panel"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::accountPanel); }},
        {QStringLiteral("main-window-sign-in"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::signInDialog); }},
        {QStringLiteral("main-window-settings"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::settings); }},
        {QStringLiteral("main-window-about"),
         [](QWidget* h, const QString& l, const QSize& s) { mainWindowView(h, l, s, MainWindowSample::about); }},
        {QStringLiteral("profile-sheet"), [](QWidget* h, const QString& l, const QSize&) { profileSheetView(h, l); }},
        {QStringLiteral("onboarding-welcome"),
         [](QWidget* h, const QString& l, const QSize&) { onboardingStepView(h, l, QStringLiteral("welcome")); }},
        {QStringLiteral("onboarding-welcome-keyboard-focus"),
         [](QWidget* h, const QString& l, const QSize&) { onboardingStepView(h, l, QStringLiteral("welcome-keyboard-focus")); }},
        {QStringLiteral("onboarding-cross-app-value"),
         [](QWidget* h, const QString& l, const QSize&) { onboardingStepView(h, l, QStringLiteral("cross-app-value")); }},
        {QStringLiteral("onboarding-readiness"),
         [](QWidget* h, const QString& l, const QSize&) { onboardingStepView(h, l, QStringLiteral("readiness")); }},
        {QStringLiteral("onboarding-voice-demo"),
         [](QWidget* h, const QString& l, const QSize&) { onboardingStepView(h, l, QStringLiteral("voice-demo")); }},
        {QStringLiteral("onboarding-smart-actions-demo"),
         [](QWidget* h, const QString& l, const QSize&) { onboardingStepView(h, l, QStringLiteral("smart-actions-demo")); }},
        {QStringLiteral("setup-sheet-core-value"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("core-value")); }},
        {QStringLiteral("setup-sheet-permissions"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("permissions")); }},
        {QStringLiteral("setup-sheet-permissions-requesting"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("permissions-requesting")); }},
        {QStringLiteral("setup-sheet-permissions-ready"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("permissions-ready")); }},
        {QStringLiteral("setup-sheet-profile"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("profile")); }},
        {QStringLiteral("setup-sheet-profile-empty"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("profile-empty")); }},
        {QStringLiteral("setup-sheet-sign-in-choice"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("sign-in-choice")); }},
        {QStringLiteral("setup-sheet-voice-input"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input")); }},
        {QStringLiteral("setup-sheet-voice-input-recording"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input-recording")); }},
        {QStringLiteral("setup-sheet-voice-input-completed"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input-completed")); }},
        {QStringLiteral("setup-sheet-voice-input-wrong-shortcut"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input-wrong-shortcut")); }},
        {QStringLiteral("setup-sheet-voice-input-no-audio"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input-no-audio")); }},
        {QStringLiteral("setup-sheet-voice-input-write-back"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input-write-back")); }},
        {QStringLiteral("setup-sheet-voice-input-blocked"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input-blocked")); }},
        {QStringLiteral("setup-sheet-voice-input-translate"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-input-translate")); }},
        {QStringLiteral("setup-sheet-voice-workflow"),
         [](QWidget* h, const QString& l, const QSize&) { setupSheetView(h, l, QStringLiteral("voice-workflow")); }},
        {QStringLiteral("onboarding-done"),
         [](QWidget* h, const QString& l, const QSize&) { onboardingStepView(h, l, QStringLiteral("done")); }},
        {QStringLiteral("onboarding-voice-loop"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("voice-loop"), 10.0); }},
        {QStringLiteral("onboarding-voice-loop-working"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("voice-loop"), 4.2); }},
        {QStringLiteral("onboarding-voice-loop-created"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("voice-loop"), 6.0); }},
        {QStringLiteral("onboarding-smart-actions-preview-waiting"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("smart-actions-preview"), 1.0); }},
        {QStringLiteral("onboarding-smart-actions-preview-panel"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("smart-actions-preview"), 2.9); }},
        {QStringLiteral("onboarding-smart-actions-preview-picked"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("smart-actions-preview"), 3.8); }},
        {QStringLiteral("onboarding-smart-actions-preview-result"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("smart-actions-preview"), 6.0); }},
        {QStringLiteral("onboarding-smart-actions-preview-closing"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("smart-actions-preview"), 9.0); }},
        {QStringLiteral("onboarding-sample-note-start"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("sample-note"), 0.0); }},
        {QStringLiteral("onboarding-sample-note-half"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("sample-note"), 0.5); }},
        {QStringLiteral("onboarding-sample-note-whole"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("sample-note"), 1.0); }},
        {QStringLiteral("onboarding-app-icons-badged"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("app-icons"), 0); }},
        {QStringLiteral("onboarding-key-caps"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("key-caps"), 0); }},
        {QStringLiteral("onboarding-key-caps-pressed"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("key-caps"), 1); }},
        {QStringLiteral("onboarding-workflow-showcase"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("workflow-showcase"), 0); }},
        {QStringLiteral("onboarding-workflow-showcase-last"),
         [](QWidget* h, const QString& l, const QSize& s) { onboardingDemoView(h, l, s, QStringLiteral("workflow-showcase"), 6); }},
        {QStringLiteral("required-update"), [](QWidget* h, const QString& l, const QSize&) { requiredUpdateView(h, l); }},
        {QStringLiteral("account-panel"), [](QWidget* h, const QString& l, const QSize&) { accountPanelView(h, l); }},
        {QStringLiteral("sidebar-controls"), [](QWidget* h, const QString& l, const QSize&) { sidebarControlsView(h, l); }},
        {QStringLiteral("correction-card-consent"),
         [](QWidget* h, const QString& l, const QSize&) { correctionCardView(h, l, CorrectionCardSample::consent); }},
        {QStringLiteral("correction-card-candidate"),
         [](QWidget* h, const QString& l, const QSize&) { correctionCardView(h, l, CorrectionCardSample::candidate); }},
        {QStringLiteral("correction-card-updated"),
         [](QWidget* h, const QString& l, const QSize&) { correctionCardView(h, l, CorrectionCardSample::updated); }},
        {QStringLiteral("correction-card-promoted"),
         [](QWidget* h, const QString& l, const QSize&) { correctionCardView(h, l, CorrectionCardSample::promoted); }},
        {QStringLiteral("dictionary-manager-empty"),
         [](QWidget* h, const QString& l, const QSize&) { dictionaryManagerView(h, l, DictionaryManagerSample::empty); }},
        {QStringLiteral("dictionary-manager-pending"),
         [](QWidget* h, const QString& l, const QSize&) { dictionaryManagerView(h, l, DictionaryManagerSample::pendingItems); }},
        {QStringLiteral("dictionary-manager-selecting"),
         [](QWidget* h, const QString& l, const QSize&) { dictionaryManagerView(h, l, DictionaryManagerSample::selecting); }},
        {QStringLiteral("dictionary-manager-long"),
         [](QWidget* h, const QString& l, const QSize&) { dictionaryManagerView(h, l, DictionaryManagerSample::longList); }},
        {QStringLiteral("dictionary-entry-editor"), [](QWidget* h, const QString& l, const QSize&) { dictionaryEntryEditorView(h, l); }},
        {QStringLiteral("history-list"), [](QWidget* h, const QString& l, const QSize&) { historyListView(h, l); }},
        {QStringLiteral("history-detail-sheet"),
         [](QWidget* h, const QString& l, const QSize&) { historyDetailSheetView(h, l); }},
        {QStringLiteral("dictionary-glossary"), [](QWidget* h, const QString& l, const QSize&) { dictionaryGlossaryView(h, l); }},
        {QStringLiteral("dictionary-glossary-review"),
         [](QWidget* h, const QString& l, const QSize&) { dictionaryGlossaryView(h, l, GlossarySample::reviewRows); }},
        {QStringLiteral("dictionary-glossary-failed"),
         [](QWidget* h, const QString& l, const QSize&) { dictionaryGlossaryView(h, l, GlossarySample::failed); }},
        {QStringLiteral("connection-settings-form"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsView(h, l, ConnectionSettingsSample::formSection); }},
        {QStringLiteral("connection-settings-notion-focus"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsView(h, l, ConnectionSettingsSample::notionFocus); }},
        {QStringLiteral("connection-settings-remote-import"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsView(h, l, ConnectionSettingsSample::remoteImport); }},
        {QStringLiteral("connection-settings-flomo"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsView(h, l, ConnectionSettingsSample::flomo); }},
        {QStringLiteral("connection-settings-notion-guided"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsView(h, l, ConnectionSettingsSample::notionGuided); }},
        {QStringLiteral("connection-settings-notion-guided-connected"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsView(h, l, ConnectionSettingsSample::notionGuidedConnected); }},
        {QStringLiteral("connection-settings-remote-notice"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsView(h, l, ConnectionSettingsSample::remoteNotice); }},
        {QStringLiteral("connection-studio-apps"), [](QWidget* h, const QString& l, const QSize&) {
             connectionStudioView(h, l, ConnectionStudioSample::apps); }},
        {QStringLiteral("connection-studio-testing"), [](QWidget* h, const QString& l, const QSize&) {
             connectionStudioView(h, l, ConnectionStudioSample::testing); }},
        {QStringLiteral("connection-studio-unsaved"), [](QWidget* h, const QString& l, const QSize&) {
             connectionStudioView(h, l, ConnectionStudioSample::unsavedDialog); }},
        {QStringLiteral("connection-studio-preferences"), [](QWidget* h, const QString& l, const QSize&) {
             connectionStudioView(h, l, ConnectionStudioSample::preferences); }},
        {QStringLiteral("vozudi-ridi-connection-settings-expired"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsWindowView(h, l, ConnectionSettingsWindowSample::expired); }},
        {QStringLiteral("vozudi-ridi-connection-settings-ready"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsWindowView(h, l, ConnectionSettingsWindowSample::ready); }},
        {QStringLiteral("vozudi-ridi-connection-settings-failed"), [](QWidget* h, const QString& l, const QSize&) {
             connectionSettingsWindowView(h, l, ConnectionSettingsWindowSample::failed); }},
        {QStringLiteral("learning-card-toast-legacy"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::legacy, LearningCardHUDSample::toast); }},
        {QStringLiteral("learning-card-toast-compact"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::compact, LearningCardHUDSample::toast); }},
        {QStringLiteral("learning-card-toast-selective"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::selective, LearningCardHUDSample::toast); }},
        {QStringLiteral("learning-card-toast-contrastive"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::contrastive, LearningCardHUDSample::toast); }},
        {QStringLiteral("learning-card-pending"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::compact, LearningCardHUDSample::pending); }},
        {QStringLiteral("learning-card-navigation"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::compact, LearningCardHUDSample::navigation); }},
        {QStringLiteral("learning-card-details"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::legacy, LearningCardHUDSample::details); }},
        {QStringLiteral("learning-card-speech-playing"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::selective, LearningCardHUDSample::speechPlaying); }},
        {QStringLiteral("learning-card-spoken-italian"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHUDView(h, l, LearningCardSampleFormat::contrastive, LearningCardHUDSample::spokenItalian); }},
        {QStringLiteral("learning-card-history-legacy"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHistoryView(h, l, LearningCardSampleFormat::legacy); }},
        {QStringLiteral("learning-card-history-compact"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHistoryView(h, l, LearningCardSampleFormat::compact); }},
        {QStringLiteral("learning-card-history-selective"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHistoryView(h, l, LearningCardSampleFormat::selective); }},
        {QStringLiteral("learning-card-history-contrastive"), [](QWidget* h, const QString& l, const QSize&) {
             learningCardHistoryView(h, l, LearningCardSampleFormat::contrastive); }},
        {QStringLiteral("history-word-fix"), [](QWidget* h, const QString& l, const QSize&) { historyWordFixView(h, l, false); }},
        {QStringLiteral("history-word-fix-failed"),
         [](QWidget* h, const QString& l, const QSize&) { historyWordFixView(h, l, true); }},
        {QStringLiteral("home-dashboard"),
         [](QWidget* h, const QString& l, const QSize& s) { homeDashboardView(h, l, s, false); }},
        {QStringLiteral("home-dashboard-empty"),
         [](QWidget* h, const QString& l, const QSize& s) { homeDashboardView(h, l, s, true); }},
        {QStringLiteral("home-parked-work"),
         [](QWidget* h, const QString& l, const QSize& s) { homeParkedWorkView(h, l, s); }},
    };
    return all;
}

}  // namespace

QStringList viewNames() {
    QStringList names;
    for (const auto& [name, builder] : builders()) {
        names << name;
    }
    names << smartActionsViewNames();
    names << voiceWorkflowViewNames();
    names << voiceCommandViewNames();
    names << commonTextViewNames();
    names << officialSheetViewNames();
    names << agentEditorViewNames();
    names << voiceLabViewNames();
    names << studioViewNames();
    return names;
}

bool setAppearance(const QString& mode) {
    if (mode == QLatin1String("dark")) {
        TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    } else if (mode == QLatin1String("light")) {
        TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    } else if (mode == QLatin1String("creative")) {
        TarvoPalette::shared().apply(TarvoAppearanceMode::creative);
    } else {
        return false;
    }
    return true;
}

void addCentredAtItsWidth(QWidget* host, QWidget* view) {
    // A row, not an item aligned in the column: the column would ask an aligned item's height
    // for the column's whole width, too short for a narrower view whose text wraps.
    view->setParent(host);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(view);
    row->addStretch(1);
    static_cast<QBoxLayout*>(host->layout())->addLayout(row);
}

std::unique_ptr<QWidget> makeView(const QString& name, const QString& language, const QSize& size) {
    auto root = std::make_unique<Root>();
    QWidget* host = backdrop(root.get());
    if (smartActionsViewNames().contains(name))
        smartActionsView(host, name, language);
    else if (voiceWorkflowViewNames().contains(name))
        voiceWorkflowView(host, name, language);
    else if (voiceCommandViewNames().contains(name))
        voiceCommandView(host, name, language);
    else if (commonTextViewNames().contains(name))
        commonTextView(host, name, language);
    else if (officialSheetViewNames().contains(name))
        officialSheetView(host, name, language);
    else if (agentEditorViewNames().contains(name))
        agentEditorView(host, name, language);
    else if (voiceLabViewNames().contains(name))
        voiceLabView(host, name, language);
    else if (studioViewNames().contains(name))
        studioView(host, name, language, size);
    else
        builders().at(name)(host, language, size);
    static_cast<QBoxLayout*>(host->layout())->addStretch(1);
    return root;
}

}  // namespace venkal::uicheck
