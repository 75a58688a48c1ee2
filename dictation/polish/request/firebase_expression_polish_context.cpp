#include "dictation/polish/request/firebase_expression_polish_context.h"

#include "account/backend/exchange/backend_request_address.h"

#include <QJsonArray>

namespace venkal {

bool FirebaseExpressionPolishContext::isEmpty() const
{
    return !firebaseTrimmedNonEmpty(identity) && !firebaseTrimmedNonEmpty(appName) && recentOutputs.isEmpty();
}

QJsonObject FirebaseExpressionPolishContext::toJson() const
{
    QJsonObject object;
    if (identity)
        object.insert(QStringLiteral("identity"), *identity);
    if (appName)
        object.insert(QStringLiteral("app_name"), *appName);
    object.insert(QStringLiteral("recent_outputs"), QJsonArray::fromStringList(recentOutputs));
    return object;
}

} // namespace venkal
