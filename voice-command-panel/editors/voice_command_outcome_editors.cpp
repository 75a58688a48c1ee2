#include "voice-command-panel/editors/voice_command_outcome_editors.h"

#include "ui-kit/text/plain_label.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

using Model = VoiceCommandPreviewPanelModel;
using Copy = VoiceCommandPreviewCopy;
using Kind = voice_command_field_editing::EditorKind;

const QString kPrefix = QStringLiteral("voiceCommandPreview.");

QLabel* editorLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

// --- Choice box ---------------------------------------------------------------------------------

VoiceCommandChoiceBox::VoiceCommandChoiceBox(QWidget* parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // A pick from the open list is the user's choice at once.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { settle(); });
}

void VoiceCommandChoiceBox::setHeld(int index)
{
    m_held = index;
    if (currentIndex() != index)
        setCurrentIndex(index);
}

void VoiceCommandChoiceBox::settle()
{
    const int index = currentIndex();
    if (index < 0 || index == m_held)
        return;
    // Held before it is told: the answer may come back into this box.
    m_held = index;
    emit chosen(index);
}

void VoiceCommandChoiceBox::keyPressEvent(QKeyEvent* event)
{
    if (view() && view()->isVisible()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const int last = count() - 1;
    int moved = -2;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        moved = std::max(0, currentIndex() - 1);
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        if (event->modifiers() & Qt::AltModifier)
            break;
        moved = std::min(last, currentIndex() + 1);
        break;
    case Qt::Key_Home:
        moved = 0;
        break;
    case Qt::Key_End:
        moved = last;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        settle();
        return;
    case Qt::Key_Escape:
        event->accept();
        setCurrentIndex(m_held);
        emit cancelled();
        return;
    default:
        break;
    }
    if (moved >= -1 && last >= 0) {
        // Moving through the list is not choosing yet: Return, or leaving, settles it.
        event->accept();
        setCurrentIndex(moved);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void VoiceCommandChoiceBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        settle();
}

void VoiceCommandChoiceBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

// --- Outcome editors ----------------------------------------------------------------------------

struct VoiceCommandOutcomeEditors::Parts {
    QWidget* content = nullptr;
    VoiceCommandChoiceBox* target = nullptr;
    QList<Model::DestinationChoice> targets;
    QMap<QString, QLabel*> refusals;
    // In the order Tab reaches them.
    QList<QWidget*> order;
};

VoiceCommandOutcomeEditors::VoiceCommandOutcomeEditors(VoiceCommandPreviewPanelModel* model, QString outcomeID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_outcomeID(std::move(outcomeID))
{
    setObjectName(kPrefix + QStringLiteral("fieldEditors"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

VoiceCommandOutcomeEditors::~VoiceCommandOutcomeEditors() = default;

bool VoiceCommandOutcomeEditors::isEmpty() const { return !m_parts || m_parts->order.isEmpty(); }

QString VoiceCommandOutcomeEditors::shape(const Model::Editing& editing)
{
    QStringList parts;
    parts << QStringLiteral("|targets");
    for (const Model::DestinationChoice& choice : editing.targets)
        parts << choice.id + QLatin1Char(':') + choice.label;
    return parts.join(QLatin1Char('\n'));
}

void VoiceCommandOutcomeEditors::refresh()
{
    if (!m_model)
        return;
    const Model::Editing editing = m_model->editing(m_outcomeID);
    const QString now = shape(editing);
    if (now != m_shape || !m_parts) {
        m_shape = now;
        build(editing);
    }
    apply(editing);
}

void VoiceCommandOutcomeEditors::addRefusal(const QString& field)
{
    QLabel* label = editorLabel(kPrefix + QStringLiteral("fieldRefusal.") + field, m_parts->content);
    label->setWordWrap(true);
    label->hide();
    m_parts->content->layout()->addWidget(label);
    m_parts->refusals.insert(field, label);
}

void VoiceCommandOutcomeEditors::build(const Model::Editing& editing)
{
    // The widget with the keyboard is found again by its name in the new set.
    const QWidget* focused = QApplication::focusWidget();
    const QString focusedName = focused && m_parts && m_parts->content && m_parts->content->isAncestorOf(focused)
        ? focused->objectName()
        : QString();
    if (m_parts && m_parts->content) {
        // Later: the change may come from inside one of these editors' own signals.
        m_layout->removeWidget(m_parts->content);
        m_parts->content->hide();
        m_parts->content->deleteLater();
    }
    m_parts = std::make_unique<Parts>();
    auto* content = new QWidget(this);
    m_parts->content = content;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_layout->addWidget(content);

    const InterfaceLanguage language = m_model->language();
    const QString id = m_outcomeID;
    const auto labelled = [&](const QString& name, const QString& text, QWidget* editor, QWidget* after = nullptr) {
        auto* line = new QHBoxLayout;
        QLabel* label = editorLabel(kPrefix + QStringLiteral("fieldLabel.") + name, content);
        label->setText(text);
        label->setBuddy(editor);
        line->addWidget(label);
        line->addWidget(editor, 1);
        if (after)
            line->addWidget(after);
        layout->addLayout(line);
        editor->setAccessibleName(text);
    };

    // The place in the chosen app (the app itself is the header's picker).
    m_parts->targets = editing.targets;
    if (!m_parts->targets.isEmpty()) {
        auto* box = new VoiceCommandChoiceBox(content);
        box->setObjectName(kPrefix + QStringLiteral("targetPicker"));
        for (const Model::DestinationChoice& choice : m_parts->targets)
            box->addItem(choice.label, choice.id);
        labelled(QStringLiteral("target"), Copy::text(Copy::Key::selectTarget, language), box);
        connect(box, &VoiceCommandChoiceBox::chosen, this, [this, box](int index) {
            if (m_model && !m_reverting)
                m_model->chooseTarget(m_outcomeID, box->itemData(index).toString());
        });
        connect(box, &VoiceCommandChoiceBox::cancelled, this, [this] { cancel(); });
        m_parts->target = box;
        m_parts->order << box;
        addRefusal(QStringLiteral("target"));
    }

    for (qsizetype index = 1; index < m_parts->order.size(); ++index)
        QWidget::setTabOrder(m_parts->order[index - 1], m_parts->order[index]);
    if (!focusedName.isEmpty()) {
        if (QWidget* again = content->findChild<QWidget*>(focusedName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

void VoiceCommandOutcomeEditors::apply(const Model::Editing& editing)
{
    if (!m_model || !m_parts)
        return;
    const auto held = [](const QList<Model::DestinationChoice>& choices) {
        for (qsizetype index = 0; index < choices.size(); ++index) {
            if (choices[index].selected)
                return int(index);
        }
        return -1;
    };
    if (m_parts->target && (!m_parts->target->hasFocus() || m_parts->target->currentIndex() == m_parts->target->held()))
        m_parts->target->setHeld(held(editing.targets));
    showRefusals();
}

void VoiceCommandOutcomeEditors::showRefusals()
{
    for (auto entry = m_parts->refusals.cbegin(); entry != m_parts->refusals.cend(); ++entry) {
        const QString text = m_model->refusal(m_outcomeID, entry.key());
        if (entry.value()->text() != text)
            entry.value()->setText(text);
        if (entry.value()->isVisibleTo(this) != !text.isEmpty())
            entry.value()->setVisible(!text.isEmpty());
    }
}

void VoiceCommandOutcomeEditors::revert()
{
    if (!m_parts)
        return;
    m_reverting = true;
    // The boxes were taken back by their own Escape; the rest is what the model holds.
    if (m_parts->target)
        m_parts->target->setHeld(m_parts->target->held());
    m_reverting = false;
}

void VoiceCommandOutcomeEditors::cancel()
{
    revert();
    emit closeRequested();
}

void VoiceCommandOutcomeEditors::focusFirst()
{
    if (m_parts && !m_parts->order.isEmpty())
        m_parts->order.first()->setFocus(Qt::OtherFocusReason);
}

void VoiceCommandOutcomeEditors::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The editor with the keyboard has committed itself; a button does what it says.
        event->accept();
        if (auto* pressed = qobject_cast<QPushButton*>(QApplication::focusWidget()); pressed && isAncestorOf(pressed))
            pressed->click();
        return;
    }
    case Qt::Key_Escape:
        event->accept();
        cancel();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace venkal

#include "moc_voice_command_outcome_editors.cpp"
