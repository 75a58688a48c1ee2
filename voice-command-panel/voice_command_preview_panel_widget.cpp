#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include "app/shell/tarvo_palette.h"
#include "voice-command-panel/editors/voice_command_outcome_editors.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace venkal {

namespace {

using Model = VoiceCommandPreviewPanelModel;
using Copy = VoiceCommandPreviewCopy;

QLabel* plainLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const QString& objectName, QWidget* parent)
{
    auto* pushButton = new QPushButton(parent);
    pushButton->setObjectName(objectName);
    pushButton->setFocusPolicy(Qt::StrongFocus);
    pushButton->setAutoDefault(false);
    return pushButton;
}

// Sets a text only when it differs: an unchanged label is neither laid out nor repainted again.
void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setText(QPushButton* pushButton, const QString& text)
{
    if (pushButton->text() != text)
        pushButton->setText(text);
}

void showIf(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

} // namespace

// The widgets of one outcome's row, made once for the outcome and kept while it is listed.
struct VoiceCommandPreviewPanelWidget::RowView {
    QString outcomeID;
    // What the row shows now; none before the first update.
    std::optional<Model::Row> shown;
    std::optional<Model::Phase> shownPhase;
    Model::Row next;

    QWidget* line = nullptr;
    QLabel* title = nullptr;
    QLabel* kind = nullptr;
    QLabel* destination = nullptr;
    QLabel* state = nullptr;
    QPushButton* recover = nullptr;
    QPushButton* preference = nullptr;
    QPushButton* toggle = nullptr;
    QPushButton* resultAction = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* correct = nullptr;

    // The outcome's editors (its fields, its day, its app and place), opened by Edit, and the
    // request correction, by Edit request: both made on first opening.
    VoiceCommandOutcomeEditors* editors = nullptr;
    bool editorsOpen = false;
    QWidget* correction = nullptr;
    QLineEdit* correctionInput = nullptr;
    QPushButton* updatePreview = nullptr;
    bool correctionOpen = false;
};

VoiceCommandPreviewPanelWidget::VoiceCommandPreviewPanelWidget(VoiceCommandPreviewPanelModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("voiceCommandPreview"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);

    auto* counts = new QHBoxLayout;
    m_ready = plainLabel(QStringLiteral("voiceCommandPreview.readyCount"), this);
    m_attention = plainLabel(QStringLiteral("voiceCommandPreview.attentionCount"), this);
    counts->addWidget(m_ready);
    counts->addStretch(1);
    counts->addWidget(m_attention);
    layout->addLayout(counts);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    layout->addLayout(m_rows);

    m_status = plainLabel(QStringLiteral("voiceCommandPreview.status"), this);
    layout->addWidget(m_status);

    auto* actions = new QHBoxLayout;
    m_retrySave = button(QStringLiteral("voiceCommandPreview.retrySave"), this);
    m_cancel = button(QStringLiteral("voiceCommandPreview.cancel"), this);
    m_confirm = button(QStringLiteral("voiceCommandPreview.confirm"), this);
    actions->addWidget(m_retrySave);
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    layout->addLayout(actions);

    connect(m_retrySave, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->retrySave();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->cancel();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->confirm();
    });
    if (m_model)
        connect(m_model, &VoiceCommandPreviewPanelModel::changed, this, &VoiceCommandPreviewPanelWidget::refresh);
    // The colours are read as the panel paints; only the text colour is set here.
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &VoiceCommandPreviewPanelWidget::refresh);
    refresh();
}

VoiceCommandPreviewPanelWidget::~VoiceCommandPreviewPanelWidget() = default;

int VoiceCommandPreviewPanelWidget::contentHeight() const
{
    return layout()->heightForWidth(panelWidth) > 0 ? layout()->heightForWidth(panelWidth) : layout()->sizeHint().height();
}

