#include "onboarding/practice/expression_onboarding_text_editor_widget.h"

#include "app/design/venkal_typography.h"
#include "insertion/writer/internal_editor_insertion_manager.h"

#include <QPointer>
#include <QTextDocument>
#include <QTextFrame>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace venkal {

ExpressionOnboardingTextEditorWidget::ExpressionOnboardingTextEditorWidget(std::function<void(const QString&)> textEdited, QWidget* parent)
    : QWidget(parent)
    , m_textEdited(std::move(textEdited))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new VenkalTrackedTextEdit(this);
    m_edit->setObjectName(QStringLiteral("expression-onboarding-output-editor"));
    m_edit->setAcceptRichText(false);
    // A result field, not a document: Tab and Shift+Tab go on to the page's other controls.
    m_edit->setTabChangesFocus(true);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_edit->document()->setDocumentMargin(0);
    m_edit->setFont(VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(QFont::Medium), ExpressionOnboardingTextEditorModel::fontPixelSize));
    layout->addWidget(m_edit);
    connect(m_edit, &QTextEdit::textChanged, this, [this] {
        if (m_writing)
            return;
        if (m_textEdited)
            m_textEdited(m_edit->toPlainText());
        activate();
    });
    connect(m_edit, &QTextEdit::selectionChanged, this, [this] {
        if (m_inputs.isEditable)
            activate();
    });
}

void ExpressionOnboardingTextEditorWidget::setFieldName(const QString& name)
{
    m_edit->setAccessibleName(name);
}

void ExpressionOnboardingTextEditorWidget::activate()
{
    if (m_inputs.isEditable)
        InternalEditorInsertionManager::shared().activate(m_edit);
}

void ExpressionOnboardingTextEditorWidget::update(const QString& text, const ExpressionOnboardingTextEditorModel::Inputs& inputs)
{
    m_inputs = inputs;
    if (m_edit->toPlainText() != text) {
        // The host's text written in: no change reported back.
        m_writing = true;
        m_edit->setPlainText(text);
        m_writing = false;
    }
    m_edit->setReadOnly(!inputs.isEditable);
    m_edit->setTextInteractionFlags(inputs.isEditable ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    QPalette palette = m_edit->palette();
    const QColor colour = ExpressionOnboardingTextEditorModel::textColour(inputs.usesLightPalette);
    palette.setColor(QPalette::Text, colour);
    m_edit->setPalette(palette);
    m_edit->setTextColor(colour);
    // The inset above and below the text, none at the sides.
    QTextFrame* root = m_edit->document()->rootFrame();
    QTextFrameFormat frame = root->frameFormat();
    if (frame.topMargin() != inputs.insetHeight || frame.bottomMargin() != inputs.insetHeight) {
        frame.setTopMargin(inputs.insetHeight);
        frame.setBottomMargin(inputs.insetHeight);
        frame.setLeftMargin(0);
        frame.setRightMargin(0);
        root->setFrameFormat(frame);
    }
    if (!inputs.isEditable)
        return;
    InternalEditorInsertionManager::shared().registerEditor(m_edit);
    if (inputs.isPreferredInsertionTarget)
        InternalEditorInsertionManager::shared().activate(m_edit);
    if (const std::optional<QUuid> token = m_model.focusSequenceFor(inputs))
        attemptFocus(*token, ExpressionOnboardingTextEditorModel::attemptsAfterTheFirst);
}

void ExpressionOnboardingTextEditorWidget::attemptFocus(const QUuid& token, int remaining)
{
    const QPointer<ExpressionOnboardingTextEditorWidget> self(this);
    auto attempt = [self, token, remaining] {
        if (!self || !self->m_model.isCurrent(token))
            return;
        if (self->m_edit->isVisible() && self->m_edit->window()->isVisible()) {
            self->m_edit->setFocus(Qt::OtherFocusReason);
            InternalEditorInsertionManager::shared().activate(self->m_edit);
            self->m_model.succeeded();
            return;
        }
        if (remaining >= 1)
            self->attemptFocus(token, remaining - 1);
    };
    if (m_schedule)
        m_schedule(ExpressionOnboardingTextEditorModel::attemptInterval, std::move(attempt));
    else
        QTimer::singleShot(int(ExpressionOnboardingTextEditorModel::attemptInterval * 1000), this, std::move(attempt));
}

} // namespace venkal

#include "moc_expression_onboarding_text_editor_widget.cpp"
