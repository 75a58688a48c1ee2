#include "home/history/history_word_correction_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/text/plain_label.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace venkal {

HistoryWordCorrectionSheetWidget::HistoryWordCorrectionSheetWidget(
    std::unique_ptr<HistoryWordCorrectionSheetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    using Model = HistoryWordCorrectionSheetModel;
    setObjectName(QStringLiteral("HistoryWordCorrectionSheet"));
    setFixedWidth(Model::width);
    HistoryWordCorrectionSheetModel* shown = m_model.get();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Model::padding, Model::padding, Model::padding, Model::padding);
    column->setSpacing(Model::spacing);
    column->setSizeConstraint(QLayout::SetMinimumSize);

    column->addWidget(dictionary_view::text(
        this, QStringLiteral("title"), shown->title(), VenkalTextStyle::bodyStrong, &TarvoPaletteValues::textPrimary));

    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("outputScroll"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* output = new PlainLabel(scroll);
    output->setObjectName(QStringLiteral("output"));
    // The output is the user's text: shown as it stands, never as markup.
    output->setText(shown->outputText());
    output->setWordWrap(true);
    output->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    output->setFont(VenkalTypography::font(VenkalTextStyle::body));
    QPalette colours = output->palette();
    colours.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
    output->setPalette(colours);
    scroll->setWidget(output);
    scroll->setWidgetResizable(true);
    const int contentWidth = Model::width - 2 * Model::padding;
    scroll->setMaximumHeight(std::min(Model::outputMaximumHeight, output->heightForWidth(contentWidth) + 2));
    column->addWidget(scroll);

    QLineEdit* observed = dictionary_view::lineField(this, QStringLiteral("observed"), shown->observed(),
        [this](const QString& typed) {
            m_model->setObserved(typed);
            refresh();
        },
        shown->observedLabel());
    observed->setAccessibleName(shown->observedLabel());
    column->addWidget(observed);
    QLineEdit* preferred = dictionary_view::lineField(this, QStringLiteral("preferred"), shown->preferred(),
        [this](const QString& typed) {
            m_model->setPreferred(typed);
            refresh();
        },
        shown->preferredLabel());
    preferred->setAccessibleName(shown->preferredLabel());
    column->addWidget(preferred);
    for (QLineEdit* field : { observed, preferred })
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });

    m_hint = dictionary_view::text(
        this, QStringLiteral("hint"), QString(), VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary);
    column->addWidget(m_hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dictionary_view::button(
        this, QStringLiteral("cancel"), shown->cancelTitle(), VenkalButtonKind::outline, [shown] { shown->cancel(); }));
    m_save = dictionary_view::button(
        this, QStringLiteral("save"), shown->saveTitle(), VenkalButtonKind::filled, [this] { save(); });
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // The sheet is as tall as its content; any extra height stays below it.
    column->addStretch(1);
    refresh();
}

HistoryWordCorrectionSheetWidget::~HistoryWordCorrectionSheetWidget() = default;

void HistoryWordCorrectionSheetWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_model->cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryWordCorrectionSheetWidget::save()
{
    if (!m_model->canSave())
        return;
    m_model->save();
    refresh();
}

void HistoryWordCorrectionSheetWidget::refresh()
{
    const std::optional<QString> hint = m_model->hint();
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
    m_save->setEnabled(m_model->canSave());
}

} // namespace venkal

#include "moc_history_word_correction_sheet_widget.cpp"
