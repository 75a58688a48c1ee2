// Obsidian notes: their names and text, the create-only write and each read-back refusal.

#include "app/actions/content_action_records.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/mcp_client_manager.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/fixtures/vault_note_outcome.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"
#include "voice-workflows/voice_workflow_client_execution_policy.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include <yaml.h>

#include <sys/stat.h>
#include <unistd.h>

namespace venkal {
namespace {

using M = MCPClientManager;
using Error = MCPClientManagerError;

const QString kLinkedInbox = QStringLiteral("Nothing was written: the vault's \"Venkal Inbox\" folder is a link to another "
                                            "place. Make it a folder inside the vault, then try again.");

const QDateTime kNoon(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime);

QString titlePart(const QString& name)
{
    // yyyy-MM-dd-HHmmss-xxxxxxxx-<part>.md
    return name.mid(27, name.size() - 27 - 3);
}

TEST(ObsidianFileNames, TitlePartRules)
{
    const QString name = M::obsidianNoteFileName(QStringLiteral("Plan: a/b?"), kNoon);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2026-01-02-030405-[0-9a-f]{8}-")).match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(titlePart(name), QStringLiteral("Plan  a b"));
    EXPECT_EQ(titlePart(M::obsidianNoteFileName(QStringLiteral(" /:? "), kNoon)), QStringLiteral("voice-note"));
    EXPECT_EQ(titlePart(M::obsidianContentActionFileName(QStringLiteral(""), kNoon)), QStringLiteral("content-action"));
    EXPECT_EQ(titlePart(M::obsidianNoteFileName(QString(50, u'x'), kNoon)), QString(36, u'x'));
    // The cut comes after trimming: a 36th character that is a space stays.
    EXPECT_EQ(titlePart(M::obsidianNoteFileName(QString(35, u'a') + QStringLiteral(" bcd"), kNoon)), QString(35, u'a') + u' ');
    EXPECT_NE(M::obsidianNoteFileName(QStringLiteral("same"), kNoon), M::obsidianNoteFileName(QStringLiteral("same"), kNoon));
}

TEST(ObsidianFileNames, ControlCharactersBecomeSpacesDirectionMarksStayAndLongCharactersFit255Bytes)
{
    EXPECT_EQ(titlePart(M::obsidianNoteFileName(QString::fromUtf8("a\nb\u200Fc\td"), kNoon)), QString::fromUtf8("a b\u200Fc d"));
    // A family emoji is one user-perceived character of 25 bytes: 36 of them would make a name
    // of 900 bytes. The name keeps whole ones and fits.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QString title;
    for (int i = 0; i < 36; ++i)
        title += family;
    const QString name = M::obsidianNoteFileName(title, kNoon);
    EXPECT_LE(name.toUtf8().size(), 255);
    const QString part = titlePart(name);
    EXPECT_FALSE(part.isEmpty());
    EXPECT_EQ(part.size() % family.size(), 0);
    EXPECT_TRUE(part.startsWith(family));
}

TEST(ObsidianNoteText, FrontMatterByteForByte)
{
    const QDateTime created(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    EXPECT_EQ(M::obsidianStandaloneNote(QStringLiteral("Plan"), QStringLiteral("Buy milk"), QStringLiteral("#a #b"), std::nullopt,
                  std::nullopt, false, false, created),
        QStringLiteral("---\ntitle: \"Plan\"\ncreated: 2026-01-02T03:04:05Z\nsource: venkal-voice-workflow\ntags: [\"a\", \"b\"]\n---\n\nBuy milk\n"));
    EXPECT_EQ(M::obsidianStandaloneNote(QString::fromUtf8("  \"Q\" a/b 中 "), QStringLiteral("  body \n"), std::nullopt,
                  QStringList { QStringLiteral("two words"), QStringLiteral("x/y") }, QStringLiteral("one, two three"), false, true, created),
        QString::fromUtf8("---\ntitle: \"\\\"Q\\\" a\\/b 中\"\ncreated: 2026-01-02T03:04:05Z\nsource: venkal-voice-workflow\n"
                          "tags: [\"two words\",\"x\\/y\"]\naliases: [\"one\", \"two\", \"three\"]\n---\n\n  body \n\n"));
    // A blank title not marked authoritative is the product's name; an authoritative one is kept.
    EXPECT_TRUE(M::obsidianStandaloneNote(QStringLiteral("  "), QStringLiteral("c"), std::nullopt, std::nullopt, std::nullopt, false,
                    false, created)
                    .contains(QStringLiteral("\ntitle: \"Venkal\"\n")));
    EXPECT_TRUE(M::obsidianStandaloneNote(QString(), QStringLiteral("c"), std::nullopt, std::nullopt, std::nullopt, true, false, created)
                    .contains(QStringLiteral("\ntitle: \"\"\n")));
    // Exact tags present but empty still give the line; no tags at all give none.
    EXPECT_TRUE(M::obsidianStandaloneNote(QStringLiteral("t"), QStringLiteral("c"), std::nullopt, QStringList(), std::nullopt, false,
                    false, created)
                    .contains(QStringLiteral("\ntags: []\n")));
    EXPECT_FALSE(M::obsidianStandaloneNote(QStringLiteral("t"), QStringLiteral("c"), std::nullopt, std::nullopt, std::nullopt, false,
                     false, created)
                     .contains(QStringLiteral("tags:")));
}

// The note's front matter as a YAML reader sees it: each top-level key with its scalar or its
// list of scalars, or why it is not one mapping of those.
struct FrontMatter {
    QMap<QString, QStringList> values;
    QString error;
};

FrontMatter readFrontMatter(const QString& note)
{
    FrontMatter read;
    if (!note.startsWith(QStringLiteral("---\n"))) {
        read.error = QStringLiteral("no front matter");
        return read;
    }
    const qsizetype end = note.indexOf(QStringLiteral("\n---\n"), 4);
    const QByteArray yaml = note.mid(4, end - 4).toUtf8();
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(yaml.constData()), size_t(yaml.size()));
    int depth = 0;
    QString key;
    bool inList = false;
    for (bool done = false; !done;) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            read.error = QString::fromUtf8(parser.problem ? parser.problem : "unreadable");
            break;
        }
        const QString scalar = event.type == YAML_SCALAR_EVENT
            ? QString::fromUtf8(reinterpret_cast<const char*>(event.data.scalar.value), qsizetype(event.data.scalar.length))
            : QString();
        switch (event.type) {
        case YAML_MAPPING_START_EVENT:
            if (++depth != 1)
                read.error = QStringLiteral("a nested mapping");
            break;
        case YAML_SEQUENCE_START_EVENT:
            if (key.isEmpty() || inList)
                read.error = QStringLiteral("a list in the wrong place");
            inList = true;
            read.values[key];
            break;
        case YAML_SEQUENCE_END_EVENT:
            inList = false;
            key.clear();
            break;
        case YAML_SCALAR_EVENT:
            if (inList) {
                read.values[key].append(scalar);
            } else if (key.isEmpty()) {
                if (read.values.contains(scalar))
                    read.error = QStringLiteral("a key twice: ") + scalar;
                key = scalar;
            } else {
                read.values[key] = QStringList { scalar };
                key.clear();
            }
            break;
        case YAML_STREAM_END_EVENT:
            done = true;
            break;
        default:
            break;
        }
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return read;
}

// Every value of the front matter is a YAML string that reads back as the text it was: a tag or
// alias with a backslash, a quote, a bracket or a carriage return can neither end its list nor
// start a key of its own, and what no store may hold is gone.
TEST(ObsidianNoteText, EveryFrontMatterValueReadsBackAsTheTextItWas)
{
    const QDateTime created(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    struct Case {
        const char* name;
        QString title;
        QString tags;
        std::optional<QStringList> exactTags;
        QString aliases;
        QString readTitle;
        QStringList readTags;
        QStringList readAliases;
    };
    const std::vector<Case> cases {
        { "a trailing backslash and a carriage return that starts a key", QStringLiteral("T"),
            QStringLiteral("a\\ ]\revil:\tpwned"), std::nullopt, QStringLiteral("x\\,\"]\rbad: 1"), QStringLiteral("T"),
            { QStringLiteral("a\\"), QStringLiteral("] evil: pwned") }, { QStringLiteral("x\\"), QStringLiteral("\"] bad:"), QStringLiteral("1") } },
        { "escaped quotes that would end the string", QStringLiteral("Title \\\" x\""), QStringLiteral("a\\\"b x\""),
            std::nullopt, QStringLiteral("y\\\""), QStringLiteral("Title \\\" x\""), { QStringLiteral("a\\\"b"), QStringLiteral("x\"") },
            { QStringLiteral("y\\\"") } },
        { "YAML's own marks", QStringLiteral("--- &a *a !t {k: v} [1] # c"), QStringLiteral("#tag: 'q' {x}"), std::nullopt,
            QStringLiteral("- item"), QStringLiteral("--- &a *a !t {k: v} [1] # c"), { QStringLiteral("tag:"), QStringLiteral("'q'"), QStringLiteral("{x}") },
            { QStringLiteral("-"), QStringLiteral("item") } },
        // A title and a tag are one line, as every other store keeps them.
        { "control characters and line separators", QString::fromUtf8("a\u0001b\u007f\u2028c"), QString(),
            QStringList { QString::fromUtf8("t\u001b[31m"), QStringLiteral("n\u000bl") }, QString(), QStringLiteral("ab c"),
            { QStringLiteral("t[31m"), QStringLiteral("n l") }, {} },
    };
    for (const Case& c : cases) {
        const QString note = M::obsidianStandaloneNote(c.title, QStringLiteral("body"), c.tags.isEmpty() ? std::nullopt : std::optional(c.tags),
            c.exactTags, c.aliases.isEmpty() ? std::nullopt : std::optional(c.aliases), true, false, created);
        const FrontMatter read = readFrontMatter(note);
        ASSERT_EQ(read.error, QString()) << c.name << "\n" << note.toStdString();
        QStringList keys { QStringLiteral("created"), QStringLiteral("source"), QStringLiteral("title") };
        if (!c.readTags.isEmpty())
            keys << QStringLiteral("tags");
        if (!c.readAliases.isEmpty())
            keys << QStringLiteral("aliases");
        keys.sort();
        QStringList found = read.values.keys();
        found.sort();
        EXPECT_EQ(found, keys) << c.name << "\n" << note.toStdString();
        EXPECT_EQ(read.values.value(QStringLiteral("title")), QStringList { c.readTitle }) << c.name;
        EXPECT_EQ(read.values.value(QStringLiteral("tags")), c.readTags) << c.name << "\n" << note.toStdString();
        EXPECT_EQ(read.values.value(QStringLiteral("aliases")), c.readAliases) << c.name << "\n" << note.toStdString();
        EXPECT_FALSE(note.contains(QChar(0x01)) || note.contains(QChar(0x1b)) || note.contains(QChar(0x7f)) || note.contains(QLatin1Char('\r')))
            << c.name;
    }
    // The body too: a NUL or an escape never reaches the Markdown file.
    const QString body = M::obsidianStandaloneNote(QStringLiteral("t"), QStringLiteral("a") + QChar(0) + QStringLiteral("b\u001b[1mc"),
        std::nullopt, std::nullopt, std::nullopt, false, false, created);
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\nab[1mc\n"))) << body.toStdString();
}

class ObsidianVault : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        vault = m_root.filePath(QStringLiteral("vault"));
        ASSERT_TRUE(QDir().mkpath(vault));
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.endpointURLString = QStringLiteral("  ") + vault + QStringLiteral(" ");
    }

    QString inbox() const { return vault + QStringLiteral("/Venkal Inbox"); }

    M::Outcome<MCPDispatchResult> write(VoiceWorkflowCandidate candidate, std::optional<ContentActionPreparedReview> review = std::nullopt,
        M::AuthorizeWrite authorize = {}, std::optional<QStringList> exactTags = std::nullopt)
    {
        if (!authorize)
            authorize = [this] { ++authorizations; return std::optional<ConnectorFailure>(); };
        candidate.toolName = QStringLiteral("obsidian.create_note");
        auto task = manager.dispatchObsidian(
            connector, candidate, classification, review, QStringLiteral("Venkal"), exactTags, authorize, phase);
        return testing::resultOf(task);
    }

    M::Outcome<MCPConnectionTestResult> test(InterfaceLanguage language = InterfaceLanguage::english)
    {
        auto task = manager.runTestObsidian(connector, language);
        return testing::resultOf(task);
    }

    template <class T> static const MCPClientManagerError* error(const M::Outcome<T>& outcome)
    {
        return outcome ? nullptr : outcome.error().template as<MCPClientManagerError>();
    }

    // The moved target's refusal: a failure before the write, around its own detail.
    template <class T> static QString movedDetail(const M::Outcome<T>& outcome)
    {
        const MCPClientManagerError* refusal = error(outcome);
        if (!refusal || refusal->errorCase() != Error::Case::preflightFailure || !refusal->wrapped())
            return QStringLiteral("not a failure before the write");
        const auto* inner = refusal->wrapped()->template as<MCPClientManagerError>();
        return inner && inner->errorCase() == Error::Case::refusedBeforeWrite ? inner->message(InterfaceLanguage::english)
                                                                               : QStringLiteral("no detail");
    }

    QByteArray onlyInboxFile() const
    {
        const QStringList files = inboxFiles();
        if (files.size() != 1)
            return "files: " + files.join(u',').toUtf8();
        QFile file(inbox() + QLatin1Char('/') + files.first());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }

    QStringList inboxFiles() const
    {
        return QDir(inbox()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_root;
    QString vault;
    VoiceWorkflowConnectorConfig connector;
    MCPClientManager manager { nullptr, nullptr, {} };
    std::shared_ptr<MCPDispatchWritePhase> phase = std::make_shared<MCPDispatchWritePhase>();
    std::optional<VoiceWorkflowClassificationResponse> classification
        = VoiceWorkflowClassificationResponse { QStringLiteral("spoken") };
    int authorizations = 0;
};

TEST_F(ObsidianVault, AVoiceNoteIsWrittenAndProvedByteForByte)
{
    VoiceWorkflowCandidate candidate;
    candidate.arguments = { { QStringLiteral("title"), QStringLiteral("Plan") }, { QStringLiteral("content"), QStringLiteral("Buy milk") },
        { QStringLiteral("tags"), QStringLiteral(" ") }, { QStringLiteral("hashtags"), QStringLiteral("a,b") } };
    const auto outcome = write(candidate);
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    ASSERT_EQ(inboxFiles().size(), 1);
    const QString path = inbox() + QLatin1Char('/') + inboxFiles().first();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^---\ntitle: \"Plan\"\ncreated: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\nsource: "
                                                  "venkal-voice-workflow\ntags: \\[\"a\", \"b\"\\]\n---\n\nBuy milk\n$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_EQ(outcome->createdEvidence, (MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::localPath, path,
                                            QFileInfo(vault).canonicalFilePath() }));
    EXPECT_EQ(outcome->responsePreview, inboxFiles().first());
    EXPECT_EQ(outcome->destinationName, QStringLiteral("Obsidian"));
    EXPECT_TRUE(phase->authorizationGranted());
}

