#include "content-action-flows/settings/content_action_creator_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "content-action-flows/settings/content_action_settings_label.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>

namespace venkal {

namespace {

TrackedTextLabel* creatorLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
    QColor TarvoPaletteValues::*colour, int maxLines = 0)
{
    return contentActionSettingsLabel(parent, name, text, font, colour, maxLines);
}

QFont creatorStyleFont(VenkalTextStyle style)
{
    return VenkalTypography::font(style);
}

QFont creatorFigtree(qreal size)
{
    return VenkalControlLook::figtree(VenkalControlLook::Weight::medium, size);
}

// A field label: upper case, in the chip style.
TrackedTextLabel* creatorFieldLabel(QWidget* parent, const QString& name, const QString& text)
{
    return creatorLabel(parent, name, text.toUpper(), creatorStyleFont(VenkalTextStyle::chip), &TarvoPaletteValues::textSecondary, 1);
}

VenkalButtonWidget* creatorButton(QWidget* parent, const QString& name, const QString& title, VenkalButtonKind kind)
{
    VenkalButtonModel model;
    model.title = title;
    model.kind = kind;
    model.size = VenkalButtonSize::small;
    auto* button = new VenkalButtonWidget(model, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    return button;
}

// One segment of the result switch: the chosen one takes the kit's accent pair, as every brand fill
// with words on it does (white on the bare brand blue falls under the floor in the creative look).
class ContentActionResultSegment final : public QAbstractButton {
public:
    ContentActionResultSegment(const QString& title, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(28);
    }
    QSize sizeHint() const override
    {
        return { qRound(QFontMetricsF(creatorStyleFont(VenkalTextStyle::meta)).horizontalAdvance(text())) + 24, 28 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& values = TarvoPalette::shared().current();
        if (isChecked())
            painter.fillPath(continuousRoundedRect(QRectF(rect()), 4), VenkalControlLook::accentFill());
        painter.setFont(creatorStyleFont(VenkalTextStyle::meta));
        painter.setPen(isChecked() ? VenkalControlLook::accentWords() : values.textSecondary);
        painted_text::draw(painter, rect(), Qt::AlignCenter, text());
    }
};

} // namespace

ContentActionResultSwitch::ContentActionResultSwitch(ContentActionCreatorModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("result-switch"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(model.resultLabel());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_text = new ContentActionResultSegment(model.resultTitle(ContentActionOutputMode::text), this);
    m_text->setObjectName(QStringLiteral("result-text"));
    m_create = new ContentActionResultSegment(model.resultTitle(ContentActionOutputMode::create), this);
    m_create->setObjectName(QStringLiteral("result-create"));
    row->addWidget(m_text);
    row->addWidget(m_create);
    // Both a click and a screen reader's toggle arrive as a change of the segment's check, so
    // one road serves them: a checked segment chooses its mode, and the checks are then read
    // back from the model, which keeps exactly one chosen (a toggle of the chosen one cannot
    // leave none).
    for (const ContentActionOutputMode mode : { ContentActionOutputMode::text, ContentActionOutputMode::create }) {
        connect(segment(mode), &QAbstractButton::toggled, this, [this, mode](bool checked) {
            if (checked)
                m_model.setOutputMode(mode);
            sync();
        });
    }
    sync();
}

QAbstractButton* ContentActionResultSwitch::segment(ContentActionOutputMode mode) const
{
    return mode == ContentActionOutputMode::text ? m_text : m_create;
}

void ContentActionResultSwitch::sync()
{
    const QSignalBlocker textBlocker(m_text);
    const QSignalBlocker createBlocker(m_create);
    m_text->setChecked(m_model.outputMode() == ContentActionOutputMode::text);
    m_create->setChecked(m_model.outputMode() == ContentActionOutputMode::create);
    setPlainDescription(*this, m_model.resultTitle(m_model.outputMode()));
}

void ContentActionResultSwitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left) {
        m_model.moveResultSelection(Qt::LeftArrow);
        return;
    }
    if (event->key() == Qt::Key_Right) {
        m_model.moveResultSelection(Qt::RightArrow);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ContentActionResultSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 4), VenkalControlLook::neutralFill());
    if (hasFocus()) {
        painter.setPen(QPen(VenkalControlLook::focusRing(), 1.5));
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4));
    }
}

