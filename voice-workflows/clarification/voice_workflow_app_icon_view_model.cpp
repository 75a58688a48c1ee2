#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"

#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"

#include <QTextBoundaryFinder>

#include <utility>

namespace venkal {

VoiceWorkflowAppIconViewModel::VoiceWorkflowAppIconViewModel(std::optional<QString> resourceName,
    QString fallbackText, qreal cornerRadius, qreal fallbackFontSize, QObject* parent)
    : QObject(parent), m_resourceName(std::move(resourceName)), m_fallbackText(std::move(fallbackText)),
      m_cornerRadius(cornerRadius), m_fallbackFontSize(fallbackFontSize)
{
    if (m_resourceName)
        m_icon = VoiceWorkflowAppIconAsset::image(*m_resourceName);
}

void VoiceWorkflowAppIconViewModel::setCornerRadius(qreal radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    emit changed();
}

void VoiceWorkflowAppIconViewModel::setFallbackFontSize(qreal size)
{
    if (size == m_fallbackFontSize)
        return;
    m_fallbackFontSize = size;
    emit changed();
}

QString VoiceWorkflowAppIconViewModel::placeholderLetter() const
{
    if (m_fallbackText.isEmpty())
        return QStringLiteral("A");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_fallbackText);
    const qsizetype end = graphemes.toNextBoundary();
    return m_fallbackText.left(end > 0 ? end : 1);
}

} // namespace venkal

#include "moc_voice_workflow_app_icon_view_model.cpp"
