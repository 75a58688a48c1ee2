#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_model.h"

#include "onboarding/demos/venkal_onboarding_demo_card.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace venkal {

using LoopModel = VenkalOnboardingVozudiRidiLoop;

LoopModel::Frame VenkalOnboardingVozudiRidiLoop::frame(double elapsed, qsizetype exampleCount, bool reduceMotion)
{
    if (exampleCount < 1)
        return Frame { 0, Beat { Beat::Kind::created, 0.0 } };
    const double clock = (std::isnan(elapsed) || elapsed < 0) ? 0.0 : elapsed;
    const double cycles = std::floor(clock / cycleSeconds);
    const auto index = qsizetype(std::fmod(cycles, double(exampleCount)));
    const double within = clock - cycleSeconds * cycles;
    if (within >= createdFrom)
        return Frame { index, Beat { Beat::Kind::created, 0.0 } };
    if (within >= workingFrom)
        return Frame { index, Beat { Beat::Kind::working, 0.0 } };
    if (reduceMotion)
        return Frame { index, Beat { Beat::Kind::listening, 1.0 } };
    return Frame { index, Beat { Beat::Kind::listening, std::clamp((within - typingFrom) / typingSeconds, 0.0, 1.0) } };
}

QString VenkalOnboardingVozudiRidiLoop::typedUtterance(const QString& utterance, double progress)
{
    const double share = std::clamp(progress, 0.0, 1.0);
    const QString typed = onboardingCharacterPrefix(utterance, qsizetype(std::floor(double(onboardingCharacterCount(utterance)) * share)));
    return typed.isEmpty() ? QString(QChar(0x200B)) : typed;
}

double VenkalOnboardingVozudiRidiLoop::spinnerAngle(double elapsed, bool reduceMotion)
{
    return reduceMotion ? 0.0 : elapsed * 360.0;
}

QString VenkalOnboardingVozudiRidiLoop::header(const Frame& frame) const
{
    switch (frame.beat.kind) {
    case Beat::Kind::listening:
        return listeningLabel;
    case Beat::Kind::working:
        return workingLabel;
    case Beat::Kind::created:
        break;
    }
    if (frame.index < 0 || frame.index >= examples.size() || !createdLabel)
        return QString();
    return createdLabel(examples.at(frame.index).appName);
}

QString VenkalOnboardingVozudiRidiLoop::secondLine(const Frame& frame) const
{
    if (frame.index < 0 || frame.index >= examples.size())
        return QString();
    const VenkalOnboardingExampleList::Example& example = examples.at(frame.index);
    if (frame.beat.kind == Beat::Kind::listening)
        return typedUtterance(example.utterance, frame.beat.progress);
    if (frame.beat.kind == Beat::Kind::created && !example.result.isEmpty()) {
        QStringList fields;
        for (const VenkalOnboardingExampleList::Field& field : example.result)
            fields << field.label + QLatin1Char(' ') + field.value;
        return fields.join(QStringLiteral("  "));
    }
    return example.utterance;
}

QString VenkalOnboardingVozudiRidiLoop::stageAccessibilityLabel(qsizetype index) const
{
    if (index < 0 || index >= examples.size())
        return previewLabel;
    return previewLabel + QStringLiteral(": ") + examples.at(index).utterance;
}

} // namespace venkal
