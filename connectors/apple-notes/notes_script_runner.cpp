#include "connectors/apple-notes/notes_script_runner.h"

#include "app/localization/fixed_texts.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/apple-notes/apple_notes_log.h"
#include "platform/linux/gnote_note_store.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/files/bounded_file_lock.h"
#include "platform/system/files/durable_ledger_file.h"
#include "platform/system/tasks/labelled_serial_worker.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <type_traits>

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
// text in it. Each titled create is kept in a file from before it is sent until it is answered or
// its note finished: the process waiting on a late answer may end first (a quit, a logout), and
// the note, found again under its title, is then finished at the next start.
class KeptCreates {
public:
    struct Entry {
        QString id;
        QString title;
        QString text;
        std::optional<QString> notebook;
        QDateTime sentAt;
        // The bus's unique name of the Gnote process the create went to; empty when it could not
        // be read (and in files of earlier versions).
        QString owner;
    };

    explicit KeptCreates(QString path)
        : m_file(std::move(path))
    {
    }

    // False when the file cannot be written: the create is then followed in memory only.
    bool add(const Entry& entry)
    {
        return change([&entry](QList<Entry>& entries) { entries.append(entry); });
    }
    void remove(const QString& id)
    {
        change([&id](QList<Entry>& entries) { entries.removeIf([&id](const Entry& kept) { return kept.id == id; }); });
    }
    bool holds(const QString& id)
    {
        const QList<Entry> all = entries();
        return std::any_of(all.cbegin(), all.cend(), [&id](const Entry& kept) { return kept.id == id; });
    }
    QList<Entry> entries()
    {
        QList<Entry> read;
        change([&read](QList<Entry>& entries) {
            read = entries;
            return false;
        });
        return read;
    }

private:
    static constexpr int kLockWaitMs = 2000;

    // `edit` answers whether it changed anything (a void one always did).
    template <class Edit> bool change(Edit edit)
    {
        if (m_file.filePath().isEmpty())
            return false;
        const QMutexLocker locked(&m_mutex);
        const auto lock = m_file.lock(kLockWaitMs);
        if (!lock)
            return false;
        const auto document = m_file.readStore();
        if (!document)
            return false;
        QList<Entry> entries;
        bool keptAside = false;
        if (document->state == OwnedFiles::DocumentState::regular) {
            const std::optional<QList<Entry>> decoded = decode(document->bytes);
            if (!decoded) {
                if (!m_file.keepAside(QStringLiteral("not a list of creates"), *document, {}, QDateTime::currentDateTimeUtc()))
                    return false;
                keptAside = true;
            } else {
                entries = *decoded;
            }
        }
        bool changed = true;
        if constexpr (std::is_same_v<decltype(edit(entries)), bool>)
            changed = edit(entries);
        else
            edit(entries);
        // A file kept aside is started again even by a read.
        if (!changed && !keptAside)
            return true;
        const bool written = m_file.writeStore(encode(entries)).hasValue();
        m_file.reportKeptAside();
        return written;
    }

    static std::optional<QList<Entry>> decode(const QByteArray& bytes)
    {
        const QJsonDocument json = QJsonDocument::fromJson(bytes);
        if (!json.isObject())
            return std::nullopt;
        QList<Entry> entries;
        for (const QJsonValue& value : json.object().value(QStringLiteral("creates")).toArray()) {
            const QJsonObject object = value.toObject();
            Entry entry { object.value(QStringLiteral("id")).toString(), object.value(QStringLiteral("title")).toString(),
                object.value(QStringLiteral("text")).toString(), std::nullopt,
                QDateTime::fromString(object.value(QStringLiteral("sentAt")).toString(), Qt::ISODateWithMs) };
            if (object.contains(QStringLiteral("notebook")))
                entry.notebook = object.value(QStringLiteral("notebook")).toString();
            entry.owner = object.value(QStringLiteral("owner")).toString();
            if (entry.id.isEmpty() || entry.title.isEmpty() || !entry.sentAt.isValid())
                return std::nullopt;
            entries.append(entry);
        }
        return entries;
    }

