// Fills the profile of the current XDG folders with a large Studio Mine and a History at its
// bound, written by the program's own stores (the files are what the program writes), for
// measuring the program on them:
//
//   venkal-profile-seed [--assistants N] [--history-megabytes M] [--namespace NS]
//
// --assistants N: N custom assistants ("Assistant 1" to "Assistant N", each with instructions
// of a few lines) after the workspace's own, the first run counted as done. --history-megabytes
// M: History's most entries (input dictations, newest first), whose texts make about M MB on
// disk; 0 leaves History as it is. Without --namespace the keys are the signed-out profile's.
// Each document is read back through a new store once written: the tool exits 1 when the
// program would not read what was meant.

#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/storage/background_file_store.h"
#include "platform/system/files/user_defaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <future>

using namespace venkal;

namespace {

constexpr int kExitSeeded = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNotReadBack = 1;

// A paragraph of dictated prose repeated to `length` characters.
QString longText(qsizetype length, int index)
{
    const QString sentence = QStringLiteral("Dictation %1 about the quarterly figures, read aloud in one long take. ").arg(index);
    QString text;
    text.reserve(length + sentence.size());
    while (text.size() < length)
        text += sentence;
    text.truncate(length);
    return text;
}

QList<ExpressionAgent> customAssistants(int count)
{
    QList<ExpressionAgent> agents;
    agents.reserve(count);
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int index = 1; index <= count; ++index) {
        ExpressionAgent agent = ExpressionAgent::newCustomDraft();
        agent.name = QStringLiteral("Assistant %1").arg(index);
        agent.summary = QStringLiteral("Rewrites dictation %1 for the team's weekly notes.").arg(index);
        agent.instructions = QStringLiteral("Keep the speaker's meaning. Write short sentences.\n"
                                            "Use the team's words for its projects.\nEnd with the next step, if one was said.");
        agent.createdAt = first.addSecs(index);
        agents.append(agent);
    }
    return agents;
}

QList<ExpressionHistoryEntry> longEntries(int megabytes)
{
    const qsizetype entries = ExpressionHistoryStore::maxEntries;
    // The output and the transcript each carry half of an entry's share.
    const qsizetype textLength = qsizetype(megabytes) * 1024 * 1024 / entries / 2;
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-60);
    QList<ExpressionHistoryEntry> list;
    list.reserve(entries);
    for (qsizetype index = 0; index < entries; ++index) {
        ExpressionHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = newest.addSecs(-60 * index);
        const QString text = longText(textLength, int(index));
        entry.outputText = HistoryText(text);
        entry.transcript = HistoryText(text);
        entry.agentName = QStringLiteral("AI Dictation");
        entry.flowKind = AgentFlowKind::input;
        entry.recordingDurationSeconds = 612.5;
        entry.characterCount = textLength;
        entry.deliveryAppIdentifier = QStringLiteral("org.gnome.TextEditor");
        entry.confirmedInsertion = true;
        list.append(entry);
    }
    return list;
}

void scope(ScopedFileDataStore& storage, const std::optional<QString>& space)
{
    if (space)
        storage.setNamespace(space, std::nullopt, false);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes custom assistants and a History at its bound into the current profile."));
    parser.addHelpOption();
    const QCommandLineOption assistantsOption(
        QStringLiteral("assistants"), QStringLiteral("Custom assistants to add."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption historyOption(QStringLiteral("history-megabytes"),
        QStringLiteral("History's most entries, about M MB of text; 0 leaves History alone."), QStringLiteral("M"),
        QStringLiteral("0"));
    const QCommandLineOption spaceOption(QStringLiteral("namespace"),
        QStringLiteral("The account namespace, e.g. firebase.<uid>.live; none writes the signed-out profile's keys."),
        QStringLiteral("NS"));
    parser.addOption(assistantsOption);
    parser.addOption(historyOption);
    parser.addOption(spaceOption);
    parser.process(app);

    bool assistantsRead = false;
    bool historyRead = false;
    const int assistants = parser.value(assistantsOption).toInt(&assistantsRead);
    const int megabytes = parser.value(historyOption).toInt(&historyRead);
    QTextStream err(stderr);
    if (!assistantsRead || !historyRead || assistants < 0 || megabytes < 0 || megabytes > 1024) {
        err << "venkal-profile-seed: --assistants and --history-megabytes take a count (megabytes up to 1024)\n";
        return kExitUsage;
    }
    std::optional<QString> space;
    if (parser.isSet(spaceOption)) {
        space = parser.value(spaceOption).trimmed();
        if (space->isEmpty()) {
            err << "venkal-profile-seed: --namespace needs a name\n";
            return kExitUsage;
        }
    }

    const std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    const std::shared_ptr<BackgroundFileStore> files = BackgroundFileStore::shared();
    QTextStream out(stdout);

    if (assistants > 0) {
        ExpressionWorkspaceStore store(defaults, files);
        scope(store.storage(), space);
        ExpressionWorkspace workspace
            = store.loadRaw(InterfaceLanguage::english).value_or(ExpressionWorkspace::defaultWorkspace(InterfaceLanguage::english));
        workspace.hasCompletedOnboarding = true;
        const qsizetype before = workspace.userCustomAgents().size();
        workspace.agents.append(customAssistants(assistants));
        store.save(workspace);
        std::promise<bool> written;
        store.afterWriting([&written](bool onDisk) { written.set_value(onDisk); });
        if (!written.get_future().get()) {
            err << "venkal-profile-seed: the workspace was not written\n";
            return kExitNotReadBack;
        }
        ExpressionWorkspaceStore reader(defaults, files);
        scope(reader.storage(), space);
        const std::optional<ExpressionWorkspace> read = reader.loadRaw(InterfaceLanguage::english);
        const qsizetype custom = read ? read->userCustomAgents().size() : 0;
        if (custom != before + assistants) {
            err << "venkal-profile-seed: the workspace reads back " << custom << " custom assistants, not "
                << before + assistants << "\n";
            return kExitNotReadBack;
        }
        out << "custom assistants: " << custom << "\n";
    }

    if (megabytes > 0) {
        const QList<ExpressionHistoryEntry> entries = longEntries(megabytes);
        {
            ExpressionHistoryStore store(defaults, files);
            scope(store.storage(), space);
            store.save(entries);
            if (!store.writeNow()) {
                err << "venkal-profile-seed: History was not written\n";
                return kExitNotReadBack;
            }
        }
        ExpressionHistoryStore reader(defaults, files);
        scope(reader.storage(), space);
        const QList<ExpressionHistoryEntry> read = reader.load();
        // The moment is stored to the millisecond: the entries are told apart by id and text.
        const bool same = std::equal(read.cbegin(), read.cend(), entries.cbegin(), entries.cend(),
            [](const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b) {
                return a.id == b.id && a.outputText == b.outputText && a.transcript == b.transcript && a.flowKind == b.flowKind;
            });
        if (!same) {
            err << "venkal-profile-seed: History reads back " << read.size() << " entries, not the "
                << entries.size() << " written\n";
            return kExitNotReadBack;
        }
        const std::optional<OwnedFiles::FileIdentity> file = reader.storage().identity(ExpressionHistoryStore::storageKey());
        out << "History: " << read.size() << " entries";
        if (file)
            out << ", " << QString::number(double(file->size) / 1e6, 'f', 1) << " MB";
        out << "\n";
    }
    return kExitSeeded;
}
