#include "catalog/official_action_input_budget.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    const QJsonObject object = OfficialParameterValues::toJson(parameters);
    // Qt's JSON writer never escapes "/", which is what the budget counts.
    const QByteArray encoded = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (encoded.isEmpty())
        return limit;
    return scalarCount(QString::fromUtf8(encoded));
}

} // namespace venkal
