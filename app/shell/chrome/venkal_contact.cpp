#include "app/shell/chrome/venkal_contact.h"

#include "app/localization/interface_language.h"

namespace venkal::VenkalContact {

QString title(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Contact us");
    case InterfaceLanguage::spanish:
        return QStringLiteral("Contáctanos");
    case InterfaceLanguage::german:
        return QStringLiteral("Kontakt");
    case InterfaceLanguage::french:
        return QStringLiteral("Nous contacter");
    case InterfaceLanguage::portuguese:
        return QStringLiteral("Fale conosco");
    case InterfaceLanguage::chinese:
        return QStringLiteral("联系我们");
    case InterfaceLanguage::japanese:
        return QStringLiteral("お問い合わせ");
    case InterfaceLanguage::korean:
        return QStringLiteral("문의하기");
    }
    return QStringLiteral("Contact us");
}

}  // namespace venkal::VenkalContact