TEST_F(ObsidianVault, AReviewedContentActionIsWrittenExactly)
{
    ContentActionPreparedReview review;
    review.itemTitle = QStringLiteral("Summary");
    review.payload = QStringLiteral("---\nmine: yes\n---\n  exact  ");
    const auto outcome = write({}, review);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(inboxFiles().size(), 1);
    EXPECT_TRUE(inboxFiles().first().endsWith(QStringLiteral("-Summary.md")));
    QFile file(inbox() + QLatin1Char('/') + inboxFiles().first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), review.payload.toUtf8());
}

TEST_F(ObsidianVault, RefusalsBeforeTheWriteLeaveNothing)
{
    const auto refused = write({}, std::nullopt, [] { return std::optional<ConnectorFailure>(Error::plain(Error::Case::missingConnector)); });
    ASSERT_NE(error(refused), nullptr);
    EXPECT_EQ(error(refused)->errorCase(), Error::Case::missingConnector);
    EXPECT_FALSE(QFileInfo::exists(inbox()));

    connector.endpointURLString = vault + QStringLiteral("/missing");
    const auto missing = write({});
    ASSERT_NE(error(missing), nullptr);
    EXPECT_EQ(error(missing)->errorCase(), Error::Case::invalidEndpoint);
    EXPECT_EQ(error(missing)->text(), QStringLiteral("Obsidian vault"));
    QFile plain(m_root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    connector.endpointURLString = plain.fileName();
    EXPECT_EQ(error(write({}))->errorCase(), Error::Case::invalidEndpoint);
    EXPECT_EQ(authorizations, 0);

    // An inbox that is a link out of the vault is refused after authorisation, before anything
    // is created.
    connector.endpointURLString = vault;
    const QString outside = m_root.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, inbox()));
    const auto moved = write({});
    ASSERT_NE(error(moved), nullptr);
    EXPECT_EQ(movedDetail(moved), kLinkedInbox);
    EXPECT_TRUE(QDir(outside).isEmpty());
    // Authorised, yet nothing can have been written: a definite failure, which may be tried again.
    ASSERT_TRUE(phase->authorizationGranted());
    const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(moved.error(), true);
    EXPECT_EQ(receipt.terminal, ConnectedAppDispatchTerminal::failedBeforeWrite);
    EXPECT_TRUE(receipt.retryAllowed);
    EXPECT_EQ(VoiceWorkflowClientExecutionPolicy::failedWriteLedgerStatus(true, *error(moved)),
        VoiceWorkflowPlanStepLedgerStatus::failed);
}

