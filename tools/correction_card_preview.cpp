// Shows the correction-learning card and the personal dictionary manager on the current X
// display, over a temporary profile (every XDG folder points into a fresh temporary folder
// that is removed at the end), with a sample dictionary and review list. The manager's
// buttons run correction learning's real operations on that profile; the card's buttons print
// which action they ran. Until the observation of corrections drives the card, this is how a
// person looks at it:
//
//   venkal-correction-card [--state consent|candidate|updated|promoted|manager] [--language CODE]
//
// Without --state it shows each card state for four seconds, then the manager; closing the
// manager's window ends the program.

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/localization/interface_language.h"
#include "app/settings/settings_model.h"
#include "app/storage/background_file_store.h"
#include "learning/correction_learning_operations.h"
#include "learning/hud/correction_learning_hud_controller.h"
#include "learning/learning_service.h"
#include "learning/views/correction_learning_views.h"
#include "learning/views/dictionary_sheets.h"
#include "learning/views/personal_dictionary_manager_window_controller.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/session/lifecycle_notices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using namespace venkal;

void printAction(const char* name)
{
    std::printf("card action: %s\n", name);
    std::fflush(stdout);
}

CorrectionLearningHUDPresentation previewPresentation(const QString& state)
{
    const CorrectionCandidate candidate { QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"),
        CorrectionCandidateKind::contextualCorrection };
    if (state == QLatin1String("consent"))
        return correction_learning_card::Consent { [] { printAction("turn on"); }, [] { printAction("not now"); } };
    if (state == QLatin1String("updated"))
        return correction_learning_card::Updated { candidate, [] { printAction("undo update"); } };
    if (state == QLatin1String("promoted"))
        return correction_learning_card::Promoted { candidate, [] { printAction("undo promotion"); } };
    correction_learning_card::Candidate asked;
    asked.candidate = candidate;
    asked.stage = 1;
    asked.destinationAppDisplayName = QStringLiteral("Text Editor");
    asked.additionalPendingCount = 1;
    asked.onRemember = [] { printAction("remember"); };
    asked.onReject = [] { printAction("don't suggest"); };
    asked.onDisable = [] { printAction("turn off learning"); };
    return asked;
}

void seedPreviewDictionary(AppState& hub)
{
    QList<PersonalDictionaryEntry> entries;
    entries << PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("Kubernetes"),
        { QStringLiteral("kubernetis") }, QStringLiteral("ops"), PersonalDictionaryEntrySource::correctionMemory,
        PersonalDictionaryApplicationMode::protectedTerm, 3);
    entries << PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("GitHub"), { QStringLiteral("git hub") },
        QString(), PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm);
    hub.userData().setPersonalDictionaryEntries(entries);
    DictionaryLearningState learning = hub.userData().dictionaryLearning();
    learning.deferCandidate({ QStringLiteral("post gress"), QStringLiteral("Postgres"), CorrectionCandidateKind::contextualCorrection },
        DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, hub.currentTime());
    hub.userData().setDictionaryLearning(learning);
}

} // namespace

int main(int argc, char** argv)
{
    // The temporary profile, before anything reads a folder.
    QTemporaryDir profile;
    if (!profile.isValid()) {
        std::fprintf(stderr, "venkal-correction-card: no temporary folder\n");
        return 1;
    }
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" }) {
        const QString folder = profile.filePath(QString::fromLatin1(variable).toLower());
        QDir().mkpath(folder);
        qputenv(variable, folder.toLocal8Bit());
    }
    // The theme fonts and symbols come from the checkout's resources unless told otherwise.
    if (qgetenv("VENKAL_DEV_ASSET_DIR").isEmpty())
        qputenv("VENKAL_DEV_ASSET_DIR", VENKAL_CHECKOUT_RESOURCES);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the correction-learning card and the dictionary manager."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("state"), QStringLiteral("consent, candidate, updated, promoted or manager."), QStringLiteral("state") });
    parser.addOption({ QStringLiteral("language"), QStringLiteral("Interface language code (en, zh, ja, ...)."), QStringLiteral("code"),
        QStringLiteral("en") });
    parser.process(application);
    const InterfaceLanguage language
        = interface_language::matchedSystemLanguage(parser.value(QStringLiteral("language"))).value_or(InterfaceLanguage::english);

    LifecycleNotices lifecycle;
    AppState::Environment environment;
    environment.defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("com.venkal.correction-card"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), std::chrono::milliseconds(0));
    environment.secrets = std::make_shared<InMemorySecretStore>();
    environment.files = std::make_shared<BackgroundFileStore>(
        profile.filePath(QStringLiteral("store")), std::chrono::milliseconds(300), QStringLiteral("correction-card-store"));
    environment.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
    environment.lifecycle = &lifecycle;
    environment.temporaryDirectory = QDir::tempPath();
    environment.desktopSession = std::make_shared<ScriptedDesktopSession>();
    HubServices services;
    auto learning = std::make_unique<LearningService>();
    LearningService* learningService = learning.get();
    services.learning = std::move(learning);
    AppState hub(std::move(environment), std::move(services));
    AppSettings settings = hub.settingsModel().value();
    settings.interfaceLanguage = language;
    hub.settingsModel().setValue(settings);
    seedPreviewDictionary(hub);

    CorrectionLearningOperations* operations = &learningService->correctionLearning();
    CorrectionLearningViews views(hub, [operations] { return dictionary_sheets::managerActions(*operations); },
        CorrectionLearningViews::Options {});
    const auto openManager = [&] {
        views.openPersonalDictionaryManager(language);
        QObject::connect(views.managerWindow()->window(), &QObject::destroyed, &application, &QApplication::quit);
        // Closing hides the window: the program ends with it.
        auto* watcher = new QTimer(&application);
        QObject::connect(watcher, &QTimer::timeout, &application, [&views] {
            if (!views.managerWindow()->window()->isVisible())
                QApplication::quit();
        });
        watcher->start(500);
    };

    const QString state = parser.value(QStringLiteral("state"));
    if (state == QLatin1String("manager")) {
        openManager();
    } else if (!state.isEmpty()) {
        views.show(previewPresentation(state), language);
    } else {
        const QStringList states { QStringLiteral("consent"), QStringLiteral("candidate"), QStringLiteral("updated"),
            QStringLiteral("promoted") };
        for (int index = 0; index < states.size(); ++index) {
            QTimer::singleShot(index * 4000, &application, [&views, language, shown = states.at(index)] {
                views.show(previewPresentation(shown), language);
            });
        }
        QTimer::singleShot(int(states.size()) * 4000, &application, [&views, openManager] {
            views.hide();
            openManager();
        });
    }
    return application.exec();
}
