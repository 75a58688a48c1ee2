#include "app/hub/hub_queries.h"

#include "platform/system/info_dictionary.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace venkal {
namespace {

QString infoStringOrNil(const QString& key)
{
    return InfoDictionary::main().string(key).value_or(QStringLiteral("nil"));
}

} // namespace

QString runtimeAppVersionString()
{
    return infoStringOrNil(QStringLiteral("CFBundleShortVersionString"));
}

QString runtimeAppBuildString()
{
    return infoStringOrNil(QStringLiteral("CFBundleVersion"));
}

bool appleSignInSupportedInCurrentBuild()
{
    return InfoDictionary::main().boolean(QStringLiteral("VenkalSupportsAppleSignIn")).value_or(false);
}

QString smartTranslatePreviewText(const QString& text)
{
    static const QRegularExpression whitespaceRun(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString folded = QString(text).replace(whitespaceRun, QStringLiteral(" ")).trimmed();

    constexpr int limit = 20;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, folded);
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            break;
    }
    // Fewer than 20 characters, or exactly 20 with nothing after them: the whole text.
    const qsizetype cut = graphemes.position();
    if (count < limit || cut >= folded.size())
        return folded;
    return folded.left(cut) + QChar(0x2026);
}

} // namespace venkal
