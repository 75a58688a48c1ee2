#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The interface language belongs to the application's settings, which sit above this library;
// here it is only declared, and its eight cases are named by their fixed order.
enum class InterfaceLanguage;

namespace backend_language {
inline constexpr InterfaceLanguage english = InterfaceLanguage(0);
inline constexpr InterfaceLanguage spanish = InterfaceLanguage(1);
inline constexpr InterfaceLanguage german = InterfaceLanguage(2);
inline constexpr InterfaceLanguage french = InterfaceLanguage(3);
inline constexpr InterfaceLanguage portuguese = InterfaceLanguage(4);
inline constexpr InterfaceLanguage chinese = InterfaceLanguage(5);
inline constexpr InterfaceLanguage japanese = InterfaceLanguage(6);
inline constexpr InterfaceLanguage korean = InterfaceLanguage(7);
inline constexpr InterfaceLanguage all[] = { english, spanish, german, french, portuguese, chinese, japanese, korean };
} // namespace backend_language

// The code under which a language appears in the backend's "messages" objects ("en" for
// a value outside the eight).
QString interfaceLanguageCode(InterfaceLanguage language);

// How account and backend texts reach the user's language: English and Chinese are written
// here, the six others come from the localization catalog keyed by the English text.
//
// The catalog is installed once at start-up by the localization layer
// (VenkalCopy::installBackendCatalog, from the program); until then (and in tests that do not
// install one) every look-up misses and the English text is shown.
class BackendCopy {
public:
    struct Catalog {
        // Exact entry for an English text.
        std::function<std::optional<QString>(const QString& english, InterfaceLanguage)> localizedText;
        // Rendering through the catalog's compiled templates; chinese is the same text in Chinese
        // with the same values where the caller has it (empty otherwise), so that a template
        // takes only values the text really has.
        std::function<std::optional<QString>(const QString& english, InterfaceLanguage, const QString& chinese)>
            localizedTemplate;
    };

    static void installCatalog(Catalog catalog);
    static Catalog catalog();

    // English for english, Chinese for chinese; otherwise the catalog's exact entry, then
    // its template rendering, then the English text.
    static QString text(InterfaceLanguage language, const QString& chinese, const QString& english);
    // Fills "{0}", "{1}"... in both templates; the other six languages try the catalog's
    // templates before its exact entries, then fall back to the filled English text.
    static QString templated(
        InterfaceLanguage language, const QString& chinese, const QString& english, const QStringList& arguments);
    // The six-language catalog look-up of a finished English text (exact, then template).
    static QString catalogText(InterfaceLanguage language, const QString& english);

    static QString fill(QString pattern, const QStringList& arguments);
};

} // namespace venkal
