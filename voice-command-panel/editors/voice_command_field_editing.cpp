#include "voice-command-panel/editors/voice_command_field_editing.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <array>

namespace venkal::voice_command_field_editing {

namespace {

using Row = std::array<const char*, 8>;

constexpr Row kLow { "Low", "Baja", "Niedrig", "Basse", "Baixa", "低", "低", "낮음" };
constexpr Row kMedium { "Medium", "Media", "Mittel", "Moyenne", "Média", "中", "中", "보통" };
constexpr Row kHigh { "High", "Alta", "Hoch", "Haute", "Alta", "高", "高", "높음" };

constexpr Row kTextTooLong { "Up to 8,000 characters", "Hasta 8.000 caracteres", "Höchstens 8.000 Zeichen",
    "8 000 caractères au maximum", "Até 8.000 caracteres", "最多 8000 个字符", "8,000 文字以内", "최대 8,000자" };
constexpr Row kListTooLong { "Up to 64 entries of up to 512 characters each",
    "Hasta 64 entradas de hasta 512 caracteres cada una", "Höchstens 64 Einträge mit je höchstens 512 Zeichen",
    "64 entrées au maximum, de 512 caractères chacune au plus", "Até 64 entradas de até 512 caracteres cada",
    "最多 64 项，每项最多 512 个字符", "64 件まで、各 512 文字以内", "최대 64개 항목, 항목당 최대 512자" };
constexpr Row kInstantInvalid { "Choose a date and time that exists on the clock",
    "Elige una fecha y hora que exista en el reloj", "Datum und Uhrzeit wählen, die es auf der Uhr gibt",
    "Choisissez une date et une heure qui existent à l’horloge", "Escolha uma data e hora que exista no relógio",
    "请选择时钟上存在的日期和时间", "時計上に存在する日時を選択してください", "시계에 존재하는 날짜와 시간을 선택하세요" };
constexpr Row kInstantUnread { "Not a valid date and time", "No es una fecha y hora válida", "Kein gültiges Datum mit Uhrzeit",
    "Date et heure non valides", "Data e hora inválidas", "无效的日期和时间", "無効な日時です", "유효하지 않은 날짜 및 시간" };
constexpr Row kInstantTypedUnread { "This date and time cannot be read. Type it like “%1”.",
    "No se puede leer esta fecha y hora. Escríbela así: «%1».", "Dieses Datum mit Uhrzeit ist nicht lesbar. Schreibe es so: „%1“.",
    "Cette date et cette heure sont illisibles. Saisissez-les ainsi : « %1 ».", "Não é possível ler esta data e hora. Digite assim: “%1”.",
    "无法识别此日期和时间。请按此格式输入：“%1”。", "この日時は読み取れません。「%1」のように入力してください。",
    "이 날짜와 시간을 읽을 수 없습니다. “%1”처럼 입력하세요." };
constexpr Row kPriorityInvalid { "Choose low, medium or high", "Elige baja, media o alta", "Niedrig, Mittel oder Hoch wählen",
    "Choisissez basse, moyenne ou haute", "Escolha baixa, média ou alta", "请选择低、中或高", "低・中・高から選択してください",
    "낮음, 보통, 높음 중에서 선택하세요" };
constexpr Row kDayInvalid { "This date does not fit the time of this item", "Esta fecha no encaja con la hora de este elemento",
    "Dieses Datum passt nicht zur Uhrzeit dieses Eintrags", "Cette date ne convient pas à l’heure de cet élément",
    "Esta data não se ajusta ao horário deste item", "此日期不适用于该项的时间", "この日付はこの項目の時刻に合いません",
    "이 날짜는 이 항목의 시간과 맞지 않습니다" };
constexpr Row kDestinationInvalid { "This destination cannot be chosen", "No se puede elegir este destino",
    "Dieses Ziel kann nicht gewählt werden", "Cette destination ne peut pas être choisie", "Este destino não pode ser escolhido",
    "无法选择此位置", "この保存先は選択できません", "이 대상은 선택할 수 없습니다" };
constexpr Row kNotEditable { "This preview cannot be changed now", "Esta vista previa no se puede cambiar ahora",
    "Diese Vorschau kann gerade nicht geändert werden", "Cet aperçu ne peut pas être modifié pour le moment",
    "Esta pré-visualização não pode ser alterada agora", "当前无法修改此预览", "このプレビューは今は変更できません",
    "지금은 이 미리보기를 변경할 수 없습니다" };

EditableField field(const char* name, EditorKind kind) { return { QString::fromLatin1(name), kind }; }

} // namespace

QList<EditableField> editableFields(VoiceCommandOutcomeKind kind)
{
    using K = EditorKind;
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return { field("subject", K::text), field("start", K::instant), field("end", K::instant), field("location", K::text),
            field("notes", K::text) };
    case VoiceCommandOutcomeKind::note:
        return { field("title", K::text), field("body", K::text), field("tags", K::list) };
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        return { field("item", K::text), field("due", K::instant), field("priority", K::priority), field("notes", K::text) };
    case VoiceCommandOutcomeKind::draft:
        break;
    }
    return { field("recipients", K::list), field("cc", K::list), field("bcc", K::list), field("subject", K::text),
        field("body", K::text) };
}

