#include "studio/sheets/official_sheet_parts.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/official_parameter_selection.h"
#include "catalog/discover_presentation.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace venkal {

namespace official_sheet {

InterfaceLanguage language(const AppState& hub)
{
    return hub.settingsModel().value().interfaceLanguage;
}

const DiscoverState& discover(const AppState& hub)
{
    return hub.userData().workspace().discover;
}

std::optional<OfficialCatalogCopy> localizedCopy(const OfficialCatalogEntry& entry, InterfaceLanguage language)
{
    return entry.localizedCopy(OfficialCatalog::languageCode(language));
}

QString title(const OfficialCatalogEntry& entry, InterfaceLanguage language)
{
    const std::optional<OfficialCatalogCopy> copy = localizedCopy(entry, language);
    const QString name = copy ? copy->name.trimmed() : QString();
    return name.isEmpty() ? entry.id : name;
}

QMap<QString, OfficialParameterValue> preparedSelection(
    const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& saved)
{
    return discover_items::normalizeExplanationLanguage(OfficialParameterSelection::validated(entry, saved), entry.id);
}

QMap<QString, OfficialParameterValue> savedSelection(const OfficialCatalogEntry& entry, const DiscoverState& discover)
{
    const auto added = discover.added.constFind(entry.id);
    return preparedSelection(entry, added == discover.added.cend() ? QMap<QString, OfficialParameterValue>() : added->parameters);
}

QBoxLayout* column(QWidget* sheet)
{
    sheet->setFixedWidth(width);
    auto layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    return layout;
}

namespace {

class OfficialIconTile final : public QWidget {
public:
    OfficialIconTile(const QString& symbol, int side, qreal symbolSize, QWidget* parent)
        : QWidget(parent), m_symbol(symbol), m_symbolSize(symbolSize)
    {
        setFixedSize(side, side);
        setObjectName(QStringLiteral("official-sheet-icon"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& values = TarvoPalette::shared().current();
        paintRoundedSurface(painter, QRectF(rect()), 12, HUDPaint::withOpacity(values.brand, 0.1), QColor());
        HUDPaint::symbol(painter, QRectF(rect()), m_symbol, m_symbolSize, QFont::DemiBold, values.brandDeep);
    }

private:
    QString m_symbol;
    qreal m_symbolSize;
};

} // namespace

QWidget* iconTile(QWidget* parent, const QString& symbol, int side, qreal symbolSize)
{
    return new OfficialIconTile(symbol, side, symbolSize, parent);
}

constexpr const char* initialFocusProperty = "venkal.officialSheet.initialFocus";

VenkalSheetWindow* present(QWidget* window, const QString& name, const ContentMaker& make, std::function<void()> finished)
{
    auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
    QWidget* content = make([holder] {
        if (*holder)
            (*holder)->closeLater();
    });
    auto* sheet = new VenkalSheetWindow(window, content, width, 0, std::nullopt, std::move(finished));
    sheet->setObjectName(name);
    sheet->setAccessibleName(content->accessibleName());
    if (auto* control = qobject_cast<QWidget*>(content->property(initialFocusProperty).value<QObject*>()))
        control->setFocus(Qt::TabFocusReason);
    *holder = sheet;
    sheet->open();
    return sheet;
}

namespace {

class OfficialDefaultButtonFilter final : public QObject {
public:
    OfficialDefaultButtonFilter(QAbstractButton* button, QObject* parent) : QObject(parent), m_button(button) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (m_button && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

void bindDefaultButton(QWidget* sheet, QAbstractButton* button)
{
    sheet->installEventFilter(new OfficialDefaultButtonFilter(button, sheet));
}

void setInitialFocus(QWidget* sheet, QWidget* control)
{
    sheet->setProperty(initialFocusProperty, QVariant::fromValue(static_cast<QObject*>(control)));
}

} // namespace official_sheet

std::optional<QString> OfficialItemSheetHeaderWidget::summary(const OfficialCatalogEntry& entry, InterfaceLanguage language)
{
    const std::optional<OfficialCatalogCopy> copy = official_sheet::localizedCopy(entry, language);
    const QString text = copy ? copy->summary.trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

OfficialItemSheetHeaderWidget::OfficialItemSheetHeaderWidget(
    const OfficialCatalogEntry& entry, InterfaceLanguage language, QWidget* parent)
    : OfficialItemSheetHeaderWidget(OfficialItemIcon::systemImageName(entry.id), official_sheet::title(entry, language),
          summary(entry, language), parent)
{
}

OfficialItemSheetHeaderWidget::OfficialItemSheetHeaderWidget(
    const QString& symbol, const QString& title, const std::optional<QString>& line, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("official-sheet-header"));
    auto row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(official_sheet::iconTile(this, symbol, 44, 18), 0, Qt::AlignTop);
    auto texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(dictionary_view::text(
        this, QStringLiteral("official-sheet-title"), title, VenkalTextStyle::detailTitle, &TarvoPaletteValues::textPrimary));
    if (line)
        texts->addWidget(dictionary_view::text(this, QStringLiteral("official-sheet-summary"), *line, VenkalTextStyle::caption,
            &TarvoPaletteValues::textSecondary));
    row->addLayout(texts, 1);
}

} // namespace venkal

#include "moc_official_sheet_parts.cpp"
