#pragma once

#include "app/settings/translation_target_language.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// One voice of the desktop's speech service: its name and its locale as the service says it
// ("en_US").
struct LearningCardVoice {
    QString id;
    QString language;

    bool operator==(const LearningCardVoice&) const = default;
};

// One reading in progress; it tells when the voice began (`started`, also from within `start`
// for a service that answers at once) and when it ended, finished or cut short (`finished`).
class LearningCardUtterance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LearningCardUtterance() override;
    // Hands the text to the service; false when it refused. Never waits for the voice.
    virtual bool start(const QString& text) = 0;
    virtual void stop() = 0;

signals:
    void started();
    void finished();
};

// Reads card texts aloud with the desktop's voices, one text at a time in the whole
// application: a request is started, stopped, or parked while the voice list is still
// loading (the list comes from a worker; a newer load supersedes an older one). GUI thread.
class LearningCardSpeech final : public QObject {
    Q_OBJECT
public:
    // `noService`: the desktop's speech service lists no voice at all (it is not running, or
    // not installed), whatever the language; `unavailable`: it has none for this language.
    enum class Availability { loading, available, unavailable, noService };

    // Where voices come from (called off the GUI thread) and how a reading is made for one
    // (none when the service cannot); making one never waits on the service.
    struct Engine {
        std::function<QList<LearningCardVoice>()> voices;
        std::function<std::unique_ptr<LearningCardUtterance>(const LearningCardVoice&)> makeUtterance;
        // Runs the voice list off the GUI thread and hands it back (from any thread); by default
        // `voices` on a thread of the global pool. A service with a thread of its own lists there
        // and needs no `voices`.
        std::function<void(std::function<QList<LearningCardVoice>()>, std::function<void(QList<LearningCardVoice>)>)> load;
    };

    explicit LearningCardSpeech(Engine engine, QObject* parent = nullptr);
    ~LearningCardSpeech() override;

    // The application's one reader, made on first use (a child of the application object) over
    // the engine the program named; without one it has no voices.
    static LearningCardSpeech& shared();
    // The engine `shared` reads with; the program names it once at start-up, before first use.
    static void setSharedEngine(std::function<Engine()> engine);

    // The reading that is going on or parked; none when idle.
    const std::optional<QUuid>& activeID() const { return m_activeID; }
    const std::optional<QList<LearningCardVoice>>& voices() const { return m_voices; }
    bool isLoading() const { return m_isLoading; }

    Availability availability(const std::optional<TranslationTargetLanguage>& language);
    std::optional<LearningCardVoice> voice(const std::optional<TranslationTargetLanguage>& language);
    // Play or stop: stops the same request, else ends any other and starts this one (parked
    // while the voices load). True only when the service took the text at once; `onStart` runs
    // when the voice begins.
    bool toggle(const QUuid& id, const QString& text, const std::optional<TranslationTargetLanguage>& language,
        std::function<void()> onStart = {});
    void stop();
    // The voice list again (voices installed meanwhile), when it was ever asked for.
    void reloadIfRequested();

    // The voice for a language: the exact locale first ("de-CH" for Swiss German, which no
    // other German voice serves), else the first whose language part matches; by voice name.
    static std::optional<LearningCardVoice> matchingVoice(
        const std::optional<TranslationTargetLanguage>& language, const QList<LearningCardVoice>& voices);

signals:
    void activeIDChanged();
    void voicesChanged();

private:
    struct Pending {
        QUuid id;
        QString text;
        std::optional<TranslationTargetLanguage> language;
        std::function<void()> onStart;
    };

    void load();
    void publish(QList<LearningCardVoice> voices, qint64 generation);
    bool startReading(const QUuid& id, const QString& text, const std::optional<TranslationTargetLanguage>& language,
        const std::function<void()>& onStart);
    void setActiveID(std::optional<QUuid> id);

    Engine m_engine;
    std::optional<QUuid> m_activeID;
    std::optional<QList<LearningCardVoice>> m_voices;
    QHash<int, std::optional<LearningCardVoice>> m_matches;
    std::unique_ptr<LearningCardUtterance> m_utterance;
    // Told once when the current reading's voice begins.
    std::function<void()> m_onStart;
    // Whether the current reading's voice began: one that ends before is logged.
    bool m_voiceBegan = false;
    std::optional<Pending> m_pending;
    qint64 m_loadGeneration = 0;
    quint64 m_readingGeneration = 0;
    bool m_isLoading = false;
};

} // namespace venkal
