#include "connectors/apple-notes/notes_script_runner.h"

#include "app/localization/fixed_texts.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/apple-notes/apple_notes_log.h"
#include "platform/linux/gnote_note_store.h"
#include "platform/system/tasks/labelled_serial_worker.h"

#include <QDeadlineTimer>
#include <QStringList>

namespace venkal {

namespace {

constexpr int kTimedOut = -1712;
constexpr int kGenericError = -2700;
// Past this many notes of one title the store's own name is taken.
constexpr int kNumberedTitleLimit = 100;
// How long a note finished after a late answer may take to reach Gnote's file.
constexpr int kLateSaveMs = 2 * 60 * 1000;

struct Script {
    enum class Kind { defaultDestination, createNote, readNote } kind;
    int timeoutMs = 1000;
    QString accountID;
    QString folderID;
    // The body of a create, the identifier of a read.
    QString value;
};

std::optional<QString> literalAfter(const QString& line, const QString& prefix)
{
    if (!line.startsWith(prefix))
        return std::nullopt;
    return parseAppleScriptStringLiteral(line.mid(prefix.size()));
}

// The script the automation would build for these values, so only its exact text compiles.
std::optional<Script> compiled(const QString& wrappedScript)
{
    const QString head = QStringLiteral("with timeout of ");
    const QString tail = QStringLiteral("\nend timeout");
    if (!wrappedScript.startsWith(head) || !wrappedScript.endsWith(tail))
        return std::nullopt;
    const qsizetype lineEnd = wrappedScript.indexOf(QLatin1Char('\n'));
    const QString first = wrappedScript.left(lineEnd);
    if (!first.endsWith(QStringLiteral(" seconds")))
        return std::nullopt;
    bool ok = false;
    const int seconds = first.mid(head.size(), first.size() - head.size() - 8).toInt(&ok);
    if (!ok || seconds < 1 || seconds > 60)
        return std::nullopt;
    const QString body = wrappedScript.mid(lineEnd + 1, wrappedScript.size() - lineEnd - 1 - tail.size());
    Script script { Script::Kind::defaultDestination, seconds * 1000, {}, {}, {} };
    if (body == SystemAppleNotesAutomation::defaultDestinationScript())
        return script;

    const QStringList lines = body.split(QLatin1Char('\n'));
    if (lines.size() > 5 && lines.at(0) == QStringLiteral("set venkalWriteIssued to false")) {
        const auto account = literalAfter(lines.at(2), QStringLiteral("    set targetAccountID to "));
        const auto folder = literalAfter(lines.value(3), QStringLiteral("set targetFolderID to "));
        const auto note = literalAfter(lines.value(4), QStringLiteral("set noteBody to "));
        if (account && folder && note
            && body == SystemAppleNotesAutomation::createNoteScript(*note, AppleNotesDestination { *account, {}, *folder, {} }))
            return Script { Script::Kind::createNote, script.timeoutMs, *account, *folder, *note };
        return std::nullopt;
    }
    if (lines.size() > 3) {
        const auto account = literalAfter(lines.at(0), QStringLiteral("set targetAccountID to "));
        const auto folder = literalAfter(lines.at(1), QStringLiteral("set targetFolderID to "));
        const auto id = literalAfter(lines.at(2), QStringLiteral("set createdNoteID to "));
        if (account && folder && id
            && body == SystemAppleNotesAutomation::readNoteScript(*id, AppleNotesDestination { *account, {}, *folder, {} }))
            return Script { Script::Kind::readNote, script.timeoutMs, *account, *folder, *id };
    }
    return std::nullopt;
}

// An error as the scripting system would raise it from the store's failure.
AppleNotesScriptError scriptError(const GnoteNoteStore::Failure& failure)
{
    switch (failure.kind) {
    case GnoteNoteStore::FailureKind::notRunning:
        return { -600, QStringLiteral("Gnote isn't running.") };
    case GnoteNoteStore::FailureKind::accessRefused:
        return { -1743, QStringLiteral("Not authorized to send messages to Gnote.") };
    case GnoteNoteStore::FailureKind::disconnected:
        return { -609, QStringLiteral("Connection is invalid.") };
    case GnoteNoteStore::FailureKind::timedOut:
        return { kTimedOut, QStringLiteral("Gnote timed out.") };
    case GnoteNoteStore::FailureKind::failed:
        break;
    }
    return { kGenericError, failure.message };
}

bool holdsText(const GnoteNoteStore::SavedNote& saved, const QString& text)
{
    return AppleNotesCanonicalDocument::normalizedPlaintext(saved.text) == AppleNotesCanonicalDocument::normalizedPlaintext(text);
}

// A create Gnote left unanswered still makes its note when Gnote wakes, with Gnote's own new-note
// text in it; the note is finished as the create would have: the planned text (and notebook) set
// on the note Gnote made for this very call, once, and proved from Gnote's file.
struct LateNote {
    std::shared_ptr<const GnoteNoteStore> store;
    std::shared_ptr<LabelledSerialWorker> worker;
    QString text;
    std::optional<QString> notebook;
    int timeoutMs = 1000;

