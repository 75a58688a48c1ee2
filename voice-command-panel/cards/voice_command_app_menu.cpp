#include "voice-command-panel/cards/voice_command_app_menu.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace venkal {

struct VoiceCommandAppMenu::RawPressWatch {
    std::shared_ptr<XRawInputStream> stream;
    XRawInputStream::Subscription subscription;
};

// --- Menu ----------------------------------------------------------------------------------------

// The keyboard stays on the pill while the arrows move the menu's mark, so assistive technology
// learns of the row the arrows are on from the menu itself: the row is an item that reads as
// focused, the menu names it as its focused child, and each move is announced as a focus change.

class VoiceCommandAppMenu::Row final : public QWidget {
public:
    Row(VoiceCommandAppMenu* menu, const Option& option)
        : QWidget(menu->m_rowsHost)
        , m_menu(menu)
        , m_id(option.id)
    {
        setObjectName(QStringLiteral("vozudi-ridi-app-choice-") + option.id);
        AccessibleRole::set(*this, QAccessible::MenuItem);
        setFixedHeight(40);
        setAttribute(Qt::WA_Hover);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        auto* iconModel = new VoiceWorkflowAppIconViewModel(option.connectorID, option.title, 4, 11, this);
        auto* icon = new VoiceWorkflowAppIconView(*iconModel, this);
        icon->setFixedSize(20, 20);
        // The app's name is the row's: its sign is for the eye alone.
        AccessibleRole::setHidden(*icon, true);
        line->addWidget(icon);
        m_title = new PlainLabel(option.title, this);
        m_title->setWordWrap(true);
        m_title->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
        m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2);
        line->addWidget(m_title, 1);
        m_check = new PlainLabel(this);
        const VenkalControlLook::Symbol sign = VenkalControlLook::symbol(QStringLiteral("checkmark"), 12);
        if (!sign.font.family().isEmpty()) {
            m_check->setFont(sign.font);
            m_check->setText(QString::fromUcs4(&sign.codepoint, 1));
        } else {
            m_check->setText(QStringLiteral("\u2713"));
        }
        line->addWidget(m_check);
        setAccessibleName(option.title);
    }

    const QString& id() const { return m_id; }

    void mark(bool highlighted, bool current, bool selected)
    {
        m_highlighted = highlighted;
        AccessibleRole::setMarked(*this, current);
        const TarvoPaletteValues& colours = TarvoPalette::shared().current();
        QPalette check = m_check->palette();
        // Always there, so every title has the same room; seen only on the current one.
        check.setColor(QPalette::WindowText, selected ? colours.brand : QColor(Qt::transparent));
        m_check->setPalette(check);
        QPalette title = m_title->palette();
        title.setColor(QPalette::WindowText, colours.textPrimary);
        m_title->setPalette(title);
        // The current destination carries the check.
        AccessibleRole::setChecked(*this, selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_highlighted)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, VenkalColorTokens::current().fillDefault);
    }
    void enterEvent(QEnterEvent* event) override
    {
        m_menu->setHoveredID(m_id);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        // The end of any hover clears the mark, whichever row it names.
        m_menu->setHoveredID(std::nullopt);
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            event->accept();
            const QString id = m_id;
            QPointer<VoiceCommandAppMenu> menu = m_menu;
            menu->choose(id);
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    VoiceCommandAppMenu* m_menu;
    QString m_id;
    QLabel* m_title = nullptr;
    QLabel* m_check = nullptr;
    bool m_highlighted = false;
};

VoiceCommandAppMenu::VoiceCommandAppMenu(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vozudi-ridi-app-menu"));
    AccessibleRole::set(*this, QAccessible::PopupMenu);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(4, 4, 4, 4);
    stack->setSpacing(0);
    m_caption = new PlainLabel(this);
    m_caption->setObjectName(QStringLiteral("vozudi-ridi-app-menu.caption"));
    m_caption->setFixedHeight(28);
    m_caption->setContentsMargins(12, 0, 12, 0);
    m_caption->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 11));
    stack->addWidget(m_caption);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget(m_scroll);
    m_rowsHost->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    // The host draws the menu's background: the scroll area (which fills its widget) shows it.
    m_rowsHost->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    stack->addWidget(m_scroll, 1);
}

VoiceCommandAppMenu::~VoiceCommandAppMenu()
{
    if (m_monitoring)
        qCDebug(lcAppMenu) << "app menu: gone while open";
    removeMonitor();
}

