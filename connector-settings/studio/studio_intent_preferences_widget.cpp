#include "connector-settings/studio/studio_intent_preferences_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_card_surface_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/surfaces/venkal_divider_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "connector-settings/studio/studio_intent_preferences_model.h"
#include "connector-settings/view/mcp_settings_labels.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/surfaces/scheme_palette.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"
#include "ui-kit/text/plain_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace venkal {

namespace {

using PreferenceKey = StudioPreferenceCopy::Key;

VenkalButtonWidget* studioPreferenceButton(const QString& title, VenkalButtonKind kind, const QString& name, QWidget* parent)
{
    auto* button = new VenkalButtonWidget(VenkalButtonModel { title, {}, kind, VenkalButtonSize::medium }, parent);
    button->setObjectName(name);
    return button;
}

// The chevron that opens a kind's picker: the whole 40-point square is the button, drawn on
// the input surface.
// A class of its own to the meta-object system: the kit's accessible interface, which names the
// open picker as the button's child, answers only for a class Qt's own interfaces do not know.
class StudioPreferenceChevronButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit StudioPreferenceChevronButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarvoPalette& palette = TarvoPalette::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(square, palette.inputSurface());
        painter.setPen(QPen(palette.inputOutline(), 1));
        painter.drawPath(square);
        QColor glyph = palette.current().textSecondary;
        if (!isEnabled())
            glyph.setAlphaF(0.4f);
        VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), "chevron.down"_symbol, glyph, 16);
    }
};

QWidget* studioPreferenceDivider(QWidget* parent) { return new VenkalDividerWidget(Qt::Horizontal, parent); }

