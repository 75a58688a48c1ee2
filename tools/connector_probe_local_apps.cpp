// venkal-connector-probe's commands for the desktop's mail, notes and connection tests:
//
//   venkal-connector-probe mail [--drafts PATH]                      the mail accounts found
//   venkal-connector-probe mail --account ID --sender S --subject T --body B [--drafts PATH]
//   venkal-connector-probe note --title T --content C
//   venkal-connector-probe test --kind reminders|calendar|notes|obsidian [--vault PATH] [--language L]
//
// A draft goes through the mail dispatch with a new effect key and is saved into the Drafts
// folder (Evolution's local Drafts unless --drafts names another Maildir); a note goes into
// Gnote's unfiled notes and is proved by reading it back. Output is JSON; exit status 0 on
// success, 1 on failure, 2 for a wrong command line.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_dispatch.h"
#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "connectors/apple-mail/mail_script_runner.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/linux/desktop_stores.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/tasks/wait_for_result.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QUuid>

namespace venkal {

namespace {

void printJson(const QJsonObject& object)
{
    QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString failureText(const AppleMailFailure& failure)
{
    if (const auto* native = std::get_if<AppleMailNativeError>(&failure))
        return native->errorDescription();
    if (std::holds_alternative<ConnectorCancelled>(failure))
        return QStringLiteral("cancelled");
    return QStringLiteral("The draft request was refused (preparation case %1).")
        .arg(int(std::get<AppleMailPreparationError>(failure).errorCase));
}

std::shared_ptr<SystemAppleMailAutomation> mailAutomation(const QCommandLineParser& parser)
{
    DesktopMailHost host = DesktopMailHost::desktop();
    if (parser.isSet(QStringLiteral("drafts")))
        host.drafts = std::make_shared<MaildirDrafts>(parser.value(QStringLiteral("drafts")),
            AppFolders::applicationSupport() + QStringLiteral("/Venkal/Mail/outgoing-message-id"));
    return std::make_shared<SystemAppleMailAutomation>(
        std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(std::move(host)), 15), 256);
}

int runMail(const QCommandLineParser& parser)
{
    auto mail = mailAutomation(parser);
    if (!parser.isSet(QStringLiteral("sender"))) {
        const auto accounts = waitForResult(mail->discoverAccounts());
        if (!accounts) {
            printJson({ { QStringLiteral("error"), failureText(accounts.error()) } });
            return 1;
        }
        QJsonArray list;
        for (const AppleMailAccount& account : *accounts)
            list.append(QJsonObject { { QStringLiteral("id"), account.id }, { QStringLiteral("name"), account.name },
                { QStringLiteral("emailAddresses"), QJsonArray::fromStringList(account.emailAddresses) } });
        printJson({ { QStringLiteral("accounts"), list } });
        return 0;
    }
    MCPClientManager manager(nullptr, nullptr, {});
    manager.setAppleMailAutomation(mail);
    VoiceCommandConfirmedOutcome outcome;
    outcome.kind = VoiceCommandOutcomeKind::draft;
    outcome.toolName = QStringLiteral("apple_mail.create_draft");
    outcome.effectKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    outcome.projectedFields.insert(QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { parser.value(QStringLiteral("body")) } });
    if (parser.isSet(QStringLiteral("subject")))
        outcome.projectedFields.insert(
            QStringLiteral("subject"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { parser.value(QStringLiteral("subject")) } });
    VoiceWorkflowConnectorConfig connector;
    connector.kind = VoiceWorkflowConnectorKind::appleMail;
    const AppleMailTarget target { parser.value(QStringLiteral("account")), parser.value(QStringLiteral("sender")) };
    const auto result = waitForResult(manager.dispatchAppleMail(outcome, connector, QString::fromUtf8(target.encoded()),
        [] { return std::optional<ConnectorFailure>(); }));
    if (!result) {
        QString text = QStringLiteral("failed");
        if (const auto* adapter = std::get_if<VoiceCommandEffectAdapterError>(&result.error()))
            text = QStringLiteral("%1: %2").arg(int(adapter->errorCase)).arg(adapter->detail);
        printJson({ { QStringLiteral("effectKey"), outcome.effectKey }, { QStringLiteral("error"), text } });
        return 1;
    }
    printJson({ { QStringLiteral("effectKey"), outcome.effectKey },
        { QStringLiteral("result"),
            QJsonObject { { QStringLiteral("destinationName"), result->destinationName }, { QStringLiteral("toolName"), result->toolName },
                { QStringLiteral("outcome"), rawValue(result->outcome) } } } });
    return 0;
}

int runNote(const QCommandLineParser& parser)
{
    SystemAppleNotesAutomation notes;
    const auto document = AppleNotesCanonicalDocument::make(parser.value(QStringLiteral("title")), parser.value(QStringLiteral("content")));
    if (!document) {
        printJson({ { QStringLiteral("error"), document.error().description() } });
        return 1;
    }
    const auto destination = waitForResult(notes.defaultDestination());
    if (!destination) {
        printJson({ { QStringLiteral("error"), destination.error().description() } });
        return 1;
    }
    const auto created = waitForResult(notes.createNote(*document, *destination));
    if (!created) {
        printJson({ { QStringLiteral("error"), created.error().description() } });
        return 1;
    }
    printJson({ { QStringLiteral("note"),
        QJsonObject { { QStringLiteral("noteID"), created->noteID }, { QStringLiteral("accountID"), created->accountID },
            { QStringLiteral("folderID"), created->folderID }, { QStringLiteral("title"), created->title },
            { QStringLiteral("readbackDepth"), rawValue(created->readbackDepth) },
            { QStringLiteral("targetContainerID"), destination->targetContainerID() } } } });
    return 0;
}

int runTest(const QCommandLineParser& parser)
{
    const std::optional<InterfaceLanguage> language = parser.isSet(QStringLiteral("language"))
        ? fromRawValue<InterfaceLanguage>(parser.value(QStringLiteral("language")))
        : std::optional(InterfaceLanguage::english);
    if (!language) {
        QTextStream(stderr) << "venkal-connector-probe: unknown language " << parser.value(QStringLiteral("language")) << "\n";
        return 2;
    }
    MCPClientManager manager(nullptr, nullptr, &makeDesktopCalendarStore);
    manager.setAppleNotesAutomation(std::make_shared<SystemAppleNotesAutomation>());
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::fromString(QStringLiteral("{5e1a0c1e-0000-4000-8000-0000000000a2}"));
    const QString kind = parser.value(QStringLiteral("kind"));
    std::optional<MCPClientManager::Outcome<MCPConnectionTestResult>> outcome;
    if (kind == QLatin1String("reminders")) {
        connector.kind = VoiceWorkflowConnectorKind::appleReminders;
        outcome = waitForResult(manager.runTestAppleReminder(connector, *language));
    } else if (kind == QLatin1String("calendar")) {
        connector.kind = VoiceWorkflowConnectorKind::appleCalendar;
        outcome = waitForResult(manager.runTestAppleCalendar(connector, *language));
    } else if (kind == QLatin1String("notes")) {
        connector.kind = VoiceWorkflowConnectorKind::appleNotes;
        outcome = waitForResult(manager.runTestAppleNotes(connector, *language));
    } else if (kind == QLatin1String("obsidian")) {
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.endpointURLString = parser.value(QStringLiteral("vault"));
        outcome = waitForResult(manager.runTestObsidian(connector, *language));
    } else {
        QTextStream(stderr) << "venkal-connector-probe: test --kind reminders|calendar|notes|obsidian\n";
        return 2;
    }
    if (!*outcome) {
        printJson({ { QStringLiteral("error"), outcome->error().description() } });
        return 1;
    }
    QJsonObject result { { QStringLiteral("kind"), rawValue((*outcome)->kind) }, { QStringLiteral("connectorName"), (*outcome)->connectorName } };
    if ((*outcome)->entryLabel)
        result.insert(QStringLiteral("entryLabel"), *(*outcome)->entryLabel);
    printJson({ { QStringLiteral("result"), result } });
    return 0;
}

} // namespace

// The probe's hook: these commands, or -1 for any other.
int runLocalAppProbe(int argc, char** argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command != QLatin1String("mail") && command != QLatin1String("note") && command != QLatin1String("test"))
        return -1;
    // The web providers' connection tests are the web commands' own.
    if (command == QLatin1String("test")) {
        QString kind;
        for (int index = 2; index < argc; ++index) {
            const QString argument = QString::fromLocal8Bit(argv[index]);
            if (argument == QLatin1String("--kind") && index + 1 < argc)
                kind = QString::fromLocal8Bit(argv[index + 1]);
            else if (argument.startsWith(QLatin1String("--kind=")))
                kind = argument.mid(7);
        }
        if (!QStringList { "reminders", "calendar", "notes", "obsidian" }.contains(kind))
            return -1;
    }
    // A note's text is rendered as the note store shows it, which needs the GUI classes, not a
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("mail, note or test"));
    for (const char* name : { "drafts", "account", "sender", "subject", "body", "title", "content", "kind", "vault", "language" })
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(name)));
    parser.process(app);
    if (command == QLatin1String("mail"))
        return runMail(parser);
    if (command == QLatin1String("note"))
        return runNote(parser);
    return runTest(parser);
}

} // namespace venkal