void VoiceCommandAppMenu::setMenu(
    const QString& identity, const QString& caption, const QList<Option>& options, const std::optional<QString>& selectedID)
{
    const bool fresh = identity != m_identity || options != m_options;
    voice_command_panel_controls::takeAppearanceScrollBar(m_scroll->verticalScrollBar());
    m_caption->setText(caption);
    QPalette secondary = m_caption->palette();
    secondary.setColor(QPalette::WindowText,
        voice_command_panel_controls::legibleOn(TarvoPalette::shared().current().textSecondary, voice_command_panel_controls::panelSurface()));
    m_caption->setPalette(secondary);
    if (!fresh && selectedID == m_selectedID)
        return;
    const bool restart = identity != m_identity;
    m_identity = identity;
    m_options = options;
    m_selectedID = selectedID;
    if (fresh) {
        for (const QPointer<Row>& row : m_rows) {
            if (row) {
                // Left for deletion: never the menu's marked row again.
                AccessibleRole::setMarked(*row, false);
                row->hide();
                row->deleteLater();
            }
        }
        m_rows.clear();
        for (const Option& option : m_options) {
            auto* row = new Row(this, option);
            m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
            m_rows.append(row);
        }
    }
    const std::optional<QString> before = m_focusedID;
    if (restart || !m_focusedID) {
        const int first = VoiceCommandAppMenuKeys::initialFocus(optionIDs(), m_selectedID);
        m_focusedID = first >= 0 ? std::optional<QString>(m_options[first].id) : std::nullopt;
        m_hoveredID.reset();
    }
    applyMarks();
    // A new list read from its first row, as when the menu opens.
    if (fresh || m_focusedID != before)
        announceCurrentRow();
}

QWidget* VoiceCommandAppMenu::currentRow() const
{
    for (const QPointer<Row>& row : m_rows) {
        if (row && row->id() == m_focusedID)
            return row;
    }
    return nullptr;
}

void VoiceCommandAppMenu::announceCurrentRow()
{
    if (!isVisible())
        return;
    if (QWidget* row = currentRow()) {
        m_rowAnnounced = true;
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

QStringList VoiceCommandAppMenu::optionIDs() const
{
    QStringList ids;
    for (const Option& option : m_options)
        ids << option.id;
    return ids;
}

int VoiceCommandAppMenu::focusPosition() const
{
    const qsizetype at = m_focusedID ? optionIDs().indexOf(*m_focusedID) : -1;
    return at >= 0 ? int(at) : 0;
}

void VoiceCommandAppMenu::setHoveredID(const std::optional<QString>& id)
{
    if (m_hoveredID == id)
        return;
    m_hoveredID = id;
    applyMarks();
}

void VoiceCommandAppMenu::applyMarks()
{
    for (const QPointer<Row>& row : m_rows) {
        if (!row)
            continue;
        row->mark(row->id() == m_focusedID || row->id() == m_hoveredID, row->id() == m_focusedID, row->id() == m_selectedID);
        if (row->id() == m_focusedID && isVisible())
            m_scroll->ensureWidgetVisible(row, 0, 0);
    }
}

void VoiceCommandAppMenu::choose(const QString& id)
{
    if (m_onSelect)
        m_onSelect(id);
}

bool VoiceCommandAppMenu::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    using Action = VoiceCommandAppMenuKeys::Action;
    const VoiceCommandAppMenuKeys::Result result = VoiceCommandAppMenuKeys::handle(key, modifiers, focusPosition(), int(m_options.size()));
    switch (result.action) {
    case Action::none: break;
    case Action::move:
        m_focusedID = m_options[result.focus].id;
        applyMarks();
        announceCurrentRow();
        break;
    case Action::choose:
        if (m_focusedID && optionIDs().contains(*m_focusedID))
            choose(*m_focusedID);
        break;
    case Action::dismiss:
        if (m_onDismiss)
            m_onDismiss();
        break;
    }
    return result.handled;
}

void VoiceCommandAppMenu::pressedOutside(const char* where)
{
    qCDebug(lcAppMenu) << "app menu: closed by" << where;
    if (m_onDismiss)
        m_onDismiss();
}

void VoiceCommandAppMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each opening and closing, beside the keys: a key that reached no open menu then says
    // whether the menu had closed, and why.
    qCDebug(lcAppMenu) << "app menu: shown";
    installMonitor();
    applyMarks();
    announceCurrentRow();
}