TEST_F(ObsidianVault, ALinkedInboxInsideTheVaultIsRefusedToo)
{
    // Even a link that stays in the vault: the write goes through the inbox's own descriptor,
    // never through a link.
    ASSERT_TRUE(QDir().mkpath(vault + QStringLiteral("/Other/Venkal Inbox")));
    ASSERT_TRUE(QFile::link(vault + QStringLiteral("/Other/Venkal Inbox"), inbox()));
    const auto outcome = write({});
    ASSERT_NE(error(outcome), nullptr);
    EXPECT_EQ(movedDetail(outcome), kLinkedInbox);
    EXPECT_TRUE(QDir(vault + QStringLiteral("/Other/Venkal Inbox")).isEmpty());
}

TEST_F(ObsidianVault, AVaultReachedThroughALinkIsAccepted)
{
    const QString linked = m_root.filePath(QStringLiteral("linked-vault"));
    ASSERT_TRUE(QFile::link(vault, linked));
    connector.endpointURLString = linked;
    const auto outcome = write({});
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(outcome->createdEvidence->targetContainerID, QFileInfo(vault).canonicalFilePath());
    EXPECT_TRUE(outcome->createdEvidence->objectID.startsWith(linked + QStringLiteral("/Venkal Inbox/")));
}

TEST_F(ObsidianVault, ReadBackRefusals)
{
    ASSERT_TRUE(QDir().mkpath(inbox() + QStringLiteral("/sub")));
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto refusal = [&](const QString& path) -> QString {
        const auto read = M::readObsidianRegularFile(path, vault);
        if (read)
            return QStringLiteral("read");
        const auto* e = read.error().as<MCPClientManagerError>();
        return e ? e->text() : read.error().description();
    };
    ASSERT_TRUE(put(inbox() + QStringLiteral("/note.md"), "hello"));
    const auto good = M::readObsidianRegularFile(inbox() + QStringLiteral("/note.md"), vault);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->data, QByteArray("hello"));
    EXPECT_EQ(good->targetPath, QFileInfo(vault).canonicalFilePath());

    EXPECT_EQ(refusal(inbox() + QStringLiteral("/sub/../note.md")), QStringLiteral("Obsidian reference is not canonical."));
    ASSERT_TRUE(QFile::link(inbox() + QStringLiteral("/note.md"), inbox() + QStringLiteral("/link.md")));
    EXPECT_EQ(refusal(inbox() + QStringLiteral("/link.md")), QStringLiteral("Obsidian exact file is unavailable."));
    EXPECT_EQ(refusal(inbox() + QStringLiteral("/absent.md")), QStringLiteral("Obsidian exact file is unavailable."));
    // A pipe nobody writes: refused at once, never waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(inbox() + QStringLiteral("/pipe.md")).constData(), 0600), 0);
    EXPECT_EQ(refusal(inbox() + QStringLiteral("/pipe.md")), QStringLiteral("Obsidian readback is not a bounded regular file."));
    ASSERT_TRUE(put(inbox() + QStringLiteral("/big.md"), QByteArray(2'000'001, 'x')));
    EXPECT_EQ(refusal(inbox() + QStringLiteral("/big.md")), QStringLiteral("Obsidian readback is not a bounded regular file."));
    ASSERT_TRUE(put(inbox() + QStringLiteral("/limit.md"), QByteArray(2'000'000, 'x')));
    EXPECT_EQ(refusal(inbox() + QStringLiteral("/limit.md")), QStringLiteral("read"));
    ASSERT_TRUE(put(inbox() + QStringLiteral("/sub/deep.md"), "x"));
    EXPECT_EQ(refusal(inbox() + QStringLiteral("/sub/deep.md")), QStringLiteral("Obsidian readback escaped the confirmed vault."));
    ASSERT_TRUE(put(vault + QStringLiteral("/top.md"), "x"));
    EXPECT_EQ(refusal(vault + QStringLiteral("/top.md")), QStringLiteral("Obsidian readback escaped the confirmed vault."));
    ASSERT_TRUE(put(inbox() + QStringLiteral("/empty.md"), ""));
    EXPECT_EQ(refusal(inbox() + QStringLiteral("/empty.md")), QStringLiteral("Obsidian readback exceeds the content bound."));
}

