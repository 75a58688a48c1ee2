#include "app/learning/translation_learning_cards.h"

#include "app/catalog/official_catalog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {

std::optional<QMap<QString, QString>> TranslationLearningOptions::fields() const
{
    QJsonObject options {
        { QStringLiteral("parent_value_delivery_id"), parentID },
        { QStringLiteral("companion_delivery_id"), companionID },
        { QStringLiteral("learning_level"), level },
        { QStringLiteral("interface_language"), OfficialCatalog::languageCode(interfaceLanguage) },
        { QStringLiteral("explanation_language"), explanationLanguage },
    };
    if (cardFormat)
        options.insert(QStringLiteral("card_format"), *cardFormat);
    const QByteArray json = QJsonDocument(options).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return std::nullopt;
    return QMap<QString, QString> { { QStringLiteral("response_transport"), QStringLiteral("translation_learning_v1") },
        { QStringLiteral("learning_card_options"), QString::fromUtf8(json) } };
}

} // namespace venkal