void VoiceCommandAppMenu::hideEvent(QHideEvent* event)
{
    qCDebug(lcAppMenu) << "app menu: hidden";
    removeMonitor();
    QWidget::hideEvent(event);
    // The keyboard never left the control that holds it: without a focus change of its own to
    // follow, the screen reader is told it is back there, off the row it last heard.
    const bool announced = std::exchange(m_rowAnnounced, false);
    if (QWidget* focused = QApplication::focusWidget(); announced && focused && focused->isVisible() && !isAncestorOf(focused)) {
        QAccessibleEvent focus(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void VoiceCommandAppMenu::installMonitor()
{
    if (m_monitoring)
        return;
    m_monitoring = true;
    qApp->installEventFilter(this);
    // A press in another program takes the program's activation away from its windows.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_monitoring && state != Qt::ApplicationActive)
            pressedOutside("the program's deactivation");
    });
    // A press on the desktop or in a program that does not take the activation reaches none of
    // the program's windows: only the X server's raw stream sees it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    std::shared_ptr<XRawInputStream> stream = XRawInputStream::shared();
    if (!stream || stream->status() != XRawInputStream::Status::available)
        return;
    m_rawPresses = std::make_unique<RawPressWatch>();
    m_rawPresses->stream = stream;
    m_rawPresses->subscription = stream->subscribe(
        [this](const RawInputEvent& event) {
            if (event.kind == RawInputKind::buttonPress)
                rawButtonPressed(event.detail);
        },
        this);
}

void VoiceCommandAppMenu::rawButtonPressed(std::uint32_t button)
{
    // The left and the right button, as the event filter reads presses in the program's windows.
    if (!m_monitoring || (button != 1 && button != 3))
        return;
    const QPoint pointer = QCursor::pos();
    for (const QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->isVisible() && shown->frameGeometry().contains(pointer))
            return;
    }
    pressedOutside("a press outside the program's windows");
}

void VoiceCommandAppMenu::removeMonitor()
{
    if (!m_monitoring)
        return;
    m_monitoring = false;
    qApp->removeEventFilter(this);
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    m_rawPresses.reset();
}

bool VoiceCommandAppMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_monitoring || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key press goes to the control with its window's keyboard, then up that control's
        // parents: the menu reads it at that control, or at the window (a key sent to the window
        // itself; one the menu left at the control it leaves there too). The window's own control,
        // not the application's: the X server sends the keys to the window it gave the keyboard,
        // and on a busy desktop the program can still take another of its windows for the active
        // one when keys pressed once the menu shows arrive; they are the menu's all the same, not
        // the pill's beneath (where Down scrolls the cards and Space closes the menu).
        auto* key = static_cast<QKeyEvent*>(event);
        // Each key the open menu sees and where, taken or passed on: a key that reached the
        // window and still missed the menu otherwise leaves no trace.
        if (widget->window() != window() || (widget != window()->focusWidget() && widget != window())) {
            qCDebug(lcAppMenu) << "app menu: key" << Qt::hex << key->key() << "modifiers" << key->modifiers() << "at"
                               << widget->metaObject()->className()
                               << (widget->window() != window() ? "in another window" : "not the window's focus") << "passed on";
            break;
        }
        QPointer<VoiceCommandAppMenu> self(this);
        // Read before the key is handled: a choice can remake the control it was sent to.
        const char* const at = widget->metaObject()->className();
        const bool taken = handleKey(key->key(), key->modifiers());
        qCDebug(lcAppMenu) << "app menu: key" << Qt::hex << key->key() << "modifiers" << key->modifiers() << "at" << at
                           << (taken ? "taken" : "passed on");
        if (taken) {
            event->accept();
            return true;
        }
        if (!self)
            return true;
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if ((press->button() == Qt::LeftButton || press->button() == Qt::RightButton) && widget->window() != window())
            pressedOutside("a press in another of the program's windows");
        // The click still reaches what was clicked.
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Picker button -----------------------------------------------------------------------------

struct VoiceCommandAppPickerButton::Icon {
    QString connectorID;
    QPointer<VoiceWorkflowAppIconViewModel> model;
    QPointer<VoiceWorkflowAppIconView> view;
};

VoiceCommandAppPickerButton::VoiceCommandAppPickerButton(QWidget* parent)
    : QWidget(parent)
    , m_icon(std::make_unique<Icon>())
{
    setFixedHeight(28);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    setFocusPolicy(Qt::NoFocus);
}

