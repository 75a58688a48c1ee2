#include "voice-commands/effects/voice_command_preview_execution_authority.h"

namespace venkal {

bool VoiceCommandPreviewExecutionAuthority::isCurrent(const std::optional<QUuid>& activeGeneration,
    const std::optional<QString>& currentAccountScope, const QString& currentEnvironment) const
{
    if (!activeGeneration || *activeGeneration != generation)
        return false;
    if (!currentAccountScope || *currentAccountScope != accountScope)
        return false;
    return currentEnvironment == environment;
}

} // namespace venkal