ContentActionCreatorSheetWidget::ContentActionCreatorSheetWidget(std::unique_ptr<ContentActionCreatorModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("content-action-creator"));
    setFixedWidth(ContentActionCreatorModel::width);
    ContentActionCreatorModel* shown = m_model.get();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 16, 20, 8);
    m_header = creatorLabel(header, QStringLiteral("sheet-title"), shown->sheetTitle(),
        creatorStyleFont(VenkalTextStyle::agentTitle), &TarvoPaletteValues::textPrimary, 1);
    headerLayout->addWidget(m_header);
    column->addWidget(header);

    auto* form = new QWidget(this);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 8, 20, 16);
    formLayout->setSpacing(ContentActionCreatorModel::formRowSpacing);
    formLayout->addWidget(creatorFieldLabel(form, QStringLiteral("title-label"), shown->nameLabel()));
    auto* title = new VenkalTextFieldWidget(form);
    title->setObjectName(QStringLiteral("title"));
    title->setPlaceholderText(shown->nameLabel());
    title->setAccessibleName(shown->nameLabel());
    title->setFont(creatorStyleFont(VenkalTextStyle::body));
    title->setText(shown->title());
    connect(title, &QLineEdit::textEdited, shown, &ContentActionCreatorModel::setTitle);
    m_title = title;
    formLayout->addWidget(title);
    auto* result = new QWidget(form);
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(8);
    resultLayout->addWidget(creatorFieldLabel(result, QStringLiteral("result-label"), shown->resultLabel()));
    m_switch = new ContentActionResultSwitch(*shown, result);
    resultLayout->addWidget(m_switch, 0, Qt::AlignLeft);
    formLayout->addWidget(result);
    m_modeRow = new QWidget(form);
    new QVBoxLayout(m_modeRow);
    m_modeRow->layout()->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(m_modeRow);
    column->addWidget(form);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("footer"));
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(20, 12, 20, 12);
    footer->setSpacing(8);
    m_failure = creatorLabel(m_footer, QStringLiteral("save-failure"), QString(), creatorFigtree(11), &TarvoPaletteValues::textSecondary);
    TrackedTextStyle failureStyle = m_failure->textStyle();
    failureStyle.alignment = Qt::AlignRight | Qt::AlignVCenter;
    m_failure->setTextStyle(failureStyle);
    footer->addWidget(m_failure, 1);
    m_cancel = creatorButton(m_footer, QStringLiteral("cancel"), shown->cancelTitle(), VenkalButtonKind::outline);
    m_save = creatorButton(m_footer, QStringLiteral("save"), shown->saveTitle(), VenkalButtonKind::filled);
    footer->addWidget(m_cancel);
    footer->addWidget(m_save);
    connect(m_cancel, &QAbstractButton::clicked, shown, &ContentActionCreatorModel::cancel);
    connect(m_save, &QAbstractButton::clicked, shown, &ContentActionCreatorModel::save);
    column->addWidget(m_footer);

    connect(shown, &ContentActionCreatorModel::changed, this, &ContentActionCreatorSheetWidget::sync);
    VenkalControlLook::onAppearanceChange(this, [this] { update(); });
    sync();
}

ContentActionCreatorSheetWidget::~ContentActionCreatorSheetWidget() = default;

