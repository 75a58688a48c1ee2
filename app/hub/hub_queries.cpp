#include "app/hub/hub_queries.h"

#include "app/assistants/text/expression_text_metrics.h"
#include "platform/system/process/info_dictionary.h"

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
    return ExpressionTextMetrics::oneLinePreview(text, 20);
}

} // namespace venkal