    void operator()(GnoteNoteStore::Answer<QString> answer) const
    {
        if (!answer) {
            qCWarning(lcAppleNotes, "notes_late_create status=unanswered");
            return;
        }
        // A title taken meanwhile: Gnote made nothing for this call.
        if (answer->isEmpty()) {
            qCInfo(lcAppleNotes, "notes_late_create status=not_created");
            return;
        }
        // Blocking calls: on a worker, never on the application's thread that hands the answer.
        worker->submit([note = *this, uri = *answer] { note.finish(uri); });
    }

    void finish(const QString& uri) const
    {
        bool done = false;
        if (const auto set = store->setNoteContents(uri, text, timeoutMs); set)
            done = *set;
        if (done && notebook) {
            const auto filed = store->addTagToNote(uri, GnoteNoteStore::notebookTag(*notebook), timeoutMs);
            done = filed && *filed;
        }
        // No one waits on this answer: Gnote is given the while it takes to write its file after
        // a long stop, not the script's time-out.
        const bool saved = done
            && store
                   ->awaitSavedNote(
                       uri, [this](const GnoteNoteStore::SavedNote& held) { return holdsText(held, text); }, QDeadlineTimer(kLateSaveMs))
                   .has_value();
        if (saved)
            qCInfo(lcAppleNotes, "notes_late_create status=finished");
        else
            qCCritical(lcAppleNotes, "notes_late_create status=not_finished");
    }
};

class Run {
public:
    Run(std::shared_ptr<const GnoteNoteStore> store, std::shared_ptr<LabelledSerialWorker> lateNotes, const Script& script)
        : m_shared(std::move(store))
        , m_store(*m_shared)
        , m_lateNotes(std::move(lateNotes))
        , m_script(script)
    {
    }

    AppleNotesScriptOutcome outcome()
    {
        std::optional<AppleNotesScriptError> error;
        QStringList values;
        switch (m_script.kind) {
        case Script::Kind::defaultDestination:
            error = defaultDestination(values);
            break;
        case Script::Kind::createNote:
            error = createNote(values);
            break;
        case Script::Kind::readNote:
            error = readNote(values);
            break;
        }
        if (!error)
            return values;
        // The trailer of the scripts that may write: unreachable before the write is -27001.
        const bool trailed = m_script.kind != Script::Kind::readNote;
        if (trailed && !m_writeIssued && (error->number == -1743 || error->number == -600 || error->number == -609))
            return AppleNotesScriptError { -27001, QStringLiteral("Apple Notes automation failed before creation.") };
        return *error;
    }

private:
    template <class T> std::optional<AppleNotesScriptError> take(GnoteNoteStore::Answer<T> answer, T& into)
    {
        if (!answer)
            return scriptError(answer.error());
        into = std::move(*answer);
        return std::nullopt;
    }

    std::optional<AppleNotesScriptError> defaultDestination(QStringList& values)
    {
        QString version;
        if (auto error = take(m_store.version(m_script.timeoutMs), version))
            return error;
        values = { DesktopNotesIdentifiers::accountID(), DesktopNotesIdentifiers::accountName(),
            DesktopNotesIdentifiers::unfiledFolderID(), DesktopNotesIdentifiers::unfiledFolderName() };
        return std::nullopt;
    }

