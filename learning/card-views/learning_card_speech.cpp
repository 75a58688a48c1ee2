#include "learning/card-views/learning_card_speech.h"

#include "platform/system/tasks/program_pool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <utility>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(cardSpeechLog, "venkal.learning.speech")

// The voice key of each target language, in the enumeration's order.
constexpr std::array<const char*, 15> kSpeechLanguageKeys { "en", "es", "de", "fr", "pt", "it", "nl", "pl", "tr", "ru",
    "sv", "zh", "ja", "ko", "de-CH" };

void loadOnThePool(std::function<QList<LearningCardVoice>()> source, std::function<void(QList<LearningCardVoice>)> done)
{
    programPool()->start([source = std::move(source), done = std::move(done)] {
        QList<LearningCardVoice> voices = source ? source() : QList<LearningCardVoice> {};
        done(std::move(voices));
    });
}

} // namespace

LearningCardUtterance::~LearningCardUtterance() = default;

LearningCardSpeech::LearningCardSpeech(Engine engine, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
{
    if (!m_engine.load)
        m_engine.load = loadOnThePool;
}

LearningCardSpeech::~LearningCardSpeech() = default;

namespace {

std::function<LearningCardSpeech::Engine()>& sharedSpeechEngine()
{
    static std::function<LearningCardSpeech::Engine()> engine;
    return engine;
}

} // namespace

void LearningCardSpeech::setSharedEngine(std::function<Engine()> engine)
{
    sharedSpeechEngine() = std::move(engine);
}

LearningCardSpeech& LearningCardSpeech::shared()
{
    static QPointer<LearningCardSpeech> speech;
    if (!speech) {
        const auto& make = sharedSpeechEngine();
        speech = new LearningCardSpeech(make ? make() : Engine {}, QCoreApplication::instance());
        // Voices installed while another application was in front are picked up when one of
        // ours is active again.
        if (qGuiApp) {
            QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, speech,
                [reader = speech.data()](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        reader->reloadIfRequested();
                });
        }
    }
    return *speech;
}

std::optional<LearningCardVoice> LearningCardSpeech::matchingVoice(
    const std::optional<TranslationTargetLanguage>& language, const QList<LearningCardVoice>& voices)
{
    if (!language)
        return std::nullopt;
    const QString target = QString::fromLatin1(kSpeechLanguageKeys.at(std::size_t(*language))).toLower();
    QList<LearningCardVoice> sorted = voices;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    const auto normalized = [](const LearningCardVoice& voice) { return QString(voice.language).replace(u'_', u'-').toLower(); };
    for (const LearningCardVoice& voice : sorted) {
        if (normalized(voice) == target)
            return voice;
    }
    if (target.contains(u'-'))
        return std::nullopt;
    for (const LearningCardVoice& voice : sorted) {
        const QStringList pieces = normalized(voice).split(u'-', Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && pieces.first() == target)
            return voice;
    }
    return std::nullopt;
}

LearningCardSpeech::Availability LearningCardSpeech::availability(const std::optional<TranslationTargetLanguage>& language)
{
    if (!language)
        return Availability::unavailable;
    // Without the list this starts its load.
    const std::optional<LearningCardVoice> found = voice(language);
    if (!m_voices)
        return Availability::loading;
    if (m_voices->isEmpty())
        return Availability::noService;
    return found ? Availability::available : Availability::unavailable;
}

std::optional<LearningCardVoice> LearningCardSpeech::voice(const std::optional<TranslationTargetLanguage>& language)
{
    if (!language)
        return std::nullopt;
    if (!m_voices) {
        if (!m_isLoading)
            load();
        return std::nullopt;
    }
    const auto cached = m_matches.constFind(int(*language));
    if (cached != m_matches.constEnd())
        return *cached;
    const std::optional<LearningCardVoice> match = matchingVoice(language, *m_voices);
    m_matches.insert(int(*language), match);
    return match;
}

bool LearningCardSpeech::toggle(const QUuid& id, const QString& text, const std::optional<TranslationTargetLanguage>& language,
    std::function<void()> onStart)
{
    if (m_activeID == id) {
        stop();
        return false;
    }
    stop();
    if (!language || text.isEmpty())
        return false;
    if (!m_voices) {
        m_pending = Pending { id, text, language, std::move(onStart) };
        setActiveID(id);
        if (!m_isLoading)
            load();
        return false;
    }
    return startReading(id, text, language, onStart);
}