    static QByteArray encode(const QList<Entry>& entries)
    {
        QJsonArray creates;
        for (const Entry& entry : entries) {
            QJsonObject object { { QStringLiteral("id"), entry.id }, { QStringLiteral("title"), entry.title },
                { QStringLiteral("text"), entry.text }, { QStringLiteral("sentAt"), entry.sentAt.toString(Qt::ISODateWithMs) } };
            if (entry.notebook)
                object.insert(QStringLiteral("notebook"), *entry.notebook);
            if (!entry.owner.isEmpty())
                object.insert(QStringLiteral("owner"), entry.owner);
            creates.append(object);
        }
        return QJsonDocument(QJsonObject { { QStringLiteral("creates"), creates } }).toJson(QJsonDocument::Compact);
    }

    DurableLedgerFile m_file;
    QMutex m_mutex;
};

enum class Finish { finished, personsText, notYet, notFinished };

// The note Gnote made for a kept create, finished with the planned text (and notebook) while it
// holds only what Gnote gave it, and proved from Gnote's file. A note the person has written in
// since is theirs: it is never written over.
// `madeBefore`: when the create's Gnote process has ended and another took its place, the start of
// that other. Only a note the ended process made can be this create's; one made since is the
// person's, in the Gnote they started again.
Finish finishNote(const GnoteNoteStore& store, const QString& uri, const KeptCreates::Entry& entry, int timeoutMs, QDeadlineTimer saving,
    std::optional<QDateTime> madeBefore = std::nullopt)
{
    // Gnote writes a new note's file a few seconds after it makes it: what it holds is judged there.
    const auto saved = store.awaitSavedNote(uri, [](const GnoteNoteStore::SavedNote&) { return true; }, saving);
    if (!saved)
        return Finish::notYet;
    if (holdsText(*saved, entry.text))
        return Finish::finished;
    // Written in since Gnote made it, or made before this create was sent (another note of the
    // title, even one made a moment before): not this create's to finish. The sent time is read
    // before the send on the clock Gnote's dates come from, so Gnote's note is never older.
    const QDateTime made = saved->createdAt();
    if (!saved->untouchedSinceMade() || !made.isValid() || made < entry.sentAt || (madeBefore && made >= *madeBefore))
        return Finish::personsText;
    // What the person types is in Gnote's memory seconds before it is in the file.
    const auto held = store.noteContents(uri, timeoutMs);
    if (!held)
        return Finish::notYet;
    if (AppleNotesCanonicalDocument::normalizedPlaintext(*held) != AppleNotesCanonicalDocument::normalizedPlaintext(saved->text))
        return Finish::personsText;
    bool done = false;
    if (const auto set = store.setNoteContents(uri, entry.text, timeoutMs); set)
        done = *set;
    if (done && entry.notebook) {
        const auto filed = store.addTagToNote(uri, GnoteNoteStore::notebookTag(*entry.notebook), timeoutMs);
        done = filed && *filed;
    }
    const bool proved = done
        && store.awaitSavedNote(uri, [&entry](const GnoteNoteStore::SavedNote& now) { return holdsText(now, entry.text); }, saving)
               .has_value();
    return proved ? Finish::finished : Finish::notFinished;
}

void logFinish(Finish finish)
{
    switch (finish) {
    case Finish::finished:
        qCInfo(lcAppleNotes, "notes_late_create status=finished");
        break;
    case Finish::personsText:
        qCInfo(lcAppleNotes, "notes_late_create status=kept_persons_text");
        break;
    case Finish::notYet:
        qCInfo(lcAppleNotes, "notes_late_create status=not_yet");
        break;
    case Finish::notFinished:
        qCCritical(lcAppleNotes, "notes_late_create status=not_finished");
        break;
    }
}

// What the notes' blocking calls share: the store, the kept creates and the worker that finishes
// notes off the application's thread, one at a time, so no note is finished twice.
struct LateNotes {
    std::shared_ptr<const GnoteNoteStore> store;
    std::shared_ptr<KeptCreates> kept;
    std::shared_ptr<LabelledSerialWorker> worker;
    std::atomic<bool> looking { false };
    // This process's creates still waiting on their answer: their answer finishes them.
    QMutex mutex;
    QSet<QString> waiting;

