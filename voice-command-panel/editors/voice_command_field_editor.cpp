#include "voice-command-panel/editors/voice_command_field_editor.h"

#include "voice-command-panel/cards/voice_command_wrapping_text.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/plain_text.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "voice-command-panel/editors/voice_command_field_editing.h"
#include "voice-command-panel/editors/voice_command_instant_text.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <limits>

namespace venkal {

namespace VoiceCommandFieldEditorText {

namespace {

// English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
constexpr std::array<std::array<const char*, 3>, 8> kPriorityLabels { {
    { "Low", "Medium", "High" },
    { "Baja", "Media", "Alta" },
    { "Niedrig", "Mittel", "Hoch" },
    { "Basse", "Moyenne", "Haute" },
    { "Baixa", "Média", "Alta" },
    { "低", "中", "高" },
    { "低", "中", "高" },
    { "낮음", "보통", "높음" },
} };
constexpr std::array<const char*, 8> kDoneLabels { "Done", "Listo", "Fertig", "Terminé", "Concluir", "完成", "完了", "완료" };

// A decimal within the signed 64-bit range: an optional sign, then digits only.
std::optional<qint64> fieldDecimal(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype start = (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype index = start; index < text.size(); ++index) {
        if (text[index].unicode() < '0' || text[index].unicode() > '9')
            return std::nullopt;
    }
    bool read = false;
    const qint64 value = text.toLongLong(&read, 10);
    return read ? std::optional<qint64>(value) : std::nullopt;
}

QString instantShown(const QString& iso, InterfaceLanguage language, const std::optional<QString>& zone, bool includesOffset)
{
    const std::optional<QDateTime> instant = VoiceCommandInstantText::readISO8601(iso);
    if (iso.isEmpty() || !instant)
        return iso;
    const QString shown = VoiceCommandInstantText::localizedFormatter(
        language, VoiceCommandInstantText::resolvedTimeZone(zone, iso), includesOffset).format(*instant);
    return shown.isEmpty() ? iso : shown;
}

} // namespace

bool isListField(const std::optional<QString>& fieldName)
{
    return fieldName
        && (*fieldName == QLatin1String("recipients") || *fieldName == QLatin1String("cc") || *fieldName == QLatin1String("bcc"));
}

QString editableText(const VoiceCommandFieldValue& value, InterfaceLanguage language,
    const std::optional<QString>& timeZoneIdentifier, const std::optional<QString>& fieldName)
{
    using V = VoiceCommandFieldValue;
    if (const auto* text = std::get_if<V::Text>(&value.value))
        return text->value;
    if (const auto* priority = std::get_if<V::Priority>(&value.value))
        return priority->value;
    if (const auto* list = std::get_if<V::TextList>(&value.value))
        return list->values.join(isListField(fieldName) ? QStringLiteral("\n") : QStringLiteral(", "));
    if (const auto* duration = std::get_if<V::DurationSeconds>(&value.value))
        return QString::number(duration->value);
    const auto& instant = std::get<V::Instant>(value.value);
    return instantShown(instant.value, language, timeZoneIdentifier, false);
}

std::optional<VoiceCommandFieldValue> updatedValue(const VoiceCommandFieldValue& current, const QString& text,
    InterfaceLanguage language, const std::optional<QString>& timeZoneIdentifier, const std::optional<QString>& fieldName)
{
    using V = VoiceCommandFieldValue;
    if (std::holds_alternative<V::Text>(current.value))
        return V { V::Text { text } };
    if (std::holds_alternative<V::Priority>(current.value)) {
        if (!priorityOptions().contains(text))
            return std::nullopt;
        return V { V::Priority { text } };
    }
    if (const auto* instant = std::get_if<V::Instant>(&current.value)) {
        const std::optional<QString> canonical
            = VoiceCommandInstantText::canonicalISO8601(text, language, timeZoneIdentifier, instant->value);
        if (!canonical)
            return std::nullopt;
        return V { V::Instant { *canonical } };
    }
    if (std::holds_alternative<V::DurationSeconds>(current.value))
        return V { V::DurationSeconds { fieldDecimal(text).value_or(0) } };
    if (isListField(fieldName))
        return V { V::TextList { text.isEmpty() ? QStringList {} : text.split(QLatin1Char('\n')) } };
    QStringList tags;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (start < end && blank(piece[start]))
            ++start;
        while (end > start && blank(piece[end - 1]))
            --end;
        if (end > start)
            tags << piece.mid(start, end - start);
    }
    return V { V::TextList { tags } };
}

QString displayText(const VoiceCommandFieldValue& value, const QString& text, InterfaceLanguage language,
    const std::optional<QString>& timeZoneIdentifier)
{
    using V = VoiceCommandFieldValue;
    if (std::holds_alternative<V::Priority>(value.value)) {
        if (const std::optional<QString> label = priorityLabel(text, language))
            return *label;
    }
    if (const auto* instant = std::get_if<V::Instant>(&value.value); instant && !instant->value.isEmpty()) {
        // Held but not an instant (a 31 February from the server): said in words, not as the
        // raw text the person cannot read.
        if (!VoiceCommandInstantText::readISO8601(instant->value))
            return voice_command_field_editing::unreadableInstantText(language);
        return instantShown(instant->value, language, timeZoneIdentifier, true);
    }
    return text.isEmpty() ? QStringLiteral("\u2014") : text;
}

QString unreadNote(const VoiceCommandFieldValue& current, InterfaceLanguage language, const std::optional<QString>& timeZoneIdentifier)
{
    const auto* instant = std::get_if<VoiceCommandFieldValue::Instant>(&current.value);
    if (!instant)
        return {};
    // The example is what the editor reads: the held instant as it is typed, else today at nine
    // in the zone a typed date is read in.
    const QTimeZone zone = VoiceCommandInstantText::resolvedTimeZone(timeZoneIdentifier, instant->value);
    const std::optional<QDateTime> held = VoiceCommandInstantText::readISO8601(instant->value);
    const QDateTime example = held ? *held : QDateTime(QDateTime::currentDateTimeUtc().toTimeZone(zone).date(), QTime(9, 0), zone);
    const QString shown = VoiceCommandInstantText::localizedFormatter(language, zone, false).format(example);
    return voice_command_field_editing::unreadTypedInstantText(shown, language);
}

QStringList priorityOptions() { return { QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high") }; }

std::optional<QString> priorityLabel(const QString& raw, InterfaceLanguage language)
{
    const qsizetype index = priorityOptions().indexOf(raw);
    if (index < 0)
        return std::nullopt;
    return QString::fromUtf8(kPriorityLabels.at(std::size_t(language)).at(std::size_t(index)));
}

QString doneLabel(InterfaceLanguage language) { return QString::fromUtf8(kDoneLabels.at(std::size_t(language))); }

} // namespace VoiceCommandFieldEditorText

namespace {

namespace FieldText = VoiceCommandFieldEditorText;

QToolButton* fieldSymbolButton(const QString& symbolName, const QString& label, QWidget* parent)
{
    auto* button = new voice_command_panel_controls::PanelToolButton(parent);
    const VenkalControlLook::Symbol symbol = VenkalControlLook::symbol(symbolName, 11);
    if (!symbol.font.family().isEmpty()) {
        button->setFont(symbol.font);
        button->setText(QString::fromUcs4(&symbol.codepoint, 1));
    } else {
        button->setText(label);
    }
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    KeyboardFocus::enable(*button, Qt::StrongFocus);
    button->setAccessibleName(label);
    setPlainToolTip(*button, label);
    return button;
}

} // namespace

int VoiceCommandFieldEditor::rowHeight(bool isMultiline) { return isMultiline ? 120 : 34; }

VoiceCommandFieldEditor::VoiceCommandFieldEditor(Inputs inputs, Commit onCommit, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_onCommit(std::move(onCommit))
{
    m_text = FieldText::editableText(m_inputs.value, m_inputs.language, m_inputs.timeZoneIdentifier, m_inputs.fieldName);
    m_lastCommittedText = m_text;
    // The row at its fixed height, and under it, only while there is something to say, why the
    // typed text was not taken.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QWidget(this);
    // A value of one line is the row's height; a longer one wraps and the row grows with it.
    if (m_inputs.isMultiline)
        line->setFixedHeight(rowHeight(true));
    else
        line->setMinimumHeight(rowHeight(false));
    column->addWidget(line);
    m_note = new PlainLabel(this);
    m_note->setObjectName(QStringLiteral("voiceCommandFieldEditor.note"));
    m_note->setWordWrap(true);
    m_note->setContentsMargins(84 + 8, 0, 0, 0);
    m_note->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    m_note->hide();
    column->addWidget(m_note);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_label = new PlainLabel(this);
    m_label->setObjectName(QStringLiteral("voiceCommandFieldEditor.label"));
    m_label->setWordWrap(true);
    m_label->setFixedWidth(84);
    m_label->setMaximumHeight(34);
    m_label->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    row->addWidget(m_label, 0, Qt::AlignVCenter);

    auto* value = new QWidget(this);
    m_stack = new QStackedLayout(value);
    row->addWidget(value, 1);

    // At rest: the value and its pencil, one element for assistive technology.
    m_rest = new QWidget(value);
    // Children named by the field, so a keyboard walk through a card can tell them apart.
    const QString suffix = m_inputs.fieldName ? QLatin1Char('.') + *m_inputs.fieldName : QString();
    m_rest->setObjectName(QStringLiteral("voiceCommandFieldEditor.value"));
    auto* rest = new QHBoxLayout(m_rest);
    rest->setContentsMargins(10, m_inputs.isMultiline ? 10 : 0, 5, m_inputs.isMultiline ? 10 : 0);
    rest->setSpacing(6);
    const QFont valueFont = VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12);
    if (m_inputs.isMultiline) {
        m_restBody = new QPlainTextEdit(m_rest);
        m_restBody->setReadOnly(true);
        m_restBody->setFrameShape(QFrame::NoFrame);
        m_restBody->setFont(valueFont);
        m_restBody->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        rest->addWidget(m_restBody, 1);
    } else {
        // Wrapped, anywhere inside a word wider than the card, the line growing under it.
        m_restText = new VoiceCommandWrappingText(m_rest);
        m_restText->setFont(valueFont);
        rest->addWidget(m_restText, 1);
    }
    m_pencil = fieldSymbolButton(QStringLiteral("pencil"), m_inputs.editActionLabel, m_rest);
    m_pencil->setObjectName(QStringLiteral("voiceCommandFieldEditor.edit") + suffix);
    connect(m_pencil, &QToolButton::clicked, this, &VoiceCommandFieldEditor::beginEditing);
    rest->addWidget(m_pencil, 0, Qt::AlignVCenter);
    m_stack->addWidget(m_rest);

    if (isPriority()) {
        m_priority = new QToolButton(value);
        m_priority->setObjectName(QStringLiteral("voiceCommandFieldEditor.priority") + suffix);
        m_priority->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_priority->setFont(valueFont);
        m_priority->setMinimumHeight(34);
        m_priority->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_priority->setAccessibleName(m_inputs.name);
        auto* menu = new QMenu(m_priority);
        for (const QString& option : FieldText::priorityOptions()) {
            QAction* action = menu->addAction(plainMenuText(*FieldText::priorityLabel(option, m_inputs.language)));
            action->setData(option);
            connect(action, &QAction::triggered, this, [this, option] {
                m_text = option;
                commit();
            });
        }
        // Shown without a loop of its own (a menu run by the button would hold every event
        // until it closes), under the button.
        connect(m_priority, &QToolButton::clicked, menu, [this, menu] {
            menu->popup(m_priority->mapToGlobal(QPoint(0, m_priority->height())));
        });
        AccessibleRole::anchorMenu(*m_priority, *menu);
        m_priorityMenu = menu;
        m_priority->installEventFilter(this);
        m_stack->addWidget(m_priority);
    } else if (m_inputs.isMultiline) {
        m_bodyBox = new QWidget(value);
        m_bodyBox->setObjectName(QStringLiteral("voiceCommandFieldEditor.bodyBox"));
        auto* box = new QHBoxLayout(m_bodyBox);
        box->setContentsMargins(0, 0, 5, 0);
        box->setSpacing(6);
        m_body = new QPlainTextEdit(m_bodyBox);
        m_body->setObjectName(QStringLiteral("voiceCommandFieldEditor.body") + suffix);
        m_body->setFont(valueFont);
        m_body->setFrameShape(QFrame::NoFrame);
        m_body->setAccessibleName(m_inputs.name);
        m_body->setTabChangesFocus(true);
        m_body->installEventFilter(this);
        connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_syncing)
                m_text = m_body->toPlainText();
        });
        box->addWidget(m_body, 1);
        m_done = fieldSymbolButton(QStringLiteral("checkmark"), FieldText::doneLabel(m_inputs.language), m_bodyBox);
        m_done->setObjectName(QStringLiteral("voiceCommandFieldEditor.done") + suffix);
        connect(m_done, &QToolButton::clicked, this, [this] {
            if (m_text != m_lastCommittedText)
                commit();
            else
                leaveEditing();
        });
        box->addWidget(m_done, 0, Qt::AlignVCenter);
        m_stack->addWidget(m_bodyBox);
    } else if (FieldText::isListField(m_inputs.fieldName)) {
        // One address per line, the line growing with them.
        m_lines = new QPlainTextEdit(value);
        m_lines->setObjectName(QStringLiteral("voiceCommandFieldEditor.lines") + suffix);
        m_lines->setFont(valueFont);
        m_lines->setFrameShape(QFrame::NoFrame);
        m_lines->setPlaceholderText(m_inputs.name);
        m_lines->setAccessibleName(m_inputs.name);
        m_lines->setTabChangesFocus(true);
        m_lines->installEventFilter(this);
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_syncing)
                m_text = m_lines->toPlainText();
        });
        m_stack->addWidget(m_lines);
    } else {
        m_line = new QLineEdit(value);
        m_line->setObjectName(QStringLiteral("voiceCommandFieldEditor.line") + suffix);
        m_line->setFont(valueFont);
        m_line->setFrame(false);
        m_line->setTextMargins(10, 0, 10, 0);
        m_line->setMinimumHeight(34);
        m_line->setPlaceholderText(m_inputs.name);
        m_line->setAccessibleName(m_inputs.name);
        m_line->installEventFilter(this);
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString& typed) { m_text = typed; });
        // Return only lets go of the keyboard, and leaving the line commits. The row holds it
        // meanwhile (a panel whose keyboard went nowhere would give it to its main button).
        connect(m_line, &QLineEdit::returnPressed, this, [this] { setFocus(Qt::OtherFocusReason); });
        m_stack->addWidget(m_line);
    }
    VenkalControlLook::onAppearanceChange(this, [this] { applyStyle(); });
    show();
}