    // The frozen account and folder, found again; a notebook exists while a note is filed in it.
    std::optional<AppleNotesScriptError> findFolder()
    {
        QString version;
        if (auto error = take(m_store.version(m_script.timeoutMs), version))
            return error;
        if (m_script.accountID != DesktopNotesIdentifiers::accountID())
            return AppleNotesScriptError { kGenericError, QStringLiteral("The frozen Notes account is no longer available.") };
        if (m_script.folderID == DesktopNotesIdentifiers::unfiledFolderID())
            return std::nullopt;
        const auto notebook = DesktopNotesIdentifiers::notebookOfFolder(m_script.folderID);
        QStringList filed;
        if (notebook) {
            if (auto error = take(m_store.notesWithTag(GnoteNoteStore::notebookTag(*notebook).toLower(), m_script.timeoutMs), filed))
                return error;
        }
        if (filed.isEmpty())
            return AppleNotesScriptError { kGenericError, QStringLiteral("The frozen Notes folder is no longer available.") };
        m_notebook = notebook;
        return std::nullopt;
    }

    std::optional<AppleNotesScriptError> createNote(QStringList& values)
    {
        if (auto error = findFolder())
            return error;
        m_writeIssued = true;
        QString text = AppleNotesCanonicalDocument::storedPlaintext(m_script.value);
        const QString title = text.section(QLatin1Char('\n'), 0, 0);
        QString uri;
        // The store keeps titles unique and names a note whose title is taken "New Note N",
        // which says nothing of what it holds: a taken title gets a number of its own, and the
        // note's first line, which the store reads as its title, says the same.
        if (!title.trimmed().isEmpty()) {
            if (auto error = take(m_store.createNamedNote(title, m_script.timeoutMs, late(text)), uri))
                return error;
            for (int number = 2; uri.isEmpty() && number <= kNumberedTitleLimit; ++number) {
                const QString numbered = AppleNotesCanonicalDocument::numberedTitle(title, number);
                const QString numberedText = numbered + text.mid(title.size());
                if (auto error = take(m_store.createNamedNote(numbered, m_script.timeoutMs, late(numberedText)), uri))
                    return error;
                if (!uri.isEmpty())
                    text = numberedText;
            }
        }
        if (uri.isEmpty()) {
            if (auto error = take(m_store.createNote(m_script.timeoutMs, late(text)), uri))
                return error;
        }
        if (uri.isEmpty())
            return AppleNotesScriptError { kGenericError, QStringLiteral("Gnote did not create the note.") };
        bool done = false;
        if (auto error = take(m_store.setNoteContents(uri, text, m_script.timeoutMs), done))
            return error;
        if (done && m_notebook) {
            if (auto error = take(m_store.addTagToNote(uri, GnoteNoteStore::notebookTag(*m_notebook), m_script.timeoutMs), done))
                return error;
        }
        if (!done)
            return AppleNotesScriptError { kGenericError, QStringLiteral("Gnote did not store the note's text.") };
        // Gnote writes a note's file a few seconds after a change and loses what it has not
        // written when it ends, as at logout: the note is made once its file holds it.
        if (!savedAs(uri, text))
            return AppleNotesScriptError { kTimedOut, QStringLiteral("Gnote did not save the note in time.") };
        values = { uri, m_script.accountID, m_script.folderID };
        return std::nullopt;
    }

    bool savedAs(const QString& uri, const QString& text) const
    {
        return m_store
            .awaitSavedNote(
                uri, [&text](const GnoteNoteStore::SavedNote& saved) { return holdsText(saved, text); }, QDeadlineTimer(m_script.timeoutMs))
            .has_value();
    }

    GnoteNoteStore::LateAnswer late(const QString& text) const
    {
        return LateNote { m_shared, m_lateNotes, text, m_notebook, m_script.timeoutMs };
    }