// The picker under a row's chevron: the panel of the kit's menus (its layered fill, hairline
// and rounded corners), its words in the appearance's colours; Up and Down go through its
// choices, Escape closes it.
// Reads as a menu, as the kit's menus do (hence its own class to the meta-object system too).
class StudioPreferencePickerPopup final : public QWidget {
    Q_OBJECT

public:
    explicit StudioPreferencePickerPopup(QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    {
        AccessibleRole::set(*this, QAccessible::PopupMenu);
        setAttribute(Qt::WA_TranslucentBackground);
        QPalette colours = palette();
        scheme_palette::setTextAndField(colours, VenkalControlLook::textPrimary(), VenkalControlLook::inputSurface());
        setPalette(colours);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        MenuRowPopup::paintPanel(painter, QRectF(rect()), VenkalMenuChromeWidget::rowLook());
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Without a compositor the corners would show black.
        setMask(MenuRowPopup::panelMask(size()));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
            focusNextPrevChild(event->key() == Qt::Key_Down);
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// One choice of the picker: a row of the kit's menus, its app's icon in the mark's place.
MenuRowButton* studioPickerRow(const QString& title, const QImage& icon, const QString& name, QWidget* parent)
{
    MenuRowLook look = VenkalMenuChromeWidget::rowLook();
    // The current choice carries no mark.
    look.paintMark = nullptr;
    MenuRowEntry entry;
    entry.title = title;
    entry.icon = icon;
    auto* row = new MenuRowButton(entry, look, parent);
    row->setObjectName(name);
    row->setCheckable(false);
    return row;
}

} // namespace

QString StudioIntentPreferencesWidget::pickerButtonName(VoiceCommandOutcomeKind kind)
{
    return QStringLiteral("studio-preference-picker-") + QString::number(int(kind));
}

StudioIntentPreferencesWidget::StudioIntentPreferencesWidget(StudioIntentPreferencesModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_modelAlive(&model)
{
    setObjectName(QStringLiteral("studio-intent-preferences"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VenkalControlLook::followAppearanceScrollBar(*scroll->verticalScrollBar());
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->addStretch(1);
    m_busy = mcp_settings_labels::styled(m_model.loadingText(), VenkalTextStyle::meta, QStringLiteral("studio-preferences-busy"), content);
    header->addWidget(m_busy);
    m_refresh = studioPreferenceButton(m_model.text(PreferenceKey::refresh), VenkalButtonKind::outline,
        QStringLiteral("studio-preferences-refresh"), content);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_model.refresh(); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_error = mcp_settings_labels::styled(m_model.text(PreferenceKey::loadFailed), VenkalTextStyle::body,
        QStringLiteral("studio-preferences-error"), content);
    column->addWidget(m_error);

    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(16, 0, 16, 0);
    m_rows->setSpacing(0);
    column->addWidget(new VenkalCardSurfaceWidget(VenkalCardSurfaceModel {}, rows, content));
    column->addStretch(1);
    scroll->setWidget(content);
    // A scroll area fills with the toolkit's light window colour: the sheet shows through
    // instead, under words and buttons coloured for the appearance.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    connect(&m_model, &StudioIntentPreferencesModel::changed, this, &StudioIntentPreferencesWidget::sync);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &StudioIntentPreferencesWidget::sync);
    sync();
}

StudioIntentPreferencesWidget::~StudioIntentPreferencesWidget()
{
    delete m_popup.data();
    if (!m_modelAlive)
        return;
    // Going, it draws nothing more: what it read may already be gone with its host.
    disconnect(&m_model, nullptr, this, nullptr);
    if (m_appeared)
        m_model.disappeared();
}

void StudioIntentPreferencesWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_model.appeared();
}

void StudioIntentPreferencesWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_appeared || !isHidden())
        return;
    m_appeared = false;
    m_model.disappeared();
}

void StudioIntentPreferencesWidget::sync()
{
    const StudioPreferenceLoadingState& loading = m_model.loading();
    m_busy->setVisible(m_model.isBusy());
    m_refresh->setEnabled(!m_model.isBusy());
    m_error->setVisible(loading.hasError());
    QPalette warning = m_error->palette();
    warning.setColor(QPalette::WindowText, TarvoPalette::shared().current().textSecondary);
    m_error->setPalette(warning);
    rebuildRows();
    syncPicker();
}

void StudioIntentPreferencesWidget::rebuildRows()
{
    // Only what the rows show makes them again: a picker opening keeps its button.
    QStringList signature { QString::number(int(TarvoPalette::shared().mode())) };
    for (const VoiceCommandOutcomeKind kind : StudioIntentPreferencesModel::kinds()) {
        const StudioIntentPreferencesModel::Row row = m_model.row(kind);
        signature << row.title << row.selectionTitle << (row.connector ? row.connector->id.toString() : QString())
                  << QString::number(row.isEnabled);
    }
    const QString joined = signature.join(QLatin1Char('\n'));
    if (m_rowsContent && joined == m_rowsSignature)
        return;
    m_rowsSignature = joined;
    if (m_rowsContent) {
        m_rowsContent->hide();
        m_rowsContent->deleteLater();
    }
    m_rowsContent = new QWidget(m_rows->parentWidget());
    auto* column = new QVBoxLayout(m_rowsContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    const QList<VoiceCommandOutcomeKind> kinds = StudioIntentPreferencesModel::kinds();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const StudioIntentPreferencesModel::Row row = m_model.row(kinds[i]);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(16);
        QLabel* title = mcp_settings_labels::styled(row.title, VenkalTextStyle::body, QStringLiteral("studio-preference-title"), m_rowsContent);
        title->setFixedWidth(112);
        title->setWordWrap(true);
        line->addWidget(title);
        auto* choice = new QHBoxLayout;
        choice->setSpacing(12);
        if (row.connector) {
            auto* icon = new VoiceWorkflowAppIconViewModel(
                VoiceWorkflowAppIconAsset::resourceName(*row.connector), row.connector->effectiveDisplayName(), 4, 12, m_rowsContent);
            auto* view = new VoiceWorkflowAppIconView(*icon, m_rowsContent);
            view->setObjectName(QStringLiteral("studio-preference-icon"));
            view->setFixedSize(24, 24);
            choice->addWidget(view);
        }
        QLabel* selection = mcp_settings_labels::styled(
            row.selectionTitle, VenkalTextStyle::body, QStringLiteral("studio-preference-selection"), m_rowsContent);
        setPlainToolTip(*selection, row.selectionTitle);
        selection->setMinimumWidth(40);
        selection->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette primary = selection->palette();
        primary.setColor(QPalette::WindowText, colours.textPrimary);
        selection->setPalette(primary);
        choice->addWidget(selection, 1);
        line->addLayout(choice, 1);
        auto* chevron = new StudioPreferenceChevronButton(m_rowsContent);
        chevron->setObjectName(pickerButtonName(row.kind));
        AccessibleRole::opensMenu(*chevron);
        chevron->setEnabled(row.isEnabled);
        setPlainToolTip(*chevron, row.accessibilityTitle);
        chevron->setAccessibleName(row.accessibilityTitle + QStringLiteral(", ") + row.title);
        setPlainDescription(*chevron, row.selectionTitle);
        connect(chevron, &QAbstractButton::clicked, this, [this, kind = row.kind] { m_model.openPicker(kind); });
        line->addWidget(chevron);
        column->addLayout(line);
        if (i + 1 < kinds.size())
            column->addWidget(studioPreferenceDivider(m_rowsContent));
    }
    m_rows->addWidget(m_rowsContent);
}

void StudioIntentPreferencesWidget::syncPicker()
{
    const std::optional<VoiceCommandOutcomeKind> wanted = m_model.pickerKind();
    if (!wanted) {
        if (m_popup) {
            m_popupKind.reset();
            m_popup->hide();
            m_popup->deleteLater();
        }
        return;
    }
    if (!m_popup || m_popupKind != wanted) {
        delete m_popup.data();
        m_popupKind = wanted;
        auto* popup = new StudioPreferencePickerPopup(this);
        popup->setObjectName(QStringLiteral("studio-preference-picker"));
        popup->installEventFilter(this);
        m_popup = popup;
    }
    fillPicker(*wanted);
    // Below its button.
    if (auto* button = m_rowsContent ? m_rowsContent->findChild<QAbstractButton*>(pickerButtonName(*wanted)) : nullptr) {
        const QPoint below = button->mapToGlobal(QPoint(button->width() - 320, button->height()));
        m_popup->move(below);
        // Qt leaves a popup window out of the program's accessible windows: read under its button,
        // as the kit's menus are.
        m_popup->setAccessibleName(button->accessibleName());
        AccessibleRole::anchorMenu(*button, *m_popup);
    }
    if (!m_popup->isVisible())
        m_popup->show();
}

void StudioIntentPreferencesWidget::fillPicker(VoiceCommandOutcomeKind kind)
{
    delete m_popup->layout();
    for (QWidget* old : m_popup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto* outer = new QVBoxLayout(m_popup);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(m_popup);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VenkalControlLook::followAppearanceScrollBar(*scroll->verticalScrollBar());
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    const StudioPreferenceLoadingState& loading = m_model.loading();
    const StudioIntentPreferencesModel::Row row = m_model.row(kind);
    const bool saving = loading.savingKind().has_value();
    if (loading.isLoading())
        column->addWidget(mcp_settings_labels::styled(m_model.loadingText(), VenkalTextStyle::meta, QStringLiteral("studio-picker-loading"), content));
    if (loading.hasError()) {
        column->addWidget(mcp_settings_labels::styled(m_model.text(PreferenceKey::loadFailed), VenkalTextStyle::meta,
            QStringLiteral("studio-picker-error"), content));
        VenkalButtonWidget* refresh = studioPreferenceButton(
            m_model.text(PreferenceKey::refresh), VenkalButtonKind::outline, QStringLiteral("studio-picker-refresh"), content);
        refresh->setEnabled(!m_model.isBusy());
        connect(refresh, &QAbstractButton::clicked, this, [this] { m_model.refresh(); });
        column->addWidget(refresh, 0, Qt::AlignLeft);
    }
    for (const StudioPreferenceOption& option : row.options) {
        // The destination's name after its app's icon.
        QImage icon;
        if (const std::optional<VoiceWorkflowConnectorConfig> connector = m_model.optionConnector(option)) {
            if (const std::optional<QString> name = VoiceWorkflowAppIconAsset::resourceName(*connector)) {
                if (const std::optional<QImage> image = VoiceWorkflowAppIconAsset::image(*name, 16))
                    icon = *image;
            }
        }
        MenuRowButton* button = studioPickerRow(m_model.optionTitle(option), icon, QStringLiteral("studio-picker-option"), content);
        button->setEnabled(!saving);
        connect(button, &QAbstractButton::clicked, this, [this, option, kind] { m_model.set(option, kind); });
        column->addWidget(button);
    }
    if (m_model.showsNoDestinations(kind)) {
        column->addWidget(mcp_settings_labels::styled(m_model.text(PreferenceKey::noAvailableDestinations), VenkalTextStyle::meta,
            QStringLiteral("studio-picker-empty"), content));
    }
    if (row.hasSavedPreference) {
        column->addWidget(studioPreferenceDivider(content));
        MenuRowButton* clear = studioPickerRow(m_model.text(PreferenceKey::clearPreference), QImage(), QStringLiteral("studio-picker-clear"), content);
        clear->setEnabled(!saving);
        connect(clear, &QAbstractButton::clicked, this, [this, kind] { m_model.clear(kind); });
        column->addWidget(clear);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // A fixed width, as tall as its choices up to a square.
    constexpr int side = 320;
    scroll->setFixedSize(side, std::min(side, content->sizeHint().height()));
    m_popup->adjustSize();
}

bool StudioIntentPreferencesWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The popup closed by a click outside it or Escape: that picker is closed.
    if (watched == m_popup && event->type() == QEvent::Hide && m_popupKind) {
        const VoiceCommandOutcomeKind kind = *m_popupKind;
        m_popupKind.reset();
        QMetaObject::invokeMethod(this, [this, kind] { m_model.closePicker(kind); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace venkal

#include "moc_studio_intent_preferences_widget.cpp"
#include "studio_intent_preferences_widget.moc"
