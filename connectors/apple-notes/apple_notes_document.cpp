#include "connectors/apple-notes/apple_notes_document.h"

#include "platform/system/files/plain_stored_text.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace venkal {

namespace {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString escaped(QString text)
{
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    text.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return text;
}

QString block(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<div style=\"white-space: pre-wrap\">") + escaped(text) + QStringLiteral("</div>");
}

QString normalizedNoteText(QString value, bool keepNoBreakSpaces)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!keepNoBreakSpaces)
        value.replace(QChar(0x00A0), QLatin1Char(' '));
    value.replace(QChar(0x2028), QLatin1Char('\n'));
    value.replace(QChar(0x2029), QLatin1Char('\n'));
    value = value.normalized(QString::NormalizationForm_C);
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && isLineBreak(value.at(start)))
        ++start;
    while (end > start && isLineBreak(value.at(end - 1)))
        --end;
    return value.mid(start, end - start);
}

} // namespace

bool AppleNotesDestination::isValid() const
{
    return !isBlank(accountID) && !isBlank(folderID);
}

QString AppleNotesDestination::targetContainerID() const
{
    return accountID + QChar(0x1F) + folderID;
}

QString AppleNotesCanonicalDocument::htmlBodyOf(const QString& title, const QString& content)
{
    return QStringLiteral("<div>") + block(title) + block(content) + QStringLiteral("</div>");
}

QString AppleNotesCanonicalDocument::renderedPlaintext(const QString& html)
{
    // QTextDocument is reentrant: the host renders on its worker thread, the document on the
    // caller's, with the same result.
    QTextDocument document;
    document.setHtml(html);
    return normalizedPlaintext(document.toPlainText());
}

QString AppleNotesCanonicalDocument::storedPlaintext(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    // The raw text, as the plain text is but for the no-break spaces that it makes spaces.
    QString value = document.toRawText();
    for (QChar& c : value) {
        const char16_t u = c.unicode();
        if (u == 0xFDD0 || u == 0xFDD1 || u == 0x2028 || u == 0x2029)
            c = u'\n';
    }
    return normalizedNoteText(value, true);
}

QString AppleNotesCanonicalDocument::normalizedPlaintext(const QString& text)
{
    return normalizedNoteText(text, false);
}

Result<AppleNotesCanonicalDocument, ConnectorFailure> AppleNotesCanonicalDocument::make(
    QString title, const QString& content)
{
    AppleNotesCanonicalDocument document;
    // The note store keeps its notes as XML, which cannot hold most control characters: a note
    // written with one is unreadable at the store's next start. A title is one line.
    // The note's first line, its numbered form and the read-back are all that one title, or a
    // taken one reads back as another note's.
    document.m_title = PlainStoredText::storedTitle(title);
    document.m_content = PlainStoredText::storedBody(content);
    title = document.m_title;
    document.m_htmlBody = htmlBodyOf(document.m_title, document.m_content);
    // Qt's HTML import never refuses a body; the failure path stays for the callers' sake.
    document.m_expectedPlaintext = renderedPlaintext(document.m_htmlBody);
    return document;
}

bool AppleNotesCanonicalDocument::matches(
    const AppleNotesCreatedNote& note, const QString& id, const AppleNotesDestination& destination) const
{
    auto equal = [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
    };
    if (isBlank(id))
        return false;
    if (!equal(note.noteID, id) || !equal(note.accountID, destination.accountID)
        || !equal(note.folderID, destination.folderID))
        return false;
    const QString read = normalizedPlaintext(note.plaintext);
    if (equal(read, m_expectedPlaintext))
        return true;
    // A title the store holds already is written with a number of its own ("Groceries (2)"):
    // the note is ours when only its first line carries that number. The titles are compared
    // as the texts are, or a no-break space or a decomposed accent in a taken title would leave
    // a created note unproved and invite a second one. The title is the first line written: with
    // none left once cleaned, the store names the note after its body's first line.
    const QString title = m_expectedPlaintext.section(QLatin1Char('\n'), 0, 0);
    const QString numbered = numberedTitleOf(normalizedPlaintext(note.title), title);
    return !numbered.isEmpty() && m_expectedPlaintext.startsWith(title)
        && read == numbered + m_expectedPlaintext.mid(title.size());
}

QString AppleNotesCanonicalDocument::numberedTitle(const QString& title, int number)
{
    return QStringLiteral("%1 (%2)").arg(title).arg(number);
}

QString AppleNotesCanonicalDocument::numberedTitleOf(const QString& storedTitle, const QString& title)
{
    if (title.isEmpty() || !storedTitle.startsWith(title + QStringLiteral(" (")))
        return {};
    static const QRegularExpression suffix(QStringLiteral("^ \\(([2-9]|[1-9][0-9]+)\\)$"));
    return suffix.match(storedTitle.mid(title.size())).hasMatch() ? storedTitle : QString();
}

} // namespace venkal