    void wait(const QString& id)
    {
        const QMutexLocker locked(&mutex);
        waiting.insert(id);
    }
    void answered(const QString& id)
    {
        const QMutexLocker locked(&mutex);
        waiting.remove(id);
    }
    bool isWaiting(const QString& id)
    {
        const QMutexLocker locked(&mutex);
        return waiting.contains(id);
    }

    // Every kept create no answer will reach, its note finished once Gnote holds it under its
    // title; one pass at a time. The kept file is read on the worker: a look is asked for at the
    // start, on the main thread, before every script, after every late answer and whenever
    // Gnote's name changes owner. A pass that leaves a create kept (Gnote stopped, so no answer;
    // the note not made yet) is made again after a while, longer each time up to a bound, so the
    // note is finished soon after Gnote wakes, though nothing else asks Gnote anything.
    static void look(const std::shared_ptr<LateNotes>& self)
    {
        self->againMs = kFirstAgainMs;
        lookNow(self);
    }
    static void lookNow(const std::shared_ptr<LateNotes>& self)
    {
        if (self->looking.exchange(true))
            return;
        self->worker->submit([self] {
            self->looking = false;
            bool left = false;
            for (const KeptCreates::Entry& entry : self->kept->entries()) {
                if (self->isWaiting(entry.id))
                    continue;
                // A stopped Gnote that has not made the note in a day is not taken to make it.
                if (entry.sentAt.addDays(1) < QDateTime::currentDateTimeUtc()) {
                    self->kept->remove(entry.id);
                    continue;
                }
                // The process the create went to has ended when another owns the name now: what
                // it never made it never will, and a note made since is the person's.
                std::optional<QDateTime> madeBefore;
                if (!entry.owner.isEmpty()) {
                    const auto owner = self->store->owner(kFindMs);
                    if (!owner) {
                        left = true;
                        continue;
                    }
                    if (*owner != entry.owner)
                        madeBefore = self->store->ownerStartedAt(*owner, kFindMs).value_or(entry.sentAt);
                }
                const auto uri = self->store->findNote(entry.title, kFindMs);
                if (!uri) {
                    qCInfo(lcAppleNotes, "notes_late_create status=look_unanswered");
                    left = true;
                    continue;
                }
                if (uri->isEmpty()) {
                    if (madeBefore) {
                        qCInfo(lcAppleNotes, "notes_late_create status=owner_ended");
                        self->kept->remove(entry.id);
                    } else {
                        left = true;
                    }
                    continue;
                }
                const Finish finish = finishNote(*self->store, *uri, entry, kFindMs, QDeadlineTimer(kLateSaveMs), madeBefore);
                logFinish(finish);
                if (finish == Finish::finished || finish == Finish::personsText)
                    self->kept->remove(entry.id);
                else
                    left = true;
            }
            if (left)
                lookAgainLater(self);
        });
    }
    static void lookAgainLater(const std::shared_ptr<LateNotes>& self)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || self->againArmed.exchange(true))
            return;
        const int wait = self->againMs.load();
        self->againMs = std::min(wait * 2, kLastAgainMs);
        QMetaObject::invokeMethod(
            application,
            [application, wait, weak = std::weak_ptr<LateNotes>(self)] {
                QTimer::singleShot(wait, application, [weak] {
                    if (const std::shared_ptr<LateNotes> self = weak.lock()) {
                        self->againArmed = false;
                        lookNow(self);
                    }
                });
            },
            Qt::QueuedConnection);
    }
    // Looks again whenever Gnote's name changes owner (Gnote started again, or gone), while
    // these notes are in use.
    static void watchOwner(const std::shared_ptr<LateNotes>& self)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [application, weak = std::weak_ptr<LateNotes>(self)] {
                const std::shared_ptr<LateNotes> self = weak.lock();
                if (!self)
                    return;
                auto* context = new QObject(application);
                self->store->watchOwner(context, [context, weak] {
                    if (const std::shared_ptr<LateNotes> self = weak.lock())
                        look(self);
                    else
                        context->deleteLater();
                });
            },
            Qt::QueuedConnection);
    }

    static constexpr int kFirstAgainMs = 2000;
    static constexpr int kLastAgainMs = 30000;
    std::atomic<bool> againArmed { false };
    std::atomic<int> againMs { kFirstAgainMs };
    static constexpr int kFindMs = 5000;
};

