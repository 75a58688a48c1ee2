#include "app/shell/pages/agents_section.h"

#include "app/localization/interface_language.h"

namespace venkal::agents_section {

QString title(AgentsSection section, InterfaceLanguage language)
{
    if (section == AgentsSection::mine)
        return interface_language::localized(language, QStringLiteral("我的"), QStringLiteral("Mine"));
    return interface_language::localized(language, QStringLiteral("发现"), QStringLiteral("Discover"));
}

}  // namespace venkal::agents_section