VoiceCommandPreviewPanelWidget::RowView& VoiceCommandPreviewPanelWidget::rowView(const QString& outcomeID)
{
    auto view = std::make_unique<RowView>();
    view->outcomeID = outcomeID;
    // Every action names its outcome, and finds its row again when pressed.
    const QString id = outcomeID;
    const auto find = [this, id]() -> RowView* {
        for (const std::unique_ptr<RowView>& each : m_rowViews) {
            if (each && each->outcomeID == id)
                return each.get();
        }
        return nullptr;
    };

    view->line = new QWidget(this);
    view->line->setObjectName(QStringLiteral("voiceCommandPreview.outcome.") + outcomeID);
    auto* lineLayout = new QVBoxLayout(view->line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(4);
    auto* rowLayout = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    view->title = plainLabel(QStringLiteral("voiceCommandPreview.outcomeTitle"), view->line);
    auto* details = new QHBoxLayout;
    view->kind = plainLabel(QStringLiteral("voiceCommandPreview.outcomeKind"), view->line);
    view->destination = plainLabel(QStringLiteral("voiceCommandPreview.outcomeDestination"), view->line);
    details->addWidget(view->kind);
    details->addWidget(view->destination);
    details->addStretch(1);
    texts->addWidget(view->title);
    texts->addLayout(details);
    rowLayout->addLayout(texts, 1);
    view->state = plainLabel(QStringLiteral("voiceCommandPreview.outcomeState"), view->line);
    view->state->setWordWrap(false);
    rowLayout->addWidget(view->state);
    view->edit = button(QStringLiteral("voiceCommandPreview.outcomeEdit"), view->line);
    view->correct = button(QStringLiteral("voiceCommandPreview.outcomeEditRequest"), view->line);
    view->recover = button(QStringLiteral("voiceCommandPreview.outcomeRecovery"), view->line);
    view->preference = button(QStringLiteral("voiceCommandPreview.outcomePreference"), view->line);
    view->toggle = button(QStringLiteral("voiceCommandPreview.outcomeToggle"), view->line);
    view->resultAction = button(QStringLiteral("voiceCommandPreview.outcomeResultAction"), view->line);
    for (QPushButton* action : { view->recover, view->preference, view->toggle, view->resultAction })
        rowLayout->addWidget(action);
    lineLayout->addLayout(rowLayout);
    // The word actions on a line of their own under the texts: the row's own line keeps its
    // room for the state and the actions on the outcome, in the longest languages too.
    auto* wordActions = new QHBoxLayout;
    wordActions->addWidget(view->edit);
    wordActions->addWidget(view->correct);
    wordActions->addStretch(1);
    lineLayout->addLayout(wordActions);

    connect(view->recover, &QPushButton::clicked, this, [this, id] {
        if (m_model)
            m_model->recover(id);
    });
    connect(view->preference, &QPushButton::clicked, this, [this, id] {
        if (m_model)
            m_model->togglePreference(id);
    });
    connect(view->toggle, &QPushButton::clicked, this, [this, id] {
        if (m_model)
            m_model->toggleOutcome(id);
    });
    connect(view->resultAction, &QPushButton::clicked, this, [this, find] {
        RowView* row = find();
        if (!m_model || !row || !row->shown || !row->shown->resultAction)
            return;
        if (*row->shown->resultAction == Copy::Key::verifyInApp)
            m_model->checkOutcome(row->outcomeID);
        else
            m_model->retryOutcome(row->outcomeID);
    });
    connect(view->edit, &QPushButton::clicked, this, [this, find] {
        if (RowView* row = find())
            openEditors(*row, !row->editorsOpen);
    });
    connect(view->correct, &QPushButton::clicked, this, [this, find] {
        if (RowView* row = find())
            openCorrection(*row, !row->correctionOpen);
    });
    m_rowViews.push_back(std::move(view));
    return *m_rowViews.back();
}

void VoiceCommandPreviewPanelWidget::makeEditorBoxes(RowView& view)
{
    if (view.editors)
        return;
    // Made when first opened: most rows are never edited, and the panel shows sooner without.
    auto* lineLayout = static_cast<QVBoxLayout*>(view.line->layout());
    view.editors = new VoiceCommandOutcomeEditors(m_model, view.outcomeID, view.line);
    view.editors->hide();
    lineLayout->addWidget(view.editors);

    view.correction = new QWidget(view.line);
    view.correction->setObjectName(QStringLiteral("voiceCommandPreview.requestCorrection"));
    auto* correctionLayout = new QHBoxLayout(view.correction);
    correctionLayout->setContentsMargins(0, 0, 0, 0);
    view.correctionInput = new QLineEdit(view.correction);
    view.correctionInput->setObjectName(QStringLiteral("voiceCommandPreview.correctionInput"));
    view.updatePreview = button(QStringLiteral("voiceCommandPreview.updatePreview"), view.correction);
    view.updatePreview->setText(m_model ? m_model->updatePreviewTitle() : QString());
    correctionLayout->addWidget(view.correctionInput, 1);
    correctionLayout->addWidget(view.updatePreview);
    view.correction->hide();
    lineLayout->addWidget(view.correction);

    const QString id = view.outcomeID;
    const auto submit = [this, id] {
        for (const std::unique_ptr<RowView>& each : m_rowViews) {
            if (each && each->outcomeID == id)
                submitCorrection(*each);
        }
    };
    connect(view.updatePreview, &QPushButton::clicked, this, submit);
    connect(view.editors, &VoiceCommandOutcomeEditors::closeRequested, this, [this, id] {
        for (const std::unique_ptr<RowView>& each : m_rowViews) {
            if (each && each->outcomeID == id)
                openEditors(*each, false);
        }
    });
    connect(view.correctionInput, &QLineEdit::returnPressed, this, submit);
}

void VoiceCommandPreviewPanelWidget::refresh()
{
    if (!m_model)
        return;
    const int before = contentHeight();
    const QList<Model::Row> rows = m_model->rows();

    // The rows of outcomes still listed keep their widgets, in the model's order; the others go.
    std::vector<std::unique_ptr<RowView>> kept;
    kept.reserve(std::size_t(rows.size()));
    for (const Model::Row& row : rows) {
        auto found = std::find_if(m_rowViews.begin(), m_rowViews.end(),
            [&](const std::unique_ptr<RowView>& view) { return view && view->outcomeID == row.outcomeID; });
        if (found == m_rowViews.end()) {
            rowView(row.outcomeID);
            found = m_rowViews.end() - 1;
        }
        (*found)->next = row;
        kept.push_back(std::move(*found));
    }
    for (std::unique_ptr<RowView>& gone : m_rowViews) {
        if (!gone)
            continue;
        m_rows->removeWidget(gone->line);
        gone->line->hide();
        gone->line->deleteLater();
    }
    m_rowViews = std::move(kept);
    placeRows();
    for (const std::unique_ptr<RowView>& view : m_rowViews)
        applyRow(*view);

    setText(m_ready, m_model->readyText());
    const QString attention = m_model->attentionText();
    setText(m_attention, attention);
    showIf(m_attention, !attention.isEmpty());
    const QString status = m_model->statusText();
    setText(m_status, status);
    showIf(m_status, !status.isEmpty());
    setText(m_retrySave, m_model->retrySaveTitle());
    showIf(m_retrySave, m_model->offersRetrySave());
    const bool preview = m_model->phase() == Model::Phase::preview;
    setText(m_cancel, m_model->cancelTitle());
    showIf(m_cancel, preview);
    setText(m_confirm, m_model->confirmTitle());
    if (m_confirm->isEnabled() != m_model->canConfirm())
        m_confirm->setEnabled(m_model->canConfirm());
    // Rows made later take the focus chain after the buttons; the confirm button keeps it.
    setTabOrder(m_cancel, m_confirm);
    if (QWidget* focused = focusWidget(); !focused || !focused->isVisible() || !focused->isEnabled())
        focusPrimaryAction();
    QPalette text = palette();
    if (text.color(QPalette::WindowText) != TarvoPalette::shared().hudStatusTitle()) {
        text.setColor(QPalette::WindowText, TarvoPalette::shared().hudStatusTitle());
        setPalette(text);
    }
    noteHeight(before);
    update();
}

void VoiceCommandPreviewPanelWidget::placeRows()
{
    for (std::size_t index = 0; index < m_rowViews.size(); ++index) {
        QWidget* line = m_rowViews[index]->line;
        const QLayoutItem* at = m_rows->itemAt(int(index));
        if (at && at->widget() == line)
            continue;
        m_rows->removeWidget(line);
        m_rows->insertWidget(int(index), line);
        // A child added to a panel on screen is shown only by a queued call, after the height
        // is measured without it: the window would keep that height and squeeze the rows.
        line->show();
    }
}

void VoiceCommandPreviewPanelWidget::applyRow(RowView& view)
{
    const Model::Row& row = view.next;
    const Model::Phase phase = m_model->phase();
    const bool preview = phase == Model::Phase::preview;
    if (view.shown != row || view.shownPhase != phase) {
        const InterfaceLanguage language = m_model->language();
        setText(view.title, row.title);
        QFont font = view.title->font();
        font.setBold(true);
        font.setStrikeOut(row.excluded);
        if (view.title->font() != font)
            view.title->setFont(font);
        setText(view.kind, row.kindText);
        setText(view.destination, row.destinationText);
        showIf(view.destination, !row.destinationText.isEmpty());
        setText(view.state, row.stateText);
        showIf(view.state, !row.stateText.isEmpty());

        showIf(view.recover, preview && row.recoveryAction);
        if (row.recoveryAction)
            setText(view.recover, Copy::text(*row.recoveryAction, language));
        showIf(view.preference, preview && row.preferenceAction);
        if (row.preferenceAction)
            setText(view.preference, Copy::text(*row.preferenceAction, language));
        showIf(view.toggle, preview && row.togglable);
        setText(view.toggle, Copy::text(row.excluded ? Copy::Key::restoreItem : Copy::Key::remove, language));
        showIf(view.resultAction, !preview && row.resultAction);
        if (row.resultAction)
            setText(view.resultAction, Copy::text(*row.resultAction, language));
        showIf(view.edit, preview && row.editable);
        setText(view.edit, m_model->editTitle());
        showIf(view.correct, preview && row.correctable);
        setText(view.correct, m_model->editRequestTitle());
        view.shown = row;
        view.shownPhase = phase;
    }
    // An editor stays open only while the row can be edited that way.
    if (view.editorsOpen && !(preview && row.editable))
        openEditors(view, false);
    if (view.correctionOpen && !(preview && row.correctable))
        openCorrection(view, false);
    if (view.editorsOpen)
        applyEditors(view);
}

void VoiceCommandPreviewPanelWidget::applyEditors(RowView& view)
{
    const int before = contentHeight();
    view.editors->refresh();
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::openEditors(RowView& view, bool open)
{
    if (!open && !view.editors)
        return;
    makeEditorBoxes(view);
    const int before = contentHeight();
    view.editorsOpen = open;
    if (open)
        applyEditors(view);
    // Asked before they hide: hiding moves the keyboard on by itself.
    const bool hadFocus = view.editors->isAncestorOf(focusWidget());
    if (!open && hadFocus)
        view.edit->setFocus(Qt::OtherFocusReason);
    view.editors->setVisible(open);
    if (open)
        view.editors->focusFirst();
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::openCorrection(RowView& view, bool open)
{
    if (!open && !view.correction)
        return;
    makeEditorBoxes(view);
    const int before = contentHeight();
    view.correctionOpen = open;
    if (open)
        view.correctionInput->setText(m_model->correctionText(view.outcomeID));
    view.correction->setVisible(open);
    if (open)
        view.correctionInput->setFocus(Qt::OtherFocusReason);
    else if (view.correction->isAncestorOf(focusWidget()) && view.correct->isVisible())
        view.correct->setFocus(Qt::OtherFocusReason);
    else if (view.correction->isAncestorOf(focusWidget()))
        focusPrimaryAction();
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::submitCorrection(RowView& view)
{
    if (!m_model || !view.correctionOpen)
        return;
    const QString text = view.correctionInput->text();
    if (text.trimmed().isEmpty())
        return;
    openCorrection(view, false);
    m_model->correctRequest(view.outcomeID, text);
}

void VoiceCommandPreviewPanelWidget::noteHeight(int before)
{
    if (contentHeight() != before)
        emit contentResized();
}

bool VoiceCommandPreviewPanelWidget::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A part of a row shown or hidden (the result's rows drop their editing buttons) lays the
    // panel out again a posted event later, after the change was measured: the height is told then.
    if (event->type() == QEvent::LayoutRequest && isVisible() && contentHeight() != height())
        emit contentResized();
    return handled;
}

void VoiceCommandPreviewPanelWidget::setConnectionContent(QWidget* content)
{
    if (content == m_connectionContent)
        return;
    const int before = contentHeight();
    // Later: the view may be withdrawing itself from inside one of its own buttons' clicks.
    if (QWidget* old = m_connectionContent.data()) {
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_connectionContent = content;
    if (content) {
        auto* main = static_cast<QVBoxLayout*>(layout());
        // Under the rows, above the status line and the actions.
        main->insertWidget(main->indexOf(m_status), content);
        content->show();
        content->setFocus();
    }
    noteHeight(before);
}

void VoiceCommandPreviewPanelWidget::focusPrimaryAction()
{
    if (m_confirm->isEnabled() && m_confirm->isVisible())
        m_confirm->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

void VoiceCommandPreviewPanelWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_model) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Keys an editor passes on are the editor's: Return has committed it, Escape closes it.
    if (auto* editor = qobject_cast<QLineEdit*>(focusWidget()); editor && isAncestorOf(editor)) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            for (const std::unique_ptr<RowView>& view : m_rowViews) {
                if (view->editors && view->editors->isAncestorOf(editor))
                    openEditors(*view, false);
                else if (view->correction && view->correction->isAncestorOf(editor))
                    openCorrection(*view, false);
            }
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        m_model->confirm();
        return;
    case Qt::Key_Escape:
        event->accept();
        m_model->cancel();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void VoiceCommandPreviewPanelWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    // The colours of the current appearance, read as the panel paints.
    const TarvoPalette& colours = TarvoPalette::shared();
    painter.fillPath(shape, colours.hudBackground());
    painter.setPen(QPen(colours.mode() == TarvoAppearanceMode::light ? colours.hudLightOutline() : colours.outline(), 1));
    painter.drawPath(shape);
}

} // namespace venkal
