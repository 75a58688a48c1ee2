#include "app/shortcuts/shortcut_owner_names.h"

#include "app/localization/venkal_copy.h"

namespace venkal::shortcut_owner_names {

QString base(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog).text(QStringLiteral("默认快捷键"), QStringLiteral("Default shortcut"));
}

QString voiceInput(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog).text(QStringLiteral("云端语音输入"), QStringLiteral("Cloud Voice Input"));
}

QString smartActions(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Smart Actions");
    case InterfaceLanguage::spanish:
        return QStringLiteral("Acciones IA");
    case InterfaceLanguage::german:
        return QStringLiteral("KI-Aktionen");
    case InterfaceLanguage::french:
        return QStringLiteral("Actions IA");
    case InterfaceLanguage::portuguese:
        return QStringLiteral("Ações IA");
    case InterfaceLanguage::chinese:
        return QStringLiteral("智能操作");
    case InterfaceLanguage::japanese:
        return QStringLiteral("AIアクション");
    case InterfaceLanguage::korean:
        return QStringLiteral("스마트 액션");
    }
    return QStringLiteral("Smart Actions");
}

QString commonTexts(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog).text(QStringLiteral("常用文本"), QStringLiteral("Common Texts"));
}

QString agent(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? name : trimmed;
}

} // namespace venkal::shortcut_owner_names
