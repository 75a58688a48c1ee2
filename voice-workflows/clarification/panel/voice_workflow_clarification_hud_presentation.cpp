#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"

#include "voice-workflows/plan/voice_workflow_text_measure.h"

#include <QStringList>

#include <algorithm>

namespace venkal {

using Presentation = VoiceWorkflowClarificationHUDPresentation;

QString Presentation::Option::accessibilityLabel() const
{
    QStringList parts;
    for (const QString& part : { title.trimmed(), subtitle.trimmed() }) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

QString Presentation::resolvedSurfaceTitle() const
{
    const QString trimmed = surfaceTitle.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return VoiceWorkflowPresentationAssets::displayName(surface, interfaceLanguage);
}

QList<Presentation::Option> Presentation::selectableOptions() const
{
    if (options.size() < 2)
        return {};
    return options.mid(0, maximumSelectableOptions);
}

int Presentation::selectableOptionCount() const
{
    if (options.size() < 2)
        return 0;
    return static_cast<int>(std::min<qsizetype>(options.size(), maximumSelectableOptions));
}

int Presentation::contentHeight() const
{
    const bool hasValidation = validationMessage && !validationMessage->isEmpty();
    int height = 0;
    if (hasBundle()) {
        for (const BundleItem& item : bundleItems)
            height += 72 + (item.allowsCustomInput ? 46 : 0);
        height += 142;
        if (hasValidation || reservesValidationLine)
            height += 28;
        return std::min(height, maximumContentHeight);
    }
    const int count = selectableOptionCount();
    height = count * 52 + (count > 0 ? 176 : 148);
    if (allowsCustomInput)
        height += 54;
    if (hasValidation)
        height += 28;
    // Long texts wrap onto a further line.
    if (graphemeCount(question) > 52)
        height += 22;
    if (validationMessage && graphemeCount(*validationMessage) > 68)
        height += 16;
    return std::min(height, maximumContentHeight);
}

} // namespace venkal
