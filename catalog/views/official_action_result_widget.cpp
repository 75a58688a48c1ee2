#include "catalog/views/official_action_result_widget.h"

#include "catalog/views/see_through_scroll_area.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>

namespace venkal {

namespace {

// A result text: plain, selectable, as tall as it wraps at its width.
class OfficialResultText final : public VenkalSelectableTextWidget {
public:
    OfficialResultText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
        : VenkalSelectableTextWidget(VenkalSelectableTextValue { text, std::nullopt, {}, {}, {} }, parent)
        , m_text(text)
        , m_font(font)
    {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(colour);
        QTextCursor all(textView()->document());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(format);
        textView()->setAccessibleName(text);
        // As tall as the text wraps at the width the column gives (height for width), the text
        // view filling it. The selectable text's own layout goes: the column would ask it, not
        // this measure, for the height, and it has none to give (the rows were drawn 0 high).
        delete layout();
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(OfficialActionResultLayout::textHeight(m_text, m_font, width)));
    }
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        VenkalSelectableTextWidget::resizeEvent(event);
        textView()->setGeometry(rect());
    }

private:
    QString m_text;
    QFont m_font;
};

class OfficialResultDivider final : public QWidget {
public:
    OfficialResultDivider(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour)
    {
        setFixedHeight(OfficialActionResultLayout::dividerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor line = m_colour;
        line.setAlphaF(0.2);
        painter.fillRect(rect(), line);
    }

private:
    QColor m_colour;
};

TrackedTextLabel* resultCaption(const QString& text, const QColor& colour, int maxLines, QWidget* parent)
{
    auto label = new TrackedTextLabel(parent);
    TrackedTextStyle style;
    style.font = OfficialActionResultLayout::captionFont();
    style.maxLines = maxLines;
    label->setTextStyle(style);
    label->setText(text);
    label->setColour(colour);
    return label;
}

} // namespace

OfficialActionResultWidget::OfficialActionResultWidget(OfficialStructuredResult result, InterfaceLanguage language,
    OfficialActionResultModel::CopyHandler onCopy, Colours colours, QWidget* parent)
    : QWidget(parent)
    , m_model(new OfficialActionResultModel(std::move(result), language, std::move(onCopy), this))
{
    using Layout = OfficialActionResultLayout::Row;
    setObjectName(QStringLiteral("official-action-result"));
    auto body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(OfficialActionResultLayout::bodySpacing);

    auto scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("official-result-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("official-result-content"));
    content->setAutoFillBackground(false);
    auto rows = new QVBoxLayout(content);
    const int padding = OfficialActionResultLayout::padding;
    rows->setContentsMargins(padding, padding, padding, padding);
    rows->setSpacing(OfficialActionResultLayout::rowSpacing);
    for (const Layout& row : m_model->rows()) {
        switch (row.kind) {
        case Layout::Kind::labelled: {
            auto block = new QVBoxLayout;
            block->setSpacing(OfficialActionResultLayout::labelSpacing);
            block->addWidget(resultCaption(row.label, colours.secondary, 0, content));
            auto text = new OfficialResultText(row.text, OfficialActionResultLayout::textFont(row.strong), colours.primary, content);
            text->setObjectName(row.name);
            block->addWidget(text);
            rows->addLayout(block);
            break;
        }
        case Layout::Kind::text: {
            auto text = new OfficialResultText(row.text, OfficialActionResultLayout::textFont(false), colours.primary, content);
            text->setObjectName(row.name);
            rows->addWidget(text);
            break;
        }
        case Layout::Kind::divider: {
            auto divider = new OfficialResultDivider(colours.primary, content);
            divider->setObjectName(row.name);
            rows->addWidget(divider);
            break;
        }
        case Layout::Kind::caption: {
            TrackedTextLabel* caption = resultCaption(row.text, colours.secondary, 0, content);
            caption->setObjectName(row.name);
            rows->addWidget(caption);
            break;
        }
        }
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    makeScrollAreaSeeThrough(scroll);
    body->addWidget(scroll, 1);

    auto footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("official-result-footer"));
    footer->setFixedHeight(OfficialActionResultLayout::footerHeight);
    auto footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(8);
    m_receipt = resultCaption(QString(), colours.secondary, 2, footer);
    m_receipt->setObjectName(QStringLiteral("official.copy.receipt"));
    footerRow->addWidget(m_receipt, 1);
    footerRow->addSpacing(8);
    VenkalButtonModel button;
    button.systemImage = QStringLiteral("doc.on.doc");
    button.kind = VenkalButtonKind::gray;
    button.size = VenkalButtonSize::small;
    button.width = OfficialActionResultLayout::footerHeight;
    m_copy = new VenkalButtonWidget(button, footer);
    m_copy->setObjectName(QStringLiteral("official.result.copy"));
    m_copy->setAccessibleName(m_model->copyTitle());
    setPlainToolTip(*m_copy, m_model->copyTitle());
    m_copy->setFixedSize(OfficialActionResultLayout::footerHeight, OfficialActionResultLayout::footerHeight);
    connect(m_copy, &QAbstractButton::clicked, m_model, &OfficialActionResultModel::copy);
    // At the footer's end, with or without the receipt beside it.
    footerRow->addWidget(m_copy, 0, Qt::AlignRight);
    body->addWidget(footer);
    connect(m_model, &OfficialActionResultModel::changed, this, &OfficialActionResultWidget::refresh);
    refresh();
}

void OfficialActionResultWidget::refresh()
{
    const std::optional<QString> receipt = m_model->receipt();
    m_receipt->setText(receipt.value_or(QString()));
    m_receipt->setAccessibleName(receipt.value_or(QString()));
    m_receipt->setVisible(receipt.has_value());
    m_copy->setEnabled(m_model->isCopyEnabled());
}

} // namespace venkal

#include "moc_official_action_result_widget.cpp"
