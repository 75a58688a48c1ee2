#include "app/shell/about/about_page_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_brand_icon_asset.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/chrome/tarvo_design_icon_glyph.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "app/updates/venkal_update_controller.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_text.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QPainter>

namespace venkal {

namespace {

constexpr qreal aboutCardRadius = 12.0;

void centreAboutLabel(TrackedTextLabel* label)
{
    TrackedTextStyle style = label->textStyle();
    style.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    label->setTextStyle(style);
}

}  // namespace

// ---- Trailing control

AboutActionIconButton::AboutActionIconButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(side, side);
    KeyboardFocus::enable(*this);
    setCursor(Qt::PointingHandCursor);
}

void AboutActionIconButton::setIcon(const QString& systemName, const std::optional<QString>& designIcon)
{
    m_systemName = systemName;
    m_designIcon = designIcon;
    update();
}

bool AboutActionIconButton::drawsDesignIcon() const
{
    return TarvoDesignIconGlyph::make(m_designIcon, m_systemName, iconSide, iconSide).showsDesignIcon();
}

void AboutActionIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.72);
    const QRectF square = QRectF(rect());
    paintRoundedSurface(painter, square, 4.0, QColor(), VenkalControlLook::outline(), 1.0);
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(square, 4.0), VenkalControlLook::focusRing());
    const QRectF iconFrame((width() - iconSide) / 2.0, (height() - iconSide) / 2.0, iconSide, iconSide);
    TarvoDesignIconGlyph::make(m_designIcon, m_systemName, iconSide, iconSide)
        .paint(painter, iconFrame, VenkalControlLook::textPrimary());
}

// ---- Row

AboutActionRowWidget::AboutActionRowWidget(const AboutPageModel::Row& row, std::function<void()> pressed, QWidget* parent)
    : QWidget(parent)
    , m_row(row)
{
    setMinimumHeight(minimumRowHeight);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(12);
    m_icon = new SettingsIconWidget(row.systemName, row.leadingIcon, 32, 26, this);
    line->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    VenkalTextFormat titleFormat;
    titleFormat.font = VenkalControlLook::sourceSerif(VenkalControlLook::Weight::semibold, 20);
    m_title = makeSettingsLabel(titleFormat, &VenkalControlLook::textPrimary, 1, 1.0, this);
    m_title->setObjectName(QStringLiteral("about-row-title"));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_body = makeSettingsLabel(venkalFont(VenkalTextStyle::aboutRowDetail), &VenkalControlLook::textSecondary, 0, 1.0, this);
    m_body->setObjectName(QStringLiteral("about-row-body"));
    m_body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_title);
    column->addWidget(m_body);
    line->addLayout(column, 1);
    m_control = new AboutActionIconButton(this);
    m_control->setObjectName(QStringLiteral("about-row-control"));
    connect(m_control, &QAbstractButton::clicked, this, [pressed = std::move(pressed)] {
        if (pressed)
            pressed();
    });
    line->addWidget(m_control, 0, Qt::AlignVCenter);
    setRow(row);
}

void AboutActionRowWidget::setRow(const AboutPageModel::Row& row)
{
    m_row = row;
    m_icon->setSymbol(row.systemName, row.leadingIcon);
    m_title->setText(row.title);
    m_body->setText(row.body);
    m_body->setVisible(!row.body.isEmpty());
    m_control->setIcon(row.controlSystemName, row.controlDesignIcon);
    AccessibleText::setName(*m_control, row.controlLabel);
    setPlainToolTip(*m_control, row.controlHelp.value_or(QString()));
    AccessibleText::setName(*this, row.title);
    setPlainDescription(*this, row.body);
    // Without a page or an action the icon is only a picture, and the row is read as
    // unavailable, not as something to press.
    setEnabled(row.isInteractive());
    m_control->setEnabled(row.isInteractive());
    KeyboardFocus::enable(*m_control, row.isInteractive() ? Qt::StrongFocus : Qt::NoFocus);
}

void AboutActionRowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRoundedSurface(painter, QRectF(rect()), aboutCardRadius,
        VenkalControlLook::card(), VenkalControlLook::outline(), 1.0);
}

// ---- Page

// The rows on a card of their own in the creative look, on nothing in the others.
class AboutPageWidget::RowsColumn : public QWidget {
public:
    explicit RowsColumn(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("about-rows"));
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
    }

    QList<AboutActionRowWidget*> rows;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!VenkalControlLook::isCreative())
            return;
        QPainter painter(this);
        paintRoundedSurface(painter, QRectF(rect()), aboutCardRadius, VenkalControlLook::card(), QColor(), 0);
    }
};

