#include "tools/uicheck/uicheck_dictionary_views.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/interface_language.h"
#include "app/shell/tarvo_palette.h"
#include "learning/views/correction_learning_hud_view_widget.h"
#include "learning/views/dictionary_bootstrap_sheet_widget.h"
#include "learning/views/personal_dictionary_entry_editor_widget.h"
#include "learning/views/personal_dictionary_manager_widget.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace venkal::uicheck {

namespace {

CorrectionCandidate uicheckCandidate()
{
    return { QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"), CorrectionCandidateKind::contextualCorrection };
}

// A hub whose dictionary holds three entries (one learned, with evidence) and, for the pending
// sample, two review items.
AppState& dictionaryHub(const QString& language, bool entries, bool pending)
{
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    QList<PersonalDictionaryEntry> list;
    if (entries) {
        const QUuid learnedID = QUuid::fromString(QStringLiteral("{7d1c1d1e-1111-4a7e-9a51-2a4f0c7d0001}"));
        list << PersonalDictionaryEntry::make(learnedID, QStringLiteral("Kubernetes"),
            { QStringLiteral("kubernetis"), QStringLiteral("cube entities") }, QStringLiteral("ops"),
            PersonalDictionaryEntrySource::correctionMemory, PersonalDictionaryApplicationMode::protectedTerm, 4);
        list << PersonalDictionaryEntry::make(QUuid::fromString(QStringLiteral("{7d1c1d1e-1111-4a7e-9a51-2a4f0c7d0002}")),
            QStringLiteral("GitHub"), { QStringLiteral("git hub") }, QString(), PersonalDictionaryEntrySource::manual,
            PersonalDictionaryApplicationMode::protectedTerm);
        list << PersonalDictionaryEntry::make(QUuid::fromString(QStringLiteral("{7d1c1d1e-1111-4a7e-9a51-2a4f0c7d0003}")),
            QStringLiteral("the quarterly revenue projection for the northern region"), { QStringLiteral("quarterly projection") },
            QString(), PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::contextualCandidate, 1);
        CorrectionLearningSnapshot evidence;
        evidence.revision = 1;
        evidence.records.append({ learnedID, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")), 2,
            hub.currentTime() });
        hub.userData().setCorrectionLearningSnapshot(evidence);
    } else {
        hub.userData().setCorrectionLearningSnapshot(CorrectionLearningSnapshot::empty());
    }
    hub.userData().setPersonalDictionaryEntries(list);
    DictionaryLearningState learning;
    if (pending) {
        learning.deferCandidate({ QStringLiteral("post gress"), QStringLiteral("Postgres"), CorrectionCandidateKind::contextualCorrection },
            DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, hub.currentTime());
        learning.deferCandidate({ QStringLiteral("<b>kafca</b>"), QStringLiteral("Kafka"), CorrectionCandidateKind::contextualCorrection },
            DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, hub.currentTime());
    }
    hub.userData().setDictionaryLearning(learning);
    return hub;
}

void fillDictionaryHost(QWidget* host, QWidget* content)
{
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), content, {}, host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame, 1000);
}

} // namespace

void correctionCardView(QWidget* host, const QString& language, CorrectionCardSample sample)
{
    const InterfaceLanguage shown = uicheckLanguage(language);
    CorrectionLearningHUDPresentation presentation;
    switch (sample) {
    case CorrectionCardSample::consent: presentation = correction_learning_card::Consent {}; break;
    case CorrectionCardSample::candidate: {
        correction_learning_card::Candidate candidate;
        candidate.candidate = uicheckCandidate();
        candidate.stage = 2;
        candidate.destinationAppDisplayName = QStringLiteral("Gedit");
        candidate.additionalPendingCount = 2;
        presentation = candidate;
        break;
    }
    case CorrectionCardSample::updated: presentation = correction_learning_card::Updated { uicheckCandidate(), {} }; break;
    case CorrectionCardSample::promoted: presentation = correction_learning_card::Promoted { uicheckCandidate(), {} }; break;
    }
    auto* card = new CorrectionLearningHUDViewWidget(CorrectionLearningHUDViewModel(presentation, shown));
    card->setFixedSize(card->model().panelSize());
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(card, 0, Qt::AlignHCenter);
}