VoiceCommandAppPickerButton::~VoiceCommandAppPickerButton() = default;

void VoiceCommandAppPickerButton::setPill(const QString& text, const std::optional<QString>& iconConnectorID, bool interactive,
    bool expanded, const QString& accessibleLabel, const QString& accessibleValue)
{
    if (m_text == text && m_iconConnectorID == iconConnectorID && m_interactive == interactive && m_expanded == expanded
        && accessibleName() == accessibleLabel && accessibleDescription() == accessibleValue)
        return;
    m_text = text;
    m_interactive = interactive;
    m_expanded = expanded;
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(accessibleLabel);
    setPlainDescription(*this, accessibleValue);
    if (m_iconConnectorID != iconConnectorID || (m_icon->model && m_icon->model->fallbackText() != text)) {
        m_iconConnectorID = iconConnectorID;
        if (m_icon->view)
            m_icon->view->deleteLater();
        if (m_icon->model)
            m_icon->model->deleteLater();
        m_icon->view = nullptr;
        m_icon->model = nullptr;
        if (iconConnectorID) {
            m_icon->model = new VoiceWorkflowAppIconViewModel(*iconConnectorID, text, 3, 10, this);
            m_icon->view = new VoiceWorkflowAppIconView(*m_icon->model, this);
            m_icon->view->setFixedSize(16, 16);
            m_icon->view->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The pill names the app: its sign is for the eye alone.
            AccessibleRole::setHidden(*m_icon->view, true);
            m_icon->view->move(10, 6);
            m_icon->view->show();
        }
    }
    updateGeometry();
    update();
}

QSize VoiceCommandAppPickerButton::sizeHint() const
{
    // The text's advance as the paint measures it, in fractions, rounded up: a width rounded to
    // the nearest pixel can fall short of it, and the paint then elides the name.
    const QFontMetricsF metrics(font());
    int width = 10 + int(std::ceil(metrics.horizontalAdvance(m_text))) + 10;
    if (m_iconConnectorID)
        width += 16 + 6;
    if (m_interactive)
        width += 6 + 10;
    return { width, 28 };
}

void VoiceCommandAppPickerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(shape, tokens.fillDefault);
    painter.setPen(QPen(hasFocus() ? colours.brand : tokens.borderSubtle, 1));
    painter.drawPath(shape);
    int x = 10;
    if (m_iconConnectorID)
        x += 16 + 6;
    const int chevronRoom = m_interactive ? 6 + 10 : 0;
    painter.setPen(colours.textPrimary);
    painter.setFont(font());
    const QRect textRect(x, 0, std::max(0, width() - x - 10 - chevronRoom), height());
    painted_text::draw(painter, textRect, Qt::AlignVCenter | Qt::AlignLeft, m_text, Qt::ElideRight);
    if (!m_interactive)
        return;
    const VenkalControlLook::Symbol chevron = VenkalControlLook::symbol(QStringLiteral("chevron.down"), 9);
    const QRectF chevronRect(width() - 10 - 10, 0, 10, height());
    painter.save();
    painter.translate(chevronRect.center());
    // Turned up while the menu is open.
    if (m_expanded)
        painter.rotate(180);
    painter.translate(-chevronRect.center());
    if (!chevron.font.family().isEmpty()) {
        painter.setFont(chevron.font);
        painted_text::draw(painter, chevronRect, Qt::AlignCenter, QString::fromUcs4(&chevron.codepoint, 1));
    } else {
        painted_text::draw(painter, chevronRect, Qt::AlignCenter, QStringLiteral("\u25BE"));
    }
    painter.restore();
}

void VoiceCommandAppPickerButton::mousePressEvent(QMouseEvent* event)
{
    if (m_interactive && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VoiceCommandAppPickerButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint())) {
            qCDebug(lcAppMenu) << "app menu: its pill clicked";
            emit toggled();
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void VoiceCommandAppPickerButton::keyPressEvent(QKeyEvent* event)
{
    // Space presses the focused control, as everywhere in the panel; Return binds nothing.
    if (m_interactive && event->key() == Qt::Key_Space && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        // Beside the open menu's own key lines: a Space that reached the pill past the menu says so.
        qCDebug(lcAppMenu, "app menu: its pill pressed by Space%s", event->isAutoRepeat() ? ", held down" : "");
        emit toggled();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace venkal

#include "moc_voice_command_app_menu.cpp"
