#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"

#include "platform/system/files/plain_stored_text.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_text_measure.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace venkal {

namespace {

using Keys = std::initializer_list<const char*>;

constexpr Keys kNoteContentKeys { "content", "body", "notes", "text", "message" };
constexpr Keys kNoteTitleKeys { "title", "subject", "name" };
constexpr Keys kTaskTitleKeys { "title", "content", "task", "name" };
constexpr Keys kTaskNotesKeys { "notes", "description", "body", "memo" };
constexpr Keys kEventTitleKeys { "title", "summary", "content", "name" };
constexpr Keys kEventNotesKeys { "notes", "description", "body", "memo" };
constexpr Keys kEmailSubjectKeys { "subject", "title", "summary" };
constexpr Keys kEmailBodyKeys { "body", "content", "message", "text", "notes" };
constexpr Keys kMemoKeys { "content", "body", "memo", "text", "message" };

constexpr std::array<const char*, 14> kSensitiveRemoteArgumentMarkers { "token", "api_key", "apikey", "password",
    "passwd", "secret", "credential", "authorization", "auth", "bearer", "private_key", "client_secret",
    "refresh_token", "access_token" };
constexpr Keys kRemoteBodyKeys { "content", "body", "text", "markdown", "message", "notes", "description" };
constexpr Keys kRemoteTitleKeys { "title", "subject", "name", "summary" };

constexpr qsizetype kTitleLength = 80;
constexpr qsizetype kShortFieldLength = 4000;
constexpr qsizetype kRemoteArgumentLimit = 24;

bool contains(Keys keys, const QString& key)
{
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == QLatin1String(k); });
}