// The answer of a create that came after its time-out: the planned text set on the very note
// Gnote made for that call, unless a look under its title finished it first.
struct LateNote {
    std::shared_ptr<LateNotes> notes;
    KeptCreates::Entry entry;
    bool kept = false;
    int timeoutMs = 1000;
    // The title as planned, and the number the create's title carries (1: none), so a title
    // taken late is numbered on from there.
    QString plannedTitle;
    int number = 1;

    void operator()(GnoteNoteStore::Answer<QString> answer) const
    {
        if (!answer) {
            qCWarning(lcAppleNotes, "notes_late_create status=unanswered");
            // No answer is coming: the note, should Gnote make it, is looked for under its title.
            notes->answered(entry.id);
            if (kept)
                LateNotes::look(notes);
            return;
        }
        // Blocking calls: on a worker, never on the application's thread that hands the answer.
        // A title another client took between the look before the create and Gnote waking: Gnote
        // made nothing for this call, and the create is numbered as a title taken in time is.
        if (answer->isEmpty())
            notes->worker->submit([note = *this] { note.numberOn(); });
        else
            notes->worker->submit([note = *this, uri = *answer] { note.finish(uri); });
        // Gnote answers again: a look it left unanswered while stopped is made now.
        LateNotes::look(notes);
    }

    void numberOn() const
    {
        notes->answered(entry.id);
        if (kept && !notes->kept->holds(entry.id))
            return;
        // An untitled create has no title to number: Gnote made nothing for it.
        if (plannedTitle.isEmpty()) {
            qCInfo(lcAppleNotes, "notes_late_create status=not_created");
            return;
        }
        // The title's note is another's: this create's entry no longer finds anything under it.
        if (kept)
            notes->kept->remove(entry.id);
        for (int next = number + 1; next <= kNumberedTitleLimit; ++next) {
            const QString numbered = AppleNotesCanonicalDocument::numberedTitle(plannedTitle, next);
            const auto standing = notes->store->findNote(numbered, LateNotes::kFindMs);
            if (!standing)
                break;
            if (!standing->isEmpty())
                continue;
            LateNote create = *this;
            create.entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            create.entry.title = numbered;
            create.entry.text = numbered + entry.text.mid(entry.title.size());
            create.entry.sentAt = QDateTime::currentDateTimeUtc();
            create.entry.owner = notes->store->owner(LateNotes::kFindMs).valueOr(QString());
            create.number = next;
            notes->wait(create.entry.id);
            create.kept = notes->kept->add(create.entry);
            const GnoteNoteStore::Answer<QString> made = notes->store->createNamedNote(numbered, LateNotes::kFindMs, create);
            // Unanswered again: its own late answer carries on from here.
            if (!made && made.error().kind == GnoteNoteStore::FailureKind::timedOut)
                return;
            if (made && !made->isEmpty()) {
                create.finish(*made);
                return;
            }
            notes->answered(create.entry.id);
            if (create.kept)
                notes->kept->remove(create.entry.id);
            if (!made)
                break;
        }
        qCCritical(lcAppleNotes, "notes_late_create status=not_created");
    }

    void finish(const QString& uri) const
    {
        notes->answered(entry.id);
        if (kept && !notes->kept->holds(entry.id))
            return;
        // No one waits on this answer: Gnote is given the while it takes to write its file after
        // a long stop, not the script's time-out.
        const Finish finish = finishNote(*notes->store, uri, entry, timeoutMs, QDeadlineTimer(kLateSaveMs));
        logFinish(finish);
        if (kept && finish != Finish::notYet && finish != Finish::notFinished)
            notes->kept->remove(entry.id);
    }
};