void LearningCardSpeech::stop()
{
    m_pending.reset();
    m_onStart = {};
    if (m_utterance) {
        // Let go first: the utterance's own end notice must not reach this object.
        std::unique_ptr<LearningCardUtterance> utterance = std::move(m_utterance);
        utterance->disconnect(this);
        utterance->stop();
    }
    setActiveID(std::nullopt);
}

void LearningCardSpeech::reloadIfRequested()
{
    if (m_voices || m_isLoading)
        load();
}

bool LearningCardSpeech::startReading(const QUuid& id, const QString& text,
    const std::optional<TranslationTargetLanguage>& language, const std::function<void()>& onStart)
{
    // A press that reads nothing says why in the log; the button tells of a missing voice or
    // service by itself once the list is in.
    const std::optional<LearningCardVoice> chosen = voice(language);
    if (!chosen) {
        const char* key = language ? kSpeechLanguageKeys.at(std::size_t(*language)) : "no language";
        qCInfo(cardSpeechLog).noquote() << "nothing read aloud: none of the" << (m_voices ? m_voices->size() : 0)
                                        << "voices speaks" << key;
        return false;
    }
    std::unique_ptr<LearningCardUtterance> utterance
        = m_engine.makeUtterance ? m_engine.makeUtterance(*chosen) : nullptr;
    if (!utterance) {
        qCInfo(cardSpeechLog).noquote() << "nothing read aloud: the speech service cannot read with" << chosen->id;
        return false;
    }
    LearningCardUtterance* reading = utterance.get();
    const quint64 generation = ++m_readingGeneration;
    connect(
        reading, &LearningCardUtterance::finished, this,
        [this, generation] {
            // Only the reading still current ends the state; the notice of one that was
            // replaced or stopped meanwhile is nothing.
            if (!m_utterance || generation != m_readingGeneration)
                return;
            if (!m_voiceBegan)
                qCInfo(cardSpeechLog)
                    << "nothing read aloud: the speech service ended the reading before its voice began";
            m_onStart = {};
            m_utterance.release()->deleteLater();
            setActiveID(std::nullopt);
        },
        Qt::QueuedConnection);
    connect(reading, &LearningCardUtterance::started, this, [this, generation] {
        if (!m_utterance || generation != m_readingGeneration)
            return;
        m_voiceBegan = true;
        if (const std::function<void()> report = std::exchange(m_onStart, {}))
            report();
    });
    m_utterance = std::move(utterance);
    // The button shows its stop state from the press on; a service that answers at once tells
    // of its start from within `start`.
    setActiveID(id);
    m_onStart = onStart;
    m_voiceBegan = false;
    if (!reading->start(text)) {
        qCInfo(cardSpeechLog).noquote() << "nothing read aloud: the speech service refused the text for" << chosen->id;
        m_onStart = {};
        m_utterance.reset();
        setActiveID(std::nullopt);
        return false;
    }
    return true;
}

void LearningCardSpeech::load()
{
    const qint64 generation = ++m_loadGeneration;
    m_isLoading = true;
    QPointer<LearningCardSpeech> self(this);
    m_engine.load(m_engine.voices, [self, generation](QList<LearningCardVoice> voices) {
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, voices = std::move(voices)]() mutable {
                if (self)
                    self->publish(std::move(voices), generation);
            },
            Qt::QueuedConnection);
    });
}

void LearningCardSpeech::publish(QList<LearningCardVoice> voices, qint64 generation)
{
    if (generation != m_loadGeneration)
        return;
    m_isLoading = false;
    m_matches.clear();
    m_voices = std::move(voices);
    emit voicesChanged();
    if (!m_pending)
        return;
    const Pending parked = std::move(*m_pending);
    m_pending.reset();
    setActiveID(std::nullopt);
    startReading(parked.id, parked.text, parked.language, parked.onStart);
}

void LearningCardSpeech::setActiveID(std::optional<QUuid> id)
{
    if (m_activeID == id)
        return;
    m_activeID = std::move(id);
    emit activeIDChanged();
}

} // namespace venkal

#include "moc_learning_card_speech.cpp"
