#include "catalog/official_action_input_budget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace venkal {

qsizetype OfficialActionInputBudget::scalarCount(QStringView text)
{
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // A well-formed pair is one scalar; a lone surrogate counts as the one replacement
        // character it becomes when encoded.
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

qsizetype OfficialActionInputBudget::parameterCharacters(const QMap<QString, OfficialParameterValue>& parameters)
{
    QJsonObject object;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (const auto* text = std::get_if<QString>(&*it))
            object.insert(it.key(), *text);
        else
            object.insert(it.key(), std::get<bool>(*it));
    }
    // Qt's JSON writer never escapes "/", which is what the budget counts.
    const QByteArray encoded = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (encoded.isEmpty())
        return limit;
    return scalarCount(QString::fromUtf8(encoded));
}

} // namespace venkal