std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // A text of nothing visible (zero-width spaces, a byte order mark) is no text: the caller's
    // default stands in, as every store's writer gives it.
    QString trimmed = PlainStoredText::trimmed(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The value of the first key the planner marked as authoritative AI text, exactly as stored.
std::optional<QString> firstAuthoritativeArgument(const VoiceWorkflowCandidate& candidate, Keys keys)
{
    if (!candidate.fieldSources || candidate.fieldSources->isEmpty())
        return std::nullopt;
    for (const char* key : keys) {
        const QString name = QLatin1String(key);
        if (candidate.hasAuthoritativeAIText(name) && candidate.arguments.contains(name))
            return candidate.arguments.value(name);
    }
    return std::nullopt;
}

std::optional<QString> firstArgument(const QMap<QString, QString>& arguments, Keys keys)
{
    for (const char* key : keys) {
        const auto found = arguments.constFind(QLatin1String(key));
        if (found == arguments.constEnd())
            continue;
        if (auto value = trimmedNonEmpty(*found))
            return VoiceWorkflowContentSanitizer::normalizedBody(*value);
    }
    return std::nullopt;
}

QString previewOrFallback(const VoiceWorkflowCandidate& candidate, const QString& fallbackText)
{
    return VoiceWorkflowContentSanitizer::normalizedBody(candidate.contentPreview.value_or(fallbackText));
}

QString contentOf(const VoiceWorkflowCandidate& candidate, Keys keys, const QString& fallbackText)
{
    if (auto authoritative = firstAuthoritativeArgument(candidate, keys))
        return *authoritative;
    if (auto argument = firstArgument(candidate.arguments, keys))
        return *argument;
    return previewOrFallback(candidate, fallbackText);
}

QString titleOf(const VoiceWorkflowCandidate& candidate, Keys keys, const QString& defaultTitle)
{
    if (auto authoritative = firstAuthoritativeArgument(candidate, keys))
        return *authoritative;
    return VoiceWorkflowContentSanitizer::normalizedTitle(firstArgument(candidate.arguments, keys), defaultTitle);
}

std::optional<QString> notesOf(const VoiceWorkflowCandidate& candidate, Keys keys, const QString& title)
{
    if (auto authoritative = firstAuthoritativeArgument(candidate, keys))
        return authoritative;
    const std::optional<QString> found = firstArgument(candidate.arguments, keys);
    if (!found)
        return std::nullopt;
    const QString notes = VoiceWorkflowContentSanitizer::normalizedBody(*found).trimmed();
    if (notes.isEmpty() || notes == title)
        return std::nullopt;
    return notes;
}

QString normalizedRemoteKey(const QString& key)
{
    QString normalized = key.toLower();
    normalized.replace(QLatin1Char('-'), QLatin1Char('_'));
    normalized.replace(QLatin1Char(' '), QLatin1Char('_'));
    return normalized;
}

bool isSensitiveRemoteKey(const QString& normalizedKey)
{
    return std::any_of(kSensitiveRemoteArgumentMarkers.begin(), kSensitiveRemoteArgumentMarkers.end(),
        [&](const char* marker) { return normalizedKey.contains(QLatin1String(marker)); });
}

QMap<QString, QString> contentOnly(const VoiceWorkflowCandidate& candidate, const QString& fallbackText)
{
    return { { QStringLiteral("content"), previewOrFallback(candidate, fallbackText) } };
}

QCollator userCollator()
{
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

QString VoiceWorkflowContentSanitizer::normalizedBody(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression lineFeeds(QStringLiteral("\\n{3,}"));
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(blanks, QStringLiteral(" "));
    out.replace(lineFeeds, QStringLiteral("\n\n"));
    return out.trimmed();
}

QString VoiceWorkflowContentSanitizer::normalizedTitle(const std::optional<QString>& text, const QString& fallback)
{
    constexpr auto options = QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption
        | QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression headingMarks(QStringLiteral("^\\s{0,3}#{1,6}\\s*"), options);
    static const QRegularExpression bullets(QStringLiteral("^\\s*[-*]\\s*"), options);
    // Scripts written without spaces end a sentence at the mark itself; elsewhere a mark ends one
    // only before white space or the text's end, so "12.50", "v2.1" and "example.com" stay whole.
    static const QString endsAnywhere = QString::fromUtf8("\n。！？；");
    static const QString endsBeforeSpace = QString::fromUtf8(".!?;");
    static const QString quotes = QString::fromUtf8("\"'“”‘’「」『』`");
    static const QString punctuation = QString::fromUtf8(":：,，。.;；、-");

    QString title = normalizedBody(trimmedNonEmpty(text).value_or(fallback));
    title.remove(headingMarks);
    title.remove(bullets);
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i <= title.size(); ++i) {
        qsizetype after = i + 1;
        if (i < title.size() && !endsAnywhere.contains(title.at(i))) {
            if (!endsBeforeSpace.contains(title.at(i)))
                continue;
            after = i;
            while (after < title.size() && endsBeforeSpace.contains(title.at(after)))
                ++after;
            if (after < title.size() && !title.at(after).isSpace()) {
                i = after - 1;
                continue;
            }
        }
        if (i > pieceStart) {
            title = title.mid(pieceStart, i - pieceStart);
            break;
        }
        pieceStart = after;
        i = after - 1;
    }
    title = PlainStoredText::trimmed(PlainStoredText::trimmed(title, quotes), punctuation);
    if (title.isEmpty())
        title = fallback;
    return leadingGraphemes(title, kTitleLength);
}

VoiceWorkflowNotePayload VoiceWorkflowContentSanitizer::notePayload(
    const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QString& defaultTitle)
{
    return { titleOf(candidate, kNoteTitleKeys, defaultTitle), contentOf(candidate, kNoteContentKeys, fallbackText) };
}

VoiceWorkflowTaskPayload VoiceWorkflowContentSanitizer::taskPayload(
    const VoiceWorkflowCandidate& candidate, const QString&, const QString& defaultTitle)
{
    const QString title = titleOf(candidate, kTaskTitleKeys, defaultTitle);
    return { title, notesOf(candidate, kTaskNotesKeys, title) };
}

VoiceWorkflowEventPayload VoiceWorkflowContentSanitizer::eventPayload(
    const VoiceWorkflowCandidate& candidate, const QString&, const QString& defaultTitle)
{
    const QString title = titleOf(candidate, kEventTitleKeys, defaultTitle);
    return { title, notesOf(candidate, kEventNotesKeys, title) };
}

VoiceWorkflowEmailPayload VoiceWorkflowContentSanitizer::emailPayload(
    const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QString& defaultSubject)
{
    return { titleOf(candidate, kEmailSubjectKeys, defaultSubject), contentOf(candidate, kEmailBodyKeys, fallbackText) };
}

QString VoiceWorkflowContentSanitizer::memoContent(const VoiceWorkflowCandidate& candidate, const QString& fallbackText)
{
    return contentOf(candidate, kMemoKeys, fallbackText);
}

QMap<QString, QString> VoiceWorkflowContentSanitizer::remoteArguments(
    const VoiceWorkflowCandidate& candidate, const QString& fallbackText)
{
    return remoteArguments(candidate, fallbackText, userCollator());
}

QMap<QString, QString> VoiceWorkflowContentSanitizer::remoteArguments(
    const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QCollator& collator)
{
    if (candidate.arguments.isEmpty())
        return contentOnly(candidate, fallbackText);
    QList<std::pair<QString, QString>> kept;
    for (auto it = candidate.arguments.constBegin(); it != candidate.arguments.constEnd(); ++it) {
        const QString key = normalizedRemoteKey(it.key());
        if (isSensitiveRemoteKey(key))
            continue;
        QString value = it.value();
        if (candidate.hasAuthoritativeAIText(it.key())) {
            // sent as the planner wrote it
        } else if (contains(kRemoteBodyKeys, key)) {
            value = normalizedBody(value);
        } else if (contains(kRemoteTitleKeys, key)) {
            value = normalizedTitle(value, value);
        } else {
            value = leadingGraphemes(normalizedBody(value), kShortFieldLength);
        }
        kept.append({ it.key(), value });
    }
    std::stable_sort(kept.begin(), kept.end(),
        [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    if (kept.size() > kRemoteArgumentLimit)
        kept.resize(kRemoteArgumentLimit);
    if (kept.isEmpty())
        return contentOnly(candidate, fallbackText);
    QMap<QString, QString> out;
    for (const auto& [key, value] : kept)
        out.insert(key, value);
    return out;
}

} // namespace venkal