void ContentActionCreatorSheetWidget::rebuildModeRow()
{
    ContentActionCreatorModel* shown = m_model.get();
    const QList<VoiceWorkflowConnectorKind> destinations = shown->connectedNoteDestinations();
    if (m_builtMode == shown->outputMode() && (shown->outputMode() == ContentActionOutputMode::text || m_builtDestinations == destinations))
        return;
    m_builtMode = shown->outputMode();
    m_builtDestinations = destinations;
    auto* layout = static_cast<QVBoxLayout*>(m_modeRow->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_destination = nullptr;
    m_instruction = nullptr;
    m_counter = nullptr;
    auto* group = new QWidget(m_modeRow);
    auto* stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    if (shown->outputMode() == ContentActionOutputMode::text) {
        stack->setSpacing(6);
        stack->addWidget(creatorFieldLabel(group, QStringLiteral("instruction-label"), shown->instructionLabel()));
        m_instruction = new QPlainTextEdit(group);
        m_instruction->setObjectName(QStringLiteral("instruction"));
        m_instruction->setAccessibleName(shown->instructionLabel());
        m_instruction->setFont(creatorStyleFont(VenkalTextStyle::body));
        m_instruction->setFixedHeight(ContentActionCreatorModel::instructionEditorHeight);
        m_instruction->setTabChangesFocus(true);
        applyVenkalEditableText(m_instruction);
        m_instruction->setPlainText(shown->instruction());
        connect(m_instruction, &QPlainTextEdit::textChanged, shown, [this] {
            if (m_instruction)
                m_model->setInstruction(m_instruction->toPlainText());
        });
        stack->addWidget(m_instruction);
        // Qt 6.4 cannot ask a font for its tabular digits: the counter shows the style's own.
        m_counter = creatorLabel(group, QStringLiteral("instruction-counter"), shown->instructionCounter(),
            creatorStyleFont(VenkalTextStyle::meta),
            &TarvoPaletteValues::textSecondary, 1);
        stack->addWidget(m_counter);
    } else if (!destinations.isEmpty()) {
        stack->setSpacing(8);
        stack->addWidget(creatorFieldLabel(group, QStringLiteral("destination-label"), shown->destinationLabel()));
        // The kit's pull-down: the platform's is drawn white in the dark and creative looks.
        m_destination = new VenkalMenuChromeWidget(VenkalButtonSize::medium, group);
        m_destination->setObjectName(QStringLiteral("destination"));
        m_destination->setAccessibleName(shown->destinationLabel());
        m_destination->setLabelStyle(creatorStyleFont(VenkalTextStyle::body), &VenkalControlLook::textPrimary);
        m_destination->setRows([this, destinations] {
            QList<MenuRowEntry> rows;
            for (const VoiceWorkflowConnectorKind kind : destinations) {
                rows.append({ m_model->destinationTitle(kind), kind == m_model->connectorKind(),
                    [model = QPointer<ContentActionCreatorModel>(m_model.get()), kind] {
                        if (model)
                            model->setConnectorKind(kind);
                    } });
            }
            return rows;
        });
        stack->addWidget(m_destination);
        auto* note = creatorLabel(group, QStringLiteral("destination-note"), shown->destinationNote(), creatorFigtree(11),
            &TarvoPaletteValues::textSecondary);
        // The sheet's width is fixed: the wrapped note keeps the height it needs there.
        note->setMinimumHeight(note->heightForWidth(ContentActionCreatorModel::width - 40));
        stack->addWidget(note);
    } else {
        group->setObjectName(QStringLiteral("missing-destination"));
        stack->setSpacing(6);
        stack->addWidget(creatorLabel(group, QStringLiteral("missing-destination-title"), shown->missingDestinationTitle(),
            creatorStyleFont(VenkalTextStyle::bodyStrong), &TarvoPaletteValues::textPrimary));
        auto* detail = creatorLabel(group, QStringLiteral("missing-destination-detail"), shown->missingDestinationDetail(),
            creatorFigtree(11), &TarvoPaletteValues::textSecondary);
        detail->setMinimumHeight(detail->heightForWidth(ContentActionCreatorModel::width - 40));
        stack->addWidget(detail);
    }
    layout->addWidget(group);
}

void ContentActionCreatorSheetWidget::sync()
{
    ContentActionCreatorModel* shown = m_model.get();
    rebuildModeRow();
    m_switch->sync();
    if (m_title->text() != shown->title())
        m_title->setText(shown->title());
    if (m_destination) {
        // A destination that is not offered shows no choice, as none of the offered ones is it.
        const bool offered = m_builtDestinations.contains(shown->connectorKind());
        const QString chosen = offered ? shown->destinationTitle(shown->connectorKind()) : QString();
        if (m_destination->text() != chosen) {
            m_destination->setText(chosen);
            m_destination->updateGeometry();
        }
    }
    if (m_counter) {
        m_counter->setText(shown->instructionCounter());
        const bool exceeds = shown->instructionExceedsLimit();
        m_counter->setColourSource([exceeds] {
            const TarvoPaletteValues& values = TarvoPalette::shared().current();
            return exceeds ? values.danger : values.textSecondary;
        });
    }
    m_failure->setText(shown->saveFailureMessage().value_or(QString()));
    m_failure->setVisible(shown->saveFailureMessage().has_value());
    m_cancel->setEnabled(shown->canCancel());
    m_save->setEnabled(shown->canSave() && !shown->isSaving());
}

void ContentActionCreatorSheetWidget::paintEvent(QPaintEvent*)
{
    // The rule along the footer's top edge.
    QPainter painter(this);
    painter.fillRect(QRect(0, m_footer->y(), width(), 1), VenkalControlLook::outline());
}

} // namespace venkal

#include "moc_content_action_creator_sheet_widget.cpp"
