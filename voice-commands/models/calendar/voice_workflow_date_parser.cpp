#include "voice-commands/models/calendar/voice_workflow_date_parser.h"

#include <QRegularExpression>

namespace venkal {

std::optional<QDateTime> VoiceWorkflowDateParser::dateTime(const std::optional<QString>& text, RFC3339Fractions fractions)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto instant = firebaseDate(trimmed, fractions))
        return instant;
    // Qt's format reader takes one digit for "MM" or "HH" as well: the shape is checked first,
    // so only the four fixed forms pass.
    static const struct {
        const char* shape;
        const char* format;
    } localForms[] = {
        { "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$", "yyyy-MM-dd'T'HH:mm:ss" },
        { "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$", "yyyy-MM-dd'T'HH:mm" },
        { "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$", "yyyy-MM-dd HH:mm:ss" },
        { "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$", "yyyy-MM-dd HH:mm" },
    };
    for (const auto& form : localForms) {
        if (!QRegularExpression(QString::fromLatin1(form.shape)).match(trimmed).hasMatch())
            continue;
        // Read in the zone the user has now, not the one the process started with.
        QDateTime local = QDateTime::fromString(trimmed, QString::fromLatin1(form.format));
        if (local.isValid()) {
            local.setTimeSpec(Qt::LocalTime);
            return local;
        }
    }
    return std::nullopt;
}

} // namespace venkal