void dictionaryManagerView(QWidget* host, const QString& language, DictionaryManagerSample sample)
{
    AppState& hub = dictionaryHub(language, sample != DictionaryManagerSample::empty, sample == DictionaryManagerSample::pendingItems);
    if (sample == DictionaryManagerSample::longList) {
        QList<PersonalDictionaryEntry> list = hub.userData().personalDictionaryEntries();
        for (int index = static_cast<int>(list.size()); index < 2000; ++index) {
            list << PersonalDictionaryEntry::make(QUuid::fromString(QStringLiteral("{7d1c1d1e-2222-4a7e-9a51-%1}")
                                                                         .arg(index, 12, 10, QLatin1Char('0'))),
                QStringLiteral("Term %1").arg(index + 1), { QStringLiteral("alias %1").arg(index + 1) },
                index % 3 == 0 ? QStringLiteral("ops") : QString(), PersonalDictionaryEntrySource::manual,
                PersonalDictionaryApplicationMode::protectedTerm, index % 4);
        }
        hub.userData().setPersonalDictionaryEntries(list);
    }
    auto model = std::make_unique<PersonalDictionaryManagerModel>(
        hub, PersonalDictionaryManagerEntryPoint::browse, [] { }, PersonalDictionaryManagerActions {});
    if (sample == DictionaryManagerSample::selecting) {
        model->beginSelecting();
        model->toggleSelection(hub.userData().personalDictionaryEntries().first().id);
    }
    auto* manager = new PersonalDictionaryManagerWidget(std::move(model));
    // The redraw after the selection is queued: let it happen before the picture.
    QCoreApplication::processEvents();
    fillDictionaryHost(host, manager);
    if (sample == DictionaryManagerSample::longList) {
        // Once the window has its size: the end of the list.
        QTimer::singleShot(0, manager, [manager] {
            QScrollBar* bar = manager->findChild<QScrollArea*>(QStringLiteral("list"))->verticalScrollBar();
            bar->setValue(bar->maximum());
        });
    }
}

void dictionaryEntryEditorView(QWidget* host, const QString& language)
{
    AppState& hub = dictionaryHub(language, true, false);
    auto* editor = new PersonalDictionaryEntryEditorWidget(std::make_unique<PersonalDictionaryEntryEditorModel>(
        hub.userData().personalDictionaryEntries().first(), uicheckLanguage(language),
        PersonalDictionaryEntryEditorModel::Update {}, [] { }));
    fillDictionaryHost(host, editor);
}

void dictionaryGlossaryView(QWidget* host, const QString& language, GlossarySample sample)
{
    AppState& hub = dictionaryHub(language, false, false);
    DictionaryBootstrapActions actions;
    actions.generate = [sample](const QString&, const QString&, const QString&, std::function<void(DictionaryBootstrapActions::Result)> done) {
        if (sample == GlossarySample::failed) {
            done(QStringLiteral("The glossary service is busy. Try again in a minute."));
            return;
        }
        SuggestedDictionaryEntry first;
        first.id = QUuid::createUuid();
        first.preferred = QStringLiteral("Kubernetes");
        first.aliases = { QStringLiteral("kubernetis"), QStringLiteral("cube entities") };
        first.reason = QStringLiteral("Prepared from the term variants you provided.");
        SuggestedDictionaryEntry second = first;
        second.id = QUuid::createUuid();
        second.preferred = QStringLiteral("Postgres");
        second.aliases = { QStringLiteral("post gress") };
        second.domain = QStringLiteral("databases");
        second.applicationMode = PersonalDictionaryApplicationMode::contextualCandidate;
        second.isSelected = false;
        done(QList<SuggestedDictionaryEntry> { first, second });
    };
    auto model = std::make_unique<DictionaryBootstrapSheetModel>(hub, actions, [] { });
    model->setNamedTerms(QStringLiteral("Kubernetes (kubernetis, cube entities)"));
    model->generateSuggestions();
    auto* sheet = new DictionaryBootstrapSheetWidget(std::move(model));
    fillDictionaryHost(host, sheet);
    if (sample != GlossarySample::review) {
        // Once the window has its size: the end of the sheet, where the review stands.
        QTimer::singleShot(0, sheet, [sheet] {
            QScrollBar* bar = sheet->findChild<QScrollArea*>()->verticalScrollBar();
            bar->setValue(bar->maximum());
        });
    }
}

} // namespace venkal::uicheck
