#include "app/shell/update/required_update_overlay_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_text.h"
#include "ui-kit/surfaces/rounded_surface_widget.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace venkal {

namespace {

using OverlayModel = RequiredUpdateOverlayModel;

class RequiredUpdateVersionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(rect(), 12.0), TarvoPalette::shared().current().subtleSurface);
    }
};

class RequiredUpdateIconTile : public QWidget {
public:
    explicit RequiredUpdateIconTile(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(int(OverlayModel::iconFrame), int(OverlayModel::iconFrame));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(rect(), 12.0), palette.brandSoft);
        VenkalSymbolCatalog::shared().paint(
            painter, rect(), "arrow.down.circle.fill"_symbol, palette.brandDeep, OverlayModel::iconSize);
    }
};

class RequiredUpdateDivider : public QWidget {
public:
    explicit RequiredUpdateDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), TarvoPalette::shared().outline());
    }
};

QLabel* plainLabel(QWidget* parent, const QString& name, bool wraps)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(name);
    // Versions and the reason come from the server: never read as rich text.
    label->setWordWrap(wraps);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

void colourLabel(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

}  // namespace

RequiredUpdateOverlayWidget::RequiredUpdateOverlayWidget(const RequiredUpdateOverlayModel& model,
    std::function<void()> onOpenDownload, std::function<void()> onQuit, QWidget* parent,
    std::function<void()> onClearPreview)
    : QWidget(parent)
    , m_model(model)
    , m_onClearPreview(std::move(onClearPreview))
{
    setObjectName(QStringLiteral("required-update-overlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);

    // The card: panel fill and outline, its last row left clear.
    m_card = new RoundedSurfaceWidget(
        { [] { return TarvoPalette::shared().current().panel; }, [] { return TarvoPalette::shared().outline(); },
            OverlayModel::cornerRadius, 1.0, QMarginsF(0, 0, 0, 1) },
        this);
    m_card->setObjectName(QStringLiteral("required-update-card"));
    m_card->setFixedWidth(int(OverlayModel::stackWidth + 2 * OverlayModel::cardPadding));
    auto* stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(
        int(OverlayModel::cardPadding), int(OverlayModel::cardPadding), int(OverlayModel::cardPadding), int(OverlayModel::cardPadding));
    stack->setSpacing(int(OverlayModel::stackSpacing));

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    m_icon = new RequiredUpdateIconTile(m_card);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_title = plainLabel(m_card, QStringLiteral("required-update-title"), true);
    m_subtitle = plainLabel(m_card, QStringLiteral("required-update-subtitle"), true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    stack->addLayout(header);

    m_versionBox = new RequiredUpdateVersionBox(m_card);
    m_versionBox->setObjectName(QStringLiteral("required-update-versions"));
    auto* box = new QVBoxLayout(m_versionBox);
    box->setContentsMargins(14, 14, 14, 14);
    box->setSpacing(12);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    const auto addRow = [&](QLabel*& title, QLabel*& value, const QString& name) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        title = plainLabel(m_versionBox, name + QStringLiteral("-title"), false);
        value = plainLabel(m_versionBox, name + QStringLiteral("-value"), false);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(0);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(title);
        row->addWidget(value, 1);
        rows->addLayout(row);
    };
    addRow(m_currentTitle, m_currentValue, QStringLiteral("required-update-current"));
    addRow(m_latestTitle, m_latestValue, QStringLiteral("required-update-latest"));
    box->addLayout(rows);
    box->addWidget(new RequiredUpdateDivider(m_versionBox));
    auto* reason = new QVBoxLayout;
    reason->setSpacing(5);
    m_reasonLabel = plainLabel(m_versionBox, QStringLiteral("required-update-reason-label"), false);
    m_reason = plainLabel(m_versionBox, QStringLiteral("required-update-reason"), true);
    reason->addWidget(m_reasonLabel);
    reason->addWidget(m_reason);
    box->addLayout(reason);
    stack->addWidget(m_versionBox);
    m_noDownloadPage = plainLabel(m_card, QStringLiteral("required-update-no-download-page"), true);
    stack->addWidget(m_noDownloadPage);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    VenkalButtonModel download;
    download.kind = VenkalButtonKind::filled;
    download.size = VenkalButtonSize::medium;
    m_download = new VenkalButtonWidget(download, m_card);
    m_download->setObjectName(QStringLiteral("required-update-download"));
    VenkalButtonModel quit = download;
    quit.kind = VenkalButtonKind::outline;
    m_quit = new VenkalButtonWidget(quit, m_card);
    m_quit->setObjectName(QStringLiteral("required-update-quit"));
    m_clearPreview = new VenkalButtonWidget(quit, m_card);
    m_clearPreview->setObjectName(QStringLiteral("required-update-clear-preview"));
    buttons->addWidget(m_download);
    buttons->addStretch(1);
    buttons->addWidget(m_clearPreview);
    buttons->addWidget(m_quit);
    stack->addStretch(1);
    stack->addLayout(buttons);

    connect(m_download, &QAbstractButton::clicked, this, [onOpenDownload] {
        if (onOpenDownload)
            onOpenDownload();
    });
    connect(m_quit, &QAbstractButton::clicked, this, [onQuit] {
        if (onQuit)
            onQuit();
    });
    connect(m_clearPreview, &QAbstractButton::clicked, this, [this] {
        if (m_model.offersClearPreview && m_onClearPreview)
            m_onClearPreview();
    });
    VenkalControlLook::onAppearanceChange(this, [this] {
        applyLook();
        update();
    });
    applyModel();
}

void RequiredUpdateOverlayWidget::setModel(const RequiredUpdateOverlayModel& model)
{
    m_model = model;
    applyModel();
}

void RequiredUpdateOverlayWidget::applyModel()
{
    m_title->setText(m_model.title());
    m_subtitle->setText(m_model.subtitle());
    m_currentTitle->setText(m_model.currentVersionTitle());
    m_currentValue->setProperty("fullText", m_model.currentVersionValue());
    setPlainToolTip(*m_currentValue, m_model.currentVersionValue());
    m_latestTitle->setText(m_model.latestVersionTitle());
    m_latestValue->setProperty("fullText", m_model.latestVersionValue());
    setPlainToolTip(*m_latestValue, m_model.latestVersionValue());
    m_reasonLabel->setText(m_model.reasonLabel());
    m_reason->setText(m_model.updateReasonText());
    m_download->setTitle(m_model.downloadButtonTitle());
    m_download->setVisible(m_model.offersDownload);
    m_noDownloadPage->setText(m_model.noDownloadPageText());
    m_noDownloadPage->setVisible(!m_model.offersDownload);
    m_clearPreview->setTitle(m_model.clearPreviewButtonTitle());
    m_clearPreview->setVisible(m_model.offersClearPreview);
    m_quit->setTitle(m_model.quitButtonTitle());
    applyLook();
    layoutCard();
}

void RequiredUpdateOverlayWidget::applyLook()
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    m_title->setFont(TarvoPalette::shared().mode() == TarvoAppearanceMode::creative
            ? VenkalTypography::sans(OverlayModel::creativeTitleSize, QFont::DemiBold)
            : VenkalTypography::font(VenkalTextStyle::detailTitle));
    m_subtitle->setFont(VenkalTypography::sans(13.5, QFont::Medium));
    for (QLabel* title : { m_currentTitle, m_latestTitle })
        title->setFont(VenkalTypography::sans(12, QFont::Medium));
    for (QLabel* value : { m_currentValue, m_latestValue })
        value->setFont(VenkalTypography::sans(12.5, QFont::DemiBold));
    m_reasonLabel->setFont(VenkalTypography::sans(12, QFont::DemiBold));
    m_reason->setFont(VenkalTypography::sans(13, QFont::Medium));
    for (QLabel* label : { m_title, m_currentValue, m_latestValue, m_reason })
        colourLabel(label, palette.textPrimary);
    m_noDownloadPage->setFont(VenkalTypography::sans(13, QFont::Medium));
    for (QLabel* label : { m_subtitle, m_currentTitle, m_latestTitle, m_reasonLabel, m_noDownloadPage })
        colourLabel(label, palette.textSecondary);
    m_download->chrome()->rebuild();
    m_clearPreview->chrome()->rebuild();
    m_quit->chrome()->rebuild();
}

void RequiredUpdateOverlayWidget::layoutCard()
{
    const int cardWidth = m_card->width();
    const int minimumHeight = int(OverlayModel::minimumStackHeight + 2 * OverlayModel::cardPadding);
    const int cardHeight = std::max(minimumHeight, m_card->layout()->totalHeightForWidth(cardWidth));
    m_card->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
    m_card->layout()->activate();
    // One line each, shortened in the middle when the version does not fit.
    for (QLabel* value : { m_currentValue, m_latestValue }) {
        const QString full = value->property("fullText").toString();
        value->setText(value->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(0, value->width())));
    }
}

void RequiredUpdateOverlayWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor dim(Qt::black);
    dim.setAlphaF(OverlayModel::dimOpacity);
    painter.fillRect(rect(), dim);
    // The card's shadow: black at 0.24, 24 points of blur, 12 points down.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(m_card->geometry()).translated(0, 12);
    for (int step = 6; step >= 1; --step) {
        const qreal grow = 24.0 * step / 12.0;
        QColor layer(Qt::black);
        layer.setAlphaF(0.24 / 6.0);
        painter.fillPath(continuousRoundedRect(card.adjusted(-grow, -grow, grow, grow), 12.0 + grow), layer);
    }
}

void RequiredUpdateOverlayWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void RequiredUpdateOverlayWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void RequiredUpdateOverlayWidget::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape && m_model.offersClearPreview && m_onClearPreview)
        m_onClearPreview();
}

}  // namespace venkal

#include "moc_required_update_overlay_widget.cpp"