// The brand mark at 100 points.
class AboutPageWidget::BrandMark : public QWidget {
public:
    BrandMark(TarvoRootViewModel& root, QWidget* parent)
        : QWidget(parent)
        , m_root(root)
    {
        setObjectName(QStringLiteral("about-brand-mark"));
        setFixedSize(100, 100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (const std::optional<VenkalBrandImage> image = m_root.brandPanelImage(100))
            image->draw(painter, QRectF(rect()), VenkalControlLook::textPrimary());
    }

private:
    TarvoRootViewModel& m_root;
};

AboutPageWidget::AboutPageWidget(TarvoRootViewModel& root, QWidget* parent)
    : AboutPageWidget(root, AboutPageModel::Links::build(), parent)
{
}

AboutPageWidget::AboutPageWidget(TarvoRootViewModel& root, AboutPageModel::Links links, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<AboutPageModel>(root, std::move(links)))
    , m_root(root)
{
    setObjectName(QStringLiteral("about-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_title = makeSettingsLabel(venkalFont(VenkalTextStyle::hero), &VenkalControlLook::textPrimary, 1, 1.0, this);
    m_title->setObjectName(QStringLiteral("about-page-title"));
    AccessibleRole::set(*m_title, QAccessible::Heading);
    column->addWidget(m_title);

    auto* hero = new QWidget(this);
    hero->setObjectName(QStringLiteral("about-hero"));
    auto* heroStack = new QVBoxLayout(hero);
    heroStack->setContentsMargins(0, 0, 0, 0);
    heroStack->setSpacing(12);
    heroStack->addWidget(new BrandMark(root, hero), 0, Qt::AlignHCenter);
    VenkalTextFormat nameFormat;
    nameFormat.font = VenkalControlLook::sourceSerif(VenkalControlLook::Weight::semibold, 28);
    TrackedTextLabel* name = makeSettingsLabel(nameFormat, &VenkalControlLook::textPrimary, 1, 1.0, hero);
    name->setObjectName(QStringLiteral("about-product-name"));
    name->setText(QStringLiteral("Venkal"));
    centreAboutLabel(name);
    heroStack->addWidget(name);
    m_tagline = makeSettingsLabel(venkalFont(VenkalTextStyle::filterControl), &VenkalControlLook::textPrimary, 0, 1.0, hero);
    m_tagline->setObjectName(QStringLiteral("about-tagline"));
    m_tagline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    centreAboutLabel(m_tagline);
    heroStack->addWidget(m_tagline);
    m_version = makeSettingsLabel(venkalFont(VenkalTextStyle::bannerDetail), &VenkalControlLook::textTertiary, 1, 1.0, hero);
    m_version->setObjectName(QStringLiteral("about-version"));
    centreAboutLabel(m_version);
    heroStack->addWidget(m_version);
    column->addWidget(hero);

    m_rows = new RowsColumn(this);
    column->addWidget(m_rows);

    connect(&root, &TarvoRootViewModel::stateChanged, this, &AboutPageWidget::refresh);
    connect(&root.state().settingsModel(), &SettingsModel::valueChanged, this, &AboutPageWidget::refresh);
    // The check's progress and outcome show in its row, where it was asked for.
    connect(&root.state().updateController(), &VenkalUpdateController::isCheckingChanged, this,
        &AboutPageWidget::refresh);
    refresh();
}

AboutPageWidget::~AboutPageWidget() = default;

QList<AboutActionRowWidget*> AboutPageWidget::rows() const
{
    return m_rows->rows;
}

AboutActionRowWidget* AboutPageWidget::row(AboutPageModel::RowKind kind) const
{
    for (AboutActionRowWidget* shown : m_rows->rows) {
        if (shown->row().kind == kind)
            return shown;
    }
    return nullptr;
}

void AboutPageWidget::refresh()
{
    const QString title = m_model->pageTitle();
    m_title->setText(title);
    AccessibleText::setName(*m_title, title);
    AccessibleText::setName(*this, title);
    m_tagline->setText(AboutPageModel::tagline(m_model->language()));
    m_version->setText(m_model->versionString());
    AccessibleText::setName(*m_version, m_model->versionString());

    const QList<AboutPageModel::Row> rows = m_model->rows();
    bool sameRows = rows.size() == m_rows->rows.size();
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = rows.at(i).kind == m_rows->rows.at(i)->row().kind;
    if (!sameRows) {
        for (AboutActionRowWidget* old : m_rows->rows)
            delete old;
        m_rows->rows.clear();
        for (const AboutPageModel::Row& row : rows) {
            const AboutPageModel::RowKind kind = row.kind;
            // Refreshed after the action (on the next turn: a refresh may replace the row whose
            // control is still in its click): a check that joins one already running changes
            // nothing the updater reports, yet its row must say that it runs.
            auto* shown = new AboutActionRowWidget(row, [this, kind] {
                m_model->activate(kind);
                QMetaObject::invokeMethod(this, &AboutPageWidget::refresh, Qt::QueuedConnection);
            }, m_rows);
            m_rows->layout()->addWidget(shown);
            m_rows->rows.append(shown);
        }
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_rows->rows.at(i)->setRow(rows.at(i));
}

}  // namespace venkal

#include "moc_about_page_widget.cpp"