    std::optional<AppleNotesScriptError> readNote(QStringList& values)
    {
        if (auto error = findFolder())
            return error;
        const QString& uri = m_script.value;
        const QStringList absent { QString(), m_script.accountID, m_script.folderID, QString(), QString() };
        bool exists = false;
        if (auto error = take(m_store.noteExists(uri, m_script.timeoutMs), exists))
            return error;
        if (!exists) {
            values = absent;
            return std::nullopt;
        }
        QStringList tags;
        if (auto error = take(m_store.tagsForNote(uri, m_script.timeoutMs), tags))
            return error;
        bool inFolder = !m_notebook;
        for (const QString& tag : tags) {
            if (!GnoteNoteStore::isNotebookTag(tag))
                continue;
            inFolder = m_notebook && tag.compare(GnoteNoteStore::notebookTag(*m_notebook), Qt::CaseInsensitive) == 0;
            break;
        }
        if (!inFolder) {
            values = absent;
            return std::nullopt;
        }
        // What Gnote holds in its file, which it loads at its next start, not only in its memory.
        const std::optional<GnoteNoteStore::SavedNote> saved = m_store.savedNote(uri);
        if (!saved) {
            values = absent;
            return std::nullopt;
        }
        values = { uri, m_script.accountID, m_script.folderID, saved->title, saved->text };
        return std::nullopt;
    }

    std::shared_ptr<const GnoteNoteStore> m_shared;
    const GnoteNoteStore& m_store;
    std::shared_ptr<LabelledSerialWorker> m_lateNotes;
    const Script& m_script;
    std::optional<QString> m_notebook;
    bool m_writeIssued = false;
};

} // namespace

std::optional<QString> parseAppleScriptStringLiteral(const QString& expression)
{
    QStringList pieces;
    qsizetype at = 0;
    const QString joiner = QStringLiteral(" & linefeed & ");
    for (;;) {
        if (at >= expression.size() || expression.at(at) != QLatin1Char('"'))
            return std::nullopt;
        ++at;
        QString piece;
        for (;;) {
            if (at >= expression.size())
                return std::nullopt;
            const QChar c = expression.at(at);
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\')) {
                if (at + 1 >= expression.size())
                    return std::nullopt;
                const QChar next = expression.at(at + 1);
                if (next != QLatin1Char('\\') && next != QLatin1Char('"'))
                    return std::nullopt;
                piece.append(next);
                at += 2;
                continue;
            }
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                return std::nullopt;
            piece.append(c);
            ++at;
        }
        ++at;
        pieces.append(piece);
        if (at == expression.size())
            return pieces.join(QLatin1Char('\n'));
        if (expression.mid(at, joiner.size()) != joiner)
            return std::nullopt;
        at += joiner.size();
    }
}

const QString& DesktopNotesIdentifiers::accountID()
{
    static const QString id = QStringLiteral("gnote");
    return id;
}

const QString& DesktopNotesIdentifiers::accountName()
{
    static const QString name = QStringLiteral("Gnote");
    return name;
}

const QString& DesktopNotesIdentifiers::unfiledFolderID()
{
    static const QString id = QStringLiteral("gnote-unfiled");
    return id;
}

const QString& DesktopNotesIdentifiers::unfiledFolderName()
{
    static const QString name = QStringLiteral("Unfiled Notes");
    return name;
}

QString DesktopNotesIdentifiers::shownUnfiledFolderName(InterfaceLanguage language)
{
    const QString shown = fixed_texts::text(QStringLiteral("notes.unfiledFolder"), language);
    return shown.isEmpty() ? unfiledFolderName() : shown;
}

QString DesktopNotesIdentifiers::unfiledBinding()
{
    return accountID() + QChar(0x1F) + unfiledFolderID();
}

QString DesktopNotesIdentifiers::notebookFolderID(const QString& notebook)
{
    return QStringLiteral("gnote-notebook:") + notebook;
}

std::optional<QString> DesktopNotesIdentifiers::notebookOfFolder(const QString& folderID)
{
    const QString prefix = QStringLiteral("gnote-notebook:");
    if (!folderID.startsWith(prefix) || folderID.size() == prefix.size())
        return std::nullopt;
    return folderID.mid(prefix.size());
}

AppleNotesScriptRunner desktopNotesScriptRunner(std::shared_ptr<GnoteNoteStore> store)
{
    if (!store)
        store = std::make_shared<GnoteNoteStore>();
    auto lateNotes = std::make_shared<LabelledSerialWorker>(QStringLiteral("com.venkal.gnote-late-notes"));
    return [store, lateNotes](const QString& wrappedScript) -> AppleNotesScriptOutcome {
        const std::optional<Script> script = compiled(wrappedScript);
        if (!script)
            return AppleNotesScriptNotCompiled {};
        return Run(store, lateNotes, *script).outcome();
    };
}

} // namespace venkal
