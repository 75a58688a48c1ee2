#include "account/backend/text/backend_copy.h"

#include <mutex>

namespace venkal {
namespace {

std::mutex& catalogLock()
{
    static std::mutex lock;
    return lock;
}

BackendCopy::Catalog& installed()
{
    static BackendCopy::Catalog catalog;
    return catalog;
}

} // namespace

QString interfaceLanguageCode(InterfaceLanguage language)
{
    switch (language) {
    case backend_language::english:
        return QStringLiteral("en");
    case backend_language::spanish:
        return QStringLiteral("es");
    case backend_language::german:
        return QStringLiteral("de");
    case backend_language::french:
        return QStringLiteral("fr");
    case backend_language::portuguese:
        return QStringLiteral("pt");
    case backend_language::chinese:
        return QStringLiteral("zh");
    case backend_language::japanese:
        return QStringLiteral("ja");
    case backend_language::korean:
        return QStringLiteral("ko");
    }
    return QStringLiteral("en");
}

void BackendCopy::installCatalog(Catalog catalog)
{
    std::lock_guard guard(catalogLock());
    installed() = std::move(catalog);
}

BackendCopy::Catalog BackendCopy::catalog()
{
    std::lock_guard guard(catalogLock());
    return installed();
}

QString BackendCopy::fill(QString pattern, const QStringList& arguments)
{
    // One pass, so an argument that itself contains "{1}" is never filled again.
    QString result;
    result.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 1);
            if (close > i + 1) {
                bool ok = false;
                const int index = pattern.mid(i + 1, close - i - 1).toInt(&ok);
                if (ok && index >= 0 && index < arguments.size()) {
                    result += arguments[index];
                    i = close;
                    continue;
                }
            }
        }
        result += pattern[i];
    }
    return result;
}

namespace {

QString exactThenTemplate(InterfaceLanguage language, const QString& english, const QString& chinese)
{
    if (language == backend_language::english || language == backend_language::chinese)
        return english;
    const BackendCopy::Catalog current = BackendCopy::catalog();
    if (current.localizedText) {
        if (auto text = current.localizedText(english, language))
            return *text;
    }
    if (current.localizedTemplate) {
        if (auto text = current.localizedTemplate(english, language, chinese))
            return *text;
    }
    return english;
}

} // namespace

QString BackendCopy::catalogText(InterfaceLanguage language, const QString& english)
{
    return exactThenTemplate(language, english, QString());
}

QString BackendCopy::text(InterfaceLanguage language, const QString& chinese, const QString& english)
{
    if (language == backend_language::chinese)
        return chinese;
    return exactThenTemplate(language, english, chinese);
}

QString BackendCopy::templated(
    InterfaceLanguage language, const QString& chinese, const QString& english, const QStringList& arguments)
{
    if (language == backend_language::chinese)
        return fill(chinese, arguments);
    const QString filled = fill(english, arguments);
    if (language == backend_language::english)
        return filled;
    const Catalog current = catalog();
    if (current.localizedTemplate) {
        if (auto text = current.localizedTemplate(filled, language, fill(chinese, arguments)))
            return *text;
    }
    if (current.localizedText) {
        if (auto text = current.localizedText(filled, language))
            return *text;
    }
    return filled;
}

} // namespace venkal