// The read-back reads at most 2,000,000 bytes: a note up to that is written and proved, a larger
// one (counted in bytes, so three-byte characters reach it sooner) is refused before anything is
// made, in words, as a failure that can be tried again.
TEST_F(ObsidianVault, ANoteIsWrittenUpToTheReadBackBoundAndRefusedBeyondItBeforeAnythingIsMade)
{
    struct Case {
        const char* name;
        QString payload;
        bool written;
    };
    const QString han(QChar(0x4E2D));
    const Case cases[] {
        { "exactly the bound", QString(2'000'000, u'x'), true },
        { "one byte over", QString(2'000'001, u'x'), false },
        { "three-byte characters over it", QString(666'667, han.at(0)), false },
    };
    for (const Case& c : cases) {
        for (const QString& name : inboxFiles())
            ASSERT_TRUE(QFile::remove(inbox() + QLatin1Char('/') + name));
        ContentActionPreparedReview review;
        review.payload = c.payload;
        const auto outcome = write({}, review);
        if (c.written) {
            ASSERT_TRUE(outcome) << c.name << ": " << outcome.error().description().toStdString();
            EXPECT_EQ(inboxFiles().size(), 1) << c.name;
            continue;
        }
        ASSERT_NE(error(outcome), nullptr) << c.name;
        EXPECT_TRUE(inboxFiles().isEmpty()) << c.name;
        EXPECT_EQ(movedDetail(outcome), QStringLiteral("Nothing was written: the note is larger than a vault note may be "
                                                       "(2,000,000 bytes at most). Shorten it, then try again."))
            << c.name;
        const ConnectedAppDispatchReceipt receipt = ConnectedAppReceiptClassifier::classify(outcome.error(), true);
        EXPECT_EQ(receipt.terminal, ConnectedAppDispatchTerminal::failedBeforeWrite) << c.name;
    }
}

TEST_F(ObsidianVault, TheTranscriptIsTheNoteTextOnlyWhenTheCandidateGivesNone)
{
    struct Case {
        const char* name;
        std::optional<QString> transcript;
        std::optional<QString> preview;
        std::optional<QString> contentArgument;
        QString content;
    };
    const Case cases[] {
        { "transcript, normalised", QStringLiteral("  spoken\r\n\r\n\r\nwords  "), std::nullopt, std::nullopt,
            QStringLiteral("spoken\n\nwords") },
        { "preview before transcript", QStringLiteral("spoken"), QStringLiteral("previewed"), std::nullopt,
            QStringLiteral("previewed") },
        { "argument before transcript", QStringLiteral("spoken"), std::nullopt, QStringLiteral(" said "),
            QStringLiteral("said") },
        { "no classification", std::nullopt, std::nullopt, std::nullopt, QString() },
    };
    for (const Case& c : cases) {
        QDir(inbox()).removeRecursively();
        classification.reset();
        if (c.transcript)
            classification = VoiceWorkflowClassificationResponse { *c.transcript };
        VoiceWorkflowCandidate candidate;
        candidate.arguments.insert(QStringLiteral("title"), QStringLiteral("T"));
        candidate.contentPreview = c.preview;
        if (c.contentArgument)
            candidate.arguments.insert(QStringLiteral("content"), *c.contentArgument);
        const auto outcome = write(candidate);
        ASSERT_TRUE(outcome) << c.name;
        const QByteArray text = onlyInboxFile();
        EXPECT_TRUE(text.endsWith("---\n\n" + c.content.toUtf8() + "\n")) << c.name << ": " << text.toStdString();
    }
}

TEST_F(ObsidianVault, TheConnectionTestLeavesOneMarkedNoteInTheInbox)
{
    const auto result = test(InterfaceLanguage::german);
    ASSERT_TRUE(result) << result.error().description().toStdString();
    ASSERT_EQ(inboxFiles().size(), 1);
    EXPECT_EQ(*result,
        (MCPConnectionTestResult { MCPConnectionTestKind::createdLeftBehind, QStringLiteral("Obsidian"),
            inboxFiles().first(), std::nullopt }));
    // Named by the plain title, marked in the text by the tag that is the same in every language.
    EXPECT_TRUE(inboxFiles().first().endsWith(QStringLiteral("-Venkal-Verbindungstest.md")))
        << inboxFiles().first().toStdString();
    EXPECT_EQ(onlyInboxFile(),
        QByteArray("# Venkal-Verbindungstest [Venkal \xE8\xBF\x9E\xE6\x8E\xA5\xE6\xB5\x8B\xE8\xAF\x95 \xC2\xB7 "
                   "\xE5\x8F\xAF\xE5\x88\xA0\xE9\x99\xA4]\n\n"
                   "Venkal hat diesen Eintrag erstellt, um die Verbindung zu pr\xC3\xBC"
                   "fen. Falls m\xC3\xB6glich, wird er automatisch entfernt.\n"));

    // A second test in the same second makes a second file, never over the first.
    connector.displayName = QStringLiteral(" My vault ");
    const auto again = test(InterfaceLanguage::chinese);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->connectorName, QStringLiteral("My vault"));
    EXPECT_EQ(inboxFiles().size(), 2);
    EXPECT_TRUE(again->entryLabel->endsWith(QString::fromUtf8("-Venkal 连接测试.md")));
}

TEST_F(ObsidianVault, TheConnectionTestsRefusalsWriteNothing)
{
    const QString outside = m_root.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile plain(m_root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    struct Case {
        const char* name;
        QString endpoint;
        bool linkInboxOutside;
        QString text;
    };
    const Case cases[] {
        { "blank path", QStringLiteral("  \n"), false, QStringLiteral("Obsidian vault") },
        { "missing folder", vault + QStringLiteral("/missing"), false, QStringLiteral("Obsidian vault") },
        { "plain file", plain.fileName(), false, QStringLiteral("Obsidian vault") },
        { "inbox linked out of the vault", vault, true, kLinkedInbox },
    };
    for (const Case& c : cases) {
        connector.endpointURLString = c.endpoint;
        if (c.linkInboxOutside) {
            ASSERT_TRUE(QFile::link(outside, inbox()));
        }
        const auto result = test();
        ASSERT_NE(error(result), nullptr) << c.name;
        if (c.linkInboxOutside) {
            EXPECT_EQ(movedDetail(result), c.text) << c.name;
        } else {
            EXPECT_EQ(error(result)->errorCase(), Error::Case::invalidEndpoint) << c.name;
            EXPECT_EQ(error(result)->text(), c.text) << c.name;
        }
    }
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(vault + QStringLiteral("/missing")));
}

TEST_F(ObsidianVault, AConnectionTestTheVaultRefusesIsARejectedWrite)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into a read-only folder";
    ASSERT_TRUE(QDir().mkpath(inbox()));
    ASSERT_TRUE(QFile::setPermissions(inbox(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto result = test();
    QFile::setPermissions(inbox(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().as<MCPExplicitProviderFailure>(), nullptr) << result.error().description().toStdString();
    EXPECT_TRUE(inboxFiles().isEmpty());
}

// A confirmed voice-command note cut off between its write and its record named no file: the
// read-back without a reference finds the one note of the inbox that is exactly what the outcome
// makes, created since its confirmation, and nothing when there is none or more than one.
TEST_F(ObsidianVault, AConfirmedNoteThatNamedNoFileIsFoundByItsTextOnce)
{
    connector.id = QUuid::createUuid();
    connector.displayName = QStringLiteral("Vault");
    connector.isEnabled = true;
    const QList<VoiceWorkflowToolDescriptor> catalog = testing::resultOf(manager.toolCatalog({ connector }, true));
    const auto tool = std::find_if(catalog.cbegin(), catalog.cend(),
        [](const VoiceWorkflowToolDescriptor& each) { return each.toolName == QLatin1String("obsidian.create_note"); });
    ASSERT_NE(tool, catalog.cend());
    ASSERT_TRUE(tool->localDestinationRevision && tool->deviceDefaultTarget);
    const auto outcomeTitled = [&](const QString& title) {
        return testing::vaultNoteOutcome(*tool, connector, title, QStringLiteral("effect-") + title,
            { { QStringLiteral("title"), { VoiceCommandFieldValue::Text { title } } },
                { QStringLiteral("content"), { VoiceCommandFieldValue::Text { title + QLatin1Char('.') } } } });
    };
    const QString confirmedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const auto readBack = [&](const VoiceCommandConfirmedOutcome& outcome, const QString& reference, const QString& confirmed) {
        return testing::resultOf(manager.reconcileVoiceCommandPreviewOutcome(outcome, reference, { connector }, InterfaceLanguage::english,
            confirmed, std::nullopt, VoiceWorkflowPresentationSurface::contentActions, CancellationToken()));
    };
    const VoiceCommandConfirmedOutcome bank = outcomeTitled(QStringLiteral("Call the bank"));
    const auto written = testing::resultOf(manager.dispatchVoiceCommandPreviewOutcome(bank, { connector }, InterfaceLanguage::english,
        confirmedAt, std::nullopt, VoiceWorkflowPresentationSurface::contentActions, [] { return std::optional<ConnectorFailure>(); },
        CancellationToken()));
    ASSERT_TRUE(written) << (std::holds_alternative<ConnectorFailure>(written.error())
            ? std::get<ConnectorFailure>(written.error()).description().toStdString()
            : std::string("not a connector failure"));
    ASSERT_TRUE(written->createdEvidence);
    const QString path = written->createdEvidence->objectID;
    // Another note of the inbox, not the outcome's.
    ASSERT_TRUE(testing::resultOf(manager.dispatchVoiceCommandPreviewOutcome(outcomeTitled(QStringLiteral("Cancel the gym")), { connector },
        InterfaceLanguage::english, confirmedAt, std::nullopt, VoiceWorkflowPresentationSurface::contentActions,
        [] { return std::optional<ConnectorFailure>(); }, CancellationToken())));

    const auto found = readBack(bank, QString(), confirmedAt);
    ASSERT_TRUE(found) << found.error().description().toStdString();
    EXPECT_EQ(found->outcome, MCPDispatchResult::Outcome::createdVerified);
    EXPECT_EQ(found->createdEvidence->objectID, path);
    EXPECT_TRUE(readBack(bank, path, confirmedAt)) << "the named file reads back as before";
    EXPECT_FALSE(readBack(bank, QStringLiteral(" "), confirmedAt)) << "a blank reference is no search";
    EXPECT_FALSE(readBack(outcomeTitled(QStringLiteral("Book the dentist")), QString(), confirmedAt)) << "never written";
    // Confirmed well after the note was made: it is not this confirmation's.
    EXPECT_FALSE(readBack(bank, QString(), QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate)));
    // Two notes the write could have made: which one is not known.
    ASSERT_TRUE(QFile::copy(path, inbox() + QStringLiteral("/copy.md")));
    EXPECT_FALSE(readBack(bank, QString(), confirmedAt));
    EXPECT_EQ(inboxFiles().size(), 3) << "nothing is written or removed";
}

} // namespace
} // namespace venkal