class Run {
public:
    Run(std::shared_ptr<LateNotes> lateNotes, const Script& script)
        : m_lateNotes(std::move(lateNotes))
        , m_store(*m_lateNotes->store)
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
        QString text = AppleNotesCanonicalDocument::storedPlaintext(m_script.value);
        const QString title = text.section(QLatin1Char('\n'), 0, 0);
        QString uri;
        // The store keeps titles unique and names a note whose title is taken "New Note N",
        // which says nothing of what it holds: a taken title gets a number of its own, and the
        // note's first line, which the store reads as its title, says the same.
        if (!title.trimmed().isEmpty()) {
            if (auto error = take(createNamed(title, text, title, 1), uri))
                return error;
            for (int number = 2; uri.isEmpty() && number <= kNumberedTitleLimit; ++number) {
                const QString numbered = AppleNotesCanonicalDocument::numberedTitle(title, number);
                const QString numberedText = numbered + text.mid(title.size());
                if (auto error = take(createNamed(numbered, numberedText, title, number), uri))
                    return error;
                if (!uri.isEmpty())
                    text = numberedText;
            }
        }
        if (uri.isEmpty()) {
            m_writeIssued = true;
            if (auto error = take(m_store.createNote(m_script.timeoutMs, late(entryFor({}, text), false)), uri))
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

    KeptCreates::Entry entryFor(const QString& title, const QString& text) const
    {
        return { QUuid::createUuid().toString(QUuid::WithoutBraces), title, text, m_notebook, QDateTime::currentDateTimeUtc() };
    }

    GnoteNoteStore::LateAnswer late(const KeptCreates::Entry& entry, bool kept, const QString& plannedTitle = {}, int number = 1) const
    {
        return LateNote { m_lateNotes, entry, kept, m_script.timeoutMs, plannedTitle, number };
    }

    // A titled create is kept before it is sent, so its note can be found again under the title
    // should the answer never reach this process; an answer in time ends the keeping.
    // A title a note already holds is not sent: Gnote would refuse it, and a refusal Gnote gives
    // late (stopped at the create) comes when no one waits on it. The title is numbered at once
    // instead, so a create that goes out is for a title no note held just before it, and a note
    // found later under it, made after the send, is this create's. Only a title another client
    // takes after this look is refused late, and numbered on then.
    GnoteNoteStore::Answer<QString> createNamed(const QString& title, const QString& text, const QString& plannedTitle, int number)
    {
        const GnoteNoteStore::Answer<QString> standing = m_store.findNote(title, m_script.timeoutMs);
        if (!standing || !standing->isEmpty())
            return standing ? GnoteNoteStore::Answer<QString>(QString()) : standing;
        m_writeIssued = true;
        KeptCreates::Entry entry = entryFor(title, text);
        entry.owner = m_store.owner(m_script.timeoutMs).valueOr(QString());
        m_lateNotes->wait(entry.id);
        const bool kept = m_lateNotes->kept->add(entry);
        GnoteNoteStore::Answer<QString> answer = m_store.createNamedNote(title, m_script.timeoutMs, late(entry, kept, plannedTitle, number));
        if (!answer && answer.error().kind == GnoteNoteStore::FailureKind::timedOut)
            return answer;
        m_lateNotes->answered(entry.id);
        if (kept)
            m_lateNotes->kept->remove(entry.id);
        return answer;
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

    std::shared_ptr<LateNotes> m_lateNotes;
    const GnoteNoteStore& m_store;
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

AppleNotesScriptRunner desktopNotesScriptRunner(std::shared_ptr<GnoteNoteStore> store, std::optional<QString> keptCreatesPath)
{
    if (!store)
        store = std::make_shared<GnoteNoteStore>();
    auto lateNotes = std::make_shared<LateNotes>();
    lateNotes->store = store;
    lateNotes->kept = std::make_shared<KeptCreates>(keptCreatesPath.value_or(AppFolders::ledgerFilePath(QStringLiteral("Venkal/gnote-unanswered-creates-v1.json"))));
    lateNotes->worker = std::make_shared<LabelledSerialWorker>(QStringLiteral("com.venkal.gnote-late-notes"));
    // Creates an earlier run left unanswered, finished once their notes are found.
    LateNotes::watchOwner(lateNotes);
    LateNotes::look(lateNotes);
    return [lateNotes](const QString& wrappedScript) -> AppleNotesScriptOutcome {
        const std::optional<Script> script = compiled(wrappedScript);
        if (!script)
            return AppleNotesScriptNotCompiled {};
        // Every use of the store looks again for notes a stopped Gnote has made since.
        LateNotes::look(lateNotes);
        return Run(lateNotes, *script).outcome();
    };
}

} // namespace venkal
