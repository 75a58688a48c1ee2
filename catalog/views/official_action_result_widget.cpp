#include "catalog/views/official_action_result_widget.h"

#include "app/design/controls/venkal_button_widget.h"
#include "app/design/venkal_typography.h"
#include "app/localization/interface_language.h"
#include "catalog/official_action_result_layout.h"
#include "catalog/official_parameter_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace venkal {

OfficialActionResultWidget::OfficialActionResultWidget(
    OfficialStructuredResult result, InterfaceLanguage language, QColor foreground, QWidget* parent)
    : QWidget(parent)
    , m_result(std::move(result))
    , m_language(language)
{
    setObjectName(QStringLiteral("official-action-result"));
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(OfficialActionResultLayout::padding, OfficialActionResultLayout::padding,
        OfficialActionResultLayout::padding, OfficialActionResultLayout::padding);
    column->setSpacing(OfficialActionResultLayout::subjectSpacing);
    const auto addText = [&](const QString& text, double weight, const QString& name) {
        auto label = new QLabel(text, this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setFont(VenkalTypography::textViewFont(14, weight));
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, foreground);
        label->setPalette(colours);
        column->addWidget(label);
    };
    const bool email = m_result.kind == OfficialStructuredResult::Kind::email;
    if (email && m_result.subject && !m_result.subject->trimmed().isEmpty())
        addText(*m_result.subject, PlatformFontWeight::semibold, QStringLiteral("official-action-result-subject"));
    addText(email ? m_result.body : m_result.local.output, PlatformFontWeight::medium, QStringLiteral("official-action-result-body"));
    column->addStretch();
    auto row = new QHBoxLayout;
    row->addStretch();
    VenkalButtonModel button;
    button.title = interface_language::localized(m_language, QStringLiteral("复制"), QStringLiteral("Copy"));
    button.kind = VenkalButtonKind::gray;
    button.size = VenkalButtonSize::small;
    auto copy = new VenkalButtonWidget(button, this);
    copy->setObjectName(QStringLiteral("official-action-result-copy"));
    copy->setFixedHeight(OfficialActionResultLayout::copyRowHeight);
    connect(copy, &QAbstractButton::clicked, this, [this] { this->copy(); });
    m_copy = copy;
    row->addWidget(copy);
    column->addLayout(row);
}

QString OfficialActionResultWidget::copiedText() const
{
    return m_result.copyText();
}

void OfficialActionResultWidget::copy()
{
    if (!onCopy)
        return;
    QPointer<OfficialActionResultWidget> view(this);
    onCopy(copiedText(), [view](bool copied) {
        if (!view || !copied)
            return;
        view->m_acknowledged = true;
        view->m_copy->setTitle(
            interface_language::localized(view->m_language, QStringLiteral("已复制"), QStringLiteral("Copied")));
        view->m_copy->setEnabled(false);
    });
}

} // namespace venkal