VoiceCommandFieldEditor::~VoiceCommandFieldEditor()
{
    // Gone: a commit still running no longer changes anything.
    ++m_commitTicket;
    ++m_generation;
    if (m_isEditing)
        emit editingChanged(false);
}

bool VoiceCommandFieldEditor::isPriority() const
{
    return std::holds_alternative<VoiceCommandFieldValue::Priority>(m_inputs.value.value);
}

QWidget* VoiceCommandFieldEditor::editingControl() const
{
    if (m_priority)
        return m_priority;
    if (m_body)
        return m_body;
    if (m_lines)
        return m_lines;
    return m_line;
}

void VoiceCommandFieldEditor::setInputs(Inputs inputs)
{
    // Every row of the panel is handed its inputs on each change of the store; a row whose
    // inputs stayed the same has nothing to show anew (restyling it is most of a refresh).
    if (inputs == m_inputs)
        return;
    const bool relevant = !(inputs.value == m_inputs.value) || inputs.language != m_inputs.language
        || inputs.timeZoneIdentifier != m_inputs.timeZoneIdentifier;
    const bool editing = m_isEditing;
    const VoiceCommandFieldValue kept = m_inputs.value;
    m_inputs = std::move(inputs);
    if (editing) {
        // The value being typed over stays what the commit reads its case from.
        m_inputs.value = kept;
        return;
    }
    if (relevant) {
        m_noteText.clear();
        m_text = FieldText::editableText(m_inputs.value, m_inputs.language, m_inputs.timeZoneIdentifier, m_inputs.fieldName);
        m_lastCommittedText = m_text;
        m_generation = 0;
    }
    show();
}

