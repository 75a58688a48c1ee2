#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// One edit a writing check proposes. `offset` is where `original` starts in the checked text,
// in UTF-16 code units (what QString indexes). Its identity in lists is its offset, so two
// suggestions at one offset share a row identity.
struct WritingSuggestion {
    QString original;
    QString replacement;
    QString category;
    QString reason;
    qint64 offset = 0;

    qint64 id() const { return offset; }
    bool operator==(const WritingSuggestion&) const = default;

    QJsonObject encoded() const
    {
        return QJsonObject { { QStringLiteral("original"), original }, { QStringLiteral("replacement"), replacement },
            { QStringLiteral("category"), category }, { QStringLiteral("reason"), reason },
            { QStringLiteral("offset"), offset } };
    }

    // All five keys, each of its type (the offset a whole number); other keys are ignored.
    static std::optional<WritingSuggestion> decode(const QJsonObject& object)
    {
        WritingSuggestion suggestion;
        for (const auto& [key, field] : { std::pair { "original", &suggestion.original },
                 std::pair { "replacement", &suggestion.replacement }, std::pair { "category", &suggestion.category },
                 std::pair { "reason", &suggestion.reason } }) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (!value.isString())
                return std::nullopt;
            *field = value.toString();
        }
        const QJsonValue offset = object.value(QStringLiteral("offset"));
        if (!offset.isDouble())
            return std::nullopt;
        const double number = offset.toDouble();
        // Inside the range a double holds exactly, with no fraction.
        if (number != double(qint64(number)) || number > 9007199254740992.0 || number < -9007199254740992.0)
            return std::nullopt;
        suggestion.offset = qint64(number);
        return suggestion;
    }
};

} // namespace venkal
