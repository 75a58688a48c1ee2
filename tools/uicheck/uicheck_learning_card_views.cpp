#include "tools/uicheck/uicheck_learning_card_views.h"

#include "app/learning/cards/learning_card_history.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "home/history/history_learning_card_views.h"
#include "home/history/home_history_learning_card_sheet_model.h"
#include "home/history/home_history_learning_card_sheet_widget.h"
#include "learning/card-views/learning_card_hud_model.h"
#include "learning/card-views/learning_card_hud_root_view.h"
#include "learning/card-views/learning_card_speech.h"
#include "learning/cards/learning_card_inbox.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>

namespace venkal::uicheck {
namespace {

// A reading that goes on until it is stopped, over one voice per language of the samples.
class UicheckHeldReading final : public LearningCardUtterance {
public:
    bool start(const QString&) override { return true; }
    void stop() override { }
};

LearningCardSpeech& uicheckSpeech()
{
    static LearningCardSpeech* speech = [] {
        LearningCardSpeech::Engine engine;
        engine.voices = [] {
            return QList<LearningCardVoice> { { QStringLiteral("Sample English"), QStringLiteral("en_US") },
                { QStringLiteral("Sample Spanish"), QStringLiteral("es_ES") } };
        };
        engine.makeUtterance = [](const LearningCardVoice&) { return std::make_unique<UicheckHeldReading>(); };
        engine.load = [](std::function<QList<LearningCardVoice>()> source, std::function<void(QList<LearningCardVoice>)> done) {
            done(source());
        };
        return new LearningCardSpeech(engine, QCoreApplication::instance());
    }();
    return *speech;
}

LearningCard uicheckCard(LearningCardSampleFormat format)
{
    switch (format) {
    case LearningCardSampleFormat::legacy:
        return LearningCard(LegacyLearningCard { QStringLiteral("“Take off” is the usual verb for a plane leaving the ground."),
            { LearningCardItem { QStringLiteral("phrase"), QStringLiteral("take off"), std::nullopt,
                  QStringLiteral("to leave the ground"), QStringLiteral("A plane takes off; a person sets off.") },
                LearningCardItem { QStringLiteral("word"), QStringLiteral("noon"), std::nullopt, QStringLiteral("12 o’clock"),
                    QStringLiteral("Said without an article.") } } });
    case LearningCardSampleFormat::compact:
        return LearningCard(CompactLearningCard { QStringLiteral("take off"), QStringLiteral("“Despegar”: a plane leaving the ground.") });
    case LearningCardSampleFormat::selective: {
        SelectiveLearningCard card;
        card.items = { { QStringLiteral("word"), QStringLiteral("noon"), QStringLiteral("mediodía"), std::nullopt, QStringLiteral("noun") },
            { QStringLiteral("phrase"), QStringLiteral("take off"), QStringLiteral("despegar"),
                QStringLiteral("Only for planes and birds."), std::nullopt },
            { QStringLiteral("grammar"), QStringLiteral("at noon"), QStringLiteral("“at” with clock times"), std::nullopt,
                std::nullopt } };
        return LearningCard(card);
    }
    case LearningCardSampleFormat::contrastive: {
        ContrastiveLearningCard card;
        card.items = { { QStringLiteral("expression"), QStringLiteral("take off"), QStringLiteral("despegamos"),
                           QStringLiteral("English uses a phrasal verb where Spanish has one word."),
                           QList<ContrastivePatternSegment> { { QStringLiteral("slot"), QStringLiteral("subject") },
                               { QStringLiteral("fixed"), QStringLiteral("take off") } },
                           std::nullopt, std::nullopt },
            { QStringLiteral("word"), QStringLiteral("noon"), QStringLiteral("mediodía"), QStringLiteral("A clock time, no article."),
                std::nullopt, ContrastiveRegisterAlternative { QStringLiteral("casual"), QStringLiteral("midday") },
                QStringLiteral("noun") } };
        return LearningCard(card);
    }
    }
    return LearningCard(CompactLearningCard { QStringLiteral("take off"), QStringLiteral("despegar") });
}

// What the stored outcome must declare for its card to read back.
qint64 uicheckCardChars(const LearningCard& card)
{
    if (const auto* selective = card.as<SelectiveLearningCard>())
        return selective->chars();
    if (const auto* contrastive = card.as<ContrastiveLearningCard>())
        return contrastive->chars();
    if (const auto* compact = card.as<CompactLearningCard>())
        return compact->chars();
    return 0;
}

LearningCardContext uicheckContext(const QString& sourceLanguage)
{
    return LearningCardContext { QStringLiteral("Despegamos al mediodía y llegamos por la tarde."),
        QStringLiteral("We take off at noon and land in the afternoon."), sourceLanguage, TranslationTargetLanguage::english };
}

LearningCardInbox::Entry uicheckEntry(LearningCardSampleFormat format, InterfaceLanguage language, const QString& sourceLanguage,
    int second)
{
    return LearningCardInbox::Entry { QUuid::fromString(QStringLiteral("{5a1e0000-0000-4000-8000-0000000000%1}").arg(second, 2, 10, QLatin1Char('0'))),
        QDateTime(QDate(2026, 12, 28), QTime(10, 0, second), Qt::UTC), uicheckCard(format), 120, language,
        uicheckContext(sourceLanguage), std::nullopt };
}

} // namespace

void learningCardHUDView(QWidget* host, const QString& language, LearningCardSampleFormat format, LearningCardHUDSample sample)
{
    const InterfaceLanguage shown = uicheckLanguage(language);
    const QString spoken = sample == LearningCardHUDSample::spokenItalian ? QStringLiteral("it") : QStringLiteral("es");
    LearningCardInbox inbox;
    const int cards = sample == LearningCardHUDSample::navigation ? 3 : 1;
    for (int index = 0; index < cards; ++index)
        inbox.enqueue(uicheckEntry(index == 0 ? format : LearningCardSampleFormat::compact, shown, spoken, index + 1));
    if (sample == LearningCardHUDSample::navigation)
        inbox.next();
    if (sample == LearningCardHUDSample::pending)
        inbox.isPendingEntry = true;
    if (sample == LearningCardHUDSample::details)
        inbox.isExpanded = true;
    const LearningCardInbox::Entry current = *inbox.current();
    auto* model = new LearningCardHUDModel(current.card, current.chars, current.language, current.context, host);
    model->update(inbox);
    model->setPanelWidth(usesReadingLayout(current.card.format()) ? 396 : 376);
    LearningCardSpeech& speech = uicheckSpeech();
    auto* root = new LearningCardHUDRootView(*model, {}, nullptr, &speech);
    model->setPanelHeight(std::min(760, root->naturalHeight(int(model->panelWidth()))));
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(root, 0, Qt::AlignHCenter);
    if (sample == LearningCardHUDSample::speechPlaying) {
        // Voices loaded, the translation's button pressed: its stop symbol shows.
        speech.availability(TranslationTargetLanguage::english);
        QCoreApplication::processEvents();
        if (auto* button = root->findChild<QAbstractButton*>(QStringLiteral("learning-card-read-aloud")))
            button->click();
    }
}

void learningCardHistoryView(QWidget* host, const QString& language, LearningCardSampleFormat format)
{
    const InterfaceLanguage shown = uicheckLanguage(language);
    LearningCardOutcome outcome;
    outcome.status = LearningCardStatus::generated;
    outcome.card = uicheckCard(format);
    outcome.cardFormat = outcome.card->format();
    outcome.chars = uicheckCardChars(*outcome.card);
    outcome.explanationLanguageCode = QStringLiteral("es");
    outcome.explanationLanguageSelection = LearningCardExplanationSelection::source;
    ExpressionHistoryEntry entry;
    entry.id = QUuid::fromString(QStringLiteral("{5a1e0000-0000-4000-8000-000000000100}"));
    entry.createdAt = QDateTime(QDate(2026, 12, 28), QTime(10, 0), Qt::UTC);
    entry.transcript = uicheckContext({}).source;
    entry.outputText = uicheckContext({}).translation;
    entry.translationTargetLanguage = TranslationTargetLanguage::english;
    entry.learningCard = outcome;
    auto model = std::make_unique<HomeHistoryLearningCardSheetModel>(entry, shown, 620.0,
        [](const QString&, const QVariantMap&) { }, &storedLearningCardViews());
    auto* sheet = new HomeHistoryLearningCardSheetWidget(std::move(model), &storedLearningCardViews(), {}, host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(sheet, 0, Qt::AlignHCenter);
}

} // namespace venkal::uicheck