QStringList listEntries(const QString& typed)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n\\r]"));
    QStringList entries;
    for (const QString& piece : typed.split(separators)) {
        const QString entry = piece.trimmed();
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

QString listText(const QStringList& entries) { return entries.join(QStringLiteral(", ")); }

QStringList priorities() { return { QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high") }; }

QString priorityText(const QString& priority, InterfaceLanguage language)
{
    if (priority == QLatin1String("low"))
        return interface_language::textInRow(language, kLow);
    if (priority == QLatin1String("medium"))
        return interface_language::textInRow(language, kMedium);
    if (priority == QLatin1String("high"))
        return interface_language::textInRow(language, kHigh);
    // Not one of ours: shown as the backend wrote it.
    return priority;
}

std::optional<QString> instantText(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid())
        return std::nullopt;
    // Seconds are never edited; what is below a minute goes.
    const QTime minute(time.hour(), time.minute());
    const QDateTime at(date, minute, zone);
    // A time the clocks skip is moved by Qt without a word: refused instead.
    if (!at.isValid() || at.date() != date || at.time() != minute)
        return std::nullopt;
    return at.toString(Qt::ISODate);
}

std::optional<QDateTime> wallTime(const QString& instant, const QTimeZone& zone)
{
    // The field rules read only internet date-times with their zone, through the shared strict
    // reader; anything else is not an instant, whatever Qt would make of it (a space for the
    // "T", no seconds, 24:00). That reader trims: an instant with blanks around it is none.
    if (!zone.isValid() || instant.trimmed() != instant)
        return std::nullopt;
    const std::optional<QDateTime> parsed = firebaseDate(instant, RFC3339Fractions::allowed);
    if (!parsed)
        return std::nullopt;
    return parsed->toTimeZone(zone);
}

QString refusalText(Refusal refusal, InterfaceLanguage language)
{
    switch (refusal) {
    case Refusal::textTooLong:
        return interface_language::textInRow(language, kTextTooLong);
    case Refusal::listTooLong:
        return interface_language::textInRow(language, kListTooLong);
    case Refusal::recipientsTooLong:
        return VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::reviewEmailAddresses, language);
    case Refusal::instantInvalid:
        return interface_language::textInRow(language, kInstantInvalid);
    case Refusal::priorityInvalid:
        return interface_language::textInRow(language, kPriorityInvalid);
    case Refusal::dayInvalid:
        return interface_language::textInRow(language, kDayInvalid);
    case Refusal::destinationInvalid:
        return interface_language::textInRow(language, kDestinationInvalid);
    case Refusal::notEditable:
        break;
    }
    return interface_language::textInRow(language, kNotEditable);
}

QString unreadableInstantText(InterfaceLanguage language) { return interface_language::textInRow(language, kInstantUnread); }

QString unreadTypedInstantText(const QString& example, InterfaceLanguage language)
{
    return interface_language::textInRow(language, kInstantTypedUnread).arg(example);
}

QString dayText(const QString& day, InterfaceLanguage language)
{
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid() || day.size() != 10)
        return day;
    return QLocale(interface_language::regionDefaultLocale(language)).toString(date, QLocale::LongFormat);
}

} // namespace venkal::voice_command_field_editing