void VoiceCommandFieldEditor::setText(const QString& text)
{
    m_text = text;
    show();
}

QString VoiceCommandFieldEditor::displayText() const
{
    return FieldText::displayText(m_inputs.value, m_text, m_inputs.language, m_inputs.timeZoneIdentifier);
}

void VoiceCommandFieldEditor::setEditing(bool editing)
{
    m_isEditing = editing;
    emit editingChanged(editing);
}

void VoiceCommandFieldEditor::focusLater()
{
    // On a later turn, like every focus request of the row.
    QTimer::singleShot(0, this, [self = QPointer<VoiceCommandFieldEditor>(this)] {
        if (self && self->m_isEditing)
            if (QWidget* control = self->editingControl())
                control->setFocus(Qt::OtherFocusReason);
    });
}

void VoiceCommandFieldEditor::beginEditing()
{
    if (m_isEditing)
        return;
    setEditing(true);
    show();
    if (isPriority()) {
        m_priority->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusLater();
}

void VoiceCommandFieldEditor::leaveEditing()
{
    m_isEditing = false;
    show();
    emit editingChanged(false);
}

void VoiceCommandFieldEditor::commit()
{
    if (m_inputs.isMultiline) {
        if (m_multilineCommitInFlight)
            return;
        m_multilineCommitInFlight = true;
    }
    const QString typed = m_text;
    const qint64 generation = ++m_generation;
    const std::optional<VoiceCommandFieldValue> value
        = FieldText::updatedValue(m_inputs.value, typed, m_inputs.language, m_inputs.timeZoneIdentifier, m_inputs.fieldName);
    if (!value) {
        // Not readable: nothing is sent, the row says why, and the editor takes the keyboard again.
        m_noteText = FieldText::unreadNote(m_inputs.value, m_inputs.language, m_inputs.timeZoneIdentifier);
        m_multilineCommitInFlight = false;
        m_isEditing = true;
        emit editingChanged(true);
        show();
        focusLater();
        return;
    }
    m_noteText.clear();
    show();
    runCommit(*value, generation, typed);
}

void VoiceCommandFieldEditor::runCommit(VoiceCommandFieldValue value, qint64 generation, QString text)
{
    // A new commit cancels the one still running.
    const quint64 ticket = ++m_commitTicket;
    m_commitRunning = true;
    auto running = [](QPointer<VoiceCommandFieldEditor> self, Commit onCommit, VoiceCommandFieldValue value, qint64 generation,
                       QString text, quint64 ticket) -> QCoro::Task<void> {
        bool accepted = false;
        if (onCommit) {
            QCoro::Task<bool> answer = onCommit(std::move(value));
            accepted = co_await std::move(answer);
        }
        if (!self || self->m_commitTicket != ticket)
            co_return;
        self->m_commitRunning = false;
        if (self->m_inputs.isMultiline) {
            self->m_multilineCommitInFlight = false;
            if (accepted) {
                if (self->m_generation == generation)
                    self->m_lastCommittedText = text;
                self->leaveEditing();
            } else {
                self->m_isEditing = true;
                emit self->editingChanged(true);
                self->show();
                if (QWidget* control = self->editingControl())
                    control->setFocus(Qt::OtherFocusReason);
            }
            co_return;
        }
        if (self->m_generation != generation)
            co_return;
        if (accepted)
            self->m_lastCommittedText = text;
        // The priorities' menu holds no typing: only a text control keeps the row by its focus.
        const QWidget* control = self->isPriority() ? nullptr : self->editingControl();
        const bool keep = (control && control->hasFocus()) || self->m_text != self->m_lastCommittedText;
        self->m_isEditing = keep;
        self->show();
        emit self->editingChanged(keep);
    };
    QCoro::connect(running(this, m_onCommit, std::move(value), generation, std::move(text), ticket), this, [] { });
}

void VoiceCommandFieldEditor::cancelEditing()
{
    m_multilineCommitInFlight = false;
    ++m_commitTicket;
    m_commitRunning = false;
    ++m_generation;
    m_text = m_lastCommittedText;
    m_isEditing = false;
    m_noteText.clear();
    show();
    emit editingChanged(false);
}

void VoiceCommandFieldEditor::focusChanged(bool gained)
{
    if (!m_isEditing || (m_inputs.isMultiline && m_multilineCommitInFlight))
        return;
    if (gained) {
        // A commit still running no longer decides: the user is back in the field.
        ++m_generation;
        emit editingChanged(true);
        return;
    }
    if (m_text != m_lastCommittedText)
        commit();
    else
        leaveEditing();
}

bool VoiceCommandFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editingControl()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_isEditing) {
            cancelEditing();
            event->accept();
            return true;
        }
        if (!isPriority() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            applyStyle();
            if (!m_syncing)
                focusChanged(event->type() == QEvent::FocusIn);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VoiceCommandFieldEditor::show()
{
    ++m_presentations;
    m_syncing = true;
    m_label->setText(m_inputs.name);
    if (m_note->text() != m_noteText)
        m_note->setText(m_noteText);
    m_note->setVisible(!m_noteText.isEmpty());
    // Read with the control it is about.
    if (QWidget* control = editingControl(); control && control->accessibleDescription() != m_noteText)
        setPlainDescription(*control, m_noteText);
    const QString shown = displayText();
    if (m_restText && m_restText->text() != shown)
        m_restText->setText(shown);
    if (m_restBody && m_restBody->toPlainText() != shown)
        m_restBody->setPlainText(shown);
    m_pencil->setVisible(!m_inputs.isReadOnly);
    if (m_priority)
        m_priority->setText(shown + QStringLiteral("  \u25BE"));
    if (m_line && m_line->text() != m_text)
        m_line->setText(m_text);
    if (m_lines && m_lines->toPlainText() != m_text)
        m_lines->setPlainText(m_text);
    if (m_body) {
        if (m_body->toPlainText() != m_text)
            m_body->setPlainText(m_text);
        m_body->setEnabled(!m_multilineCommitInFlight);
        m_done->setEnabled(!m_multilineCommitInFlight);
    }
    QWidget* page = m_isEditing ? (m_bodyBox ? m_bodyBox : editingControl()) : m_rest;
    // Leaving the editor must not read as the user leaving the field. A keyboard still in the
    // row, or let go by Return, comes back to the pencil, so the row can be edited again without
    // the pointer; one already gone elsewhere (Tab) stays there.
    const bool leaving = m_stack->currentWidget() != page && !m_isEditing;
    const QWidget* focused = QApplication::focusWidget();
    const bool keyboardHere = leaving && (focused == this || isAncestorOf(focused) || (!focused && isActiveWindow()));
    m_stack->setCurrentWidget(page);
    if (keyboardHere && m_pencil->isVisibleTo(this)) {
        // On a later turn: this may run while Qt is still taking the focus from the line.
        QTimer::singleShot(0, m_pencil, [pencil = QPointer<QToolButton>(m_pencil), self = QPointer<VoiceCommandFieldEditor>(this)] {
            const QWidget* now = QApplication::focusWidget();
            if (pencil && self && !self->m_isEditing && pencil->isVisible() && (!now || now == self || self->isAncestorOf(now)))
                pencil->setFocus(Qt::OtherFocusReason);
        });
    } else if (leaving && editingControl() && editingControl()->hasFocus())
        editingControl()->clearFocus();
    m_syncing = false;
    applyStyle();
}

void VoiceCommandFieldEditor::applyStyle()
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    // Each only when it changed: a style sheet set again polishes the whole row again, and the
    // card sets its rows on every change of the store.
    const auto restyle = [](QWidget* widget, const QString& style) {
        if (widget && widget->styleSheet() != style)
            widget->setStyleSheet(style);
    };
    if (m_label->palette().color(QPalette::WindowText) != colours.textSecondary) {
        QPalette secondary = m_label->palette();
        secondary.setColor(QPalette::WindowText, colours.textSecondary);
        m_label->setPalette(secondary);
        m_note->setPalette(secondary);
    }
    // The value's box: the default fill, outlined in the brand colour while active.
    const auto box = [&](const char* type, bool active) {
        return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 4px; }")
            .arg(QLatin1String(type), tokens.fillDefault.name(QColor::HexArgb), colours.textPrimary.name(QColor::HexArgb),
                (active ? colours.brand : tokens.borderStrong).name(QColor::HexArgb));
    };
    const QString plainParts = QStringLiteral(" QLabel, QPlainTextEdit { border: none; background: transparent; color: %1; }"
                                              " QToolButton { border: none; color: %2; }")
                                   .arg(colours.textPrimary.name(QColor::HexArgb), colours.textSecondary.name(QColor::HexArgb));
    restyle(m_rest, box("QWidget#voiceCommandFieldEditor\\.value", false) + plainParts);
    if (m_priority)
        restyle(m_priority, box("QToolButton", true) + QStringLiteral(" QToolButton { padding: 0 10px; text-align: left; }"));
    if (m_line)
        restyle(m_line, box("QLineEdit", m_line->hasFocus()));
    if (m_lines)
        restyle(m_lines, box("QPlainTextEdit", m_lines->hasFocus()) + QStringLiteral(" QPlainTextEdit { padding: 0 6px; }"));
    if (m_bodyBox)
        restyle(m_bodyBox, box("QWidget#voiceCommandFieldEditor\\.bodyBox", m_body->hasFocus()) + plainParts
                + QStringLiteral(" QPlainTextEdit { padding: 10px 6px; }"));
}

} // namespace venkal

#include "moc_voice_command_field_editor.cpp"
