#pragma once

#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "app/localization/interface_language.h"
#include "voice-lab/benchmark/benchmark_live_run.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class VoiceLabCaptureController;

// What the voice testing workspace reads and asks of the application. The program's host
// answers from the hub and the benchmark's run flow; tests script it.
class BenchmarkLabHost {
public:
    virtual ~BenchmarkLabHost() = default;

    virtual InterfaceLanguage language() const = 0;
    // The dictation pipeline's recording and busy flags, and the benchmark recorder's.
    virtual bool isRecording() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isBenchmarkRecording() const = 0;
    // The speech-to-text provider a tester forces; it belongs to the application, not the page.
    virtual FirebaseCloudSTTProviderOverride providerOverride() const = 0;
    virtual void setProviderOverride(FirebaseCloudSTTProviderOverride value) = 0;
    virtual QCoro::Task<bool> startBenchmarkRecording() = 0;
    virtual void cancelBenchmarkRecording() = 0;
    // Exactly one run, never a failure.
    virtual QCoro::Task<BenchmarkLiveRun> stopBenchmarkRecordingAndRun(BenchmarkLiveSample sample,
        BenchmarkTranscriptionSource source, BenchmarkSpeechModelProfile speechModel,
        BenchmarkRewriteModelProfile rewriteModel, FirebaseCloudSTTProviderOverride providerOverride) = 0;
    virtual void trackBenchmarkResultReviewed(const BenchmarkLiveRun& run, bool hasHistory) = 0;
    // The corpus section's controller, made once per visit of the page.
    virtual std::unique_ptr<VoiceLabCaptureController> makeCaptureController() = 0;
    // Calls `changed` on every change of what the getters above answer while `context` lives.
    virtual void observe(QObject* context, std::function<void()> changed) = 0;
};

enum class VoiceLabSection { corpus, singleRun };

namespace VoiceLabSections {
const QList<VoiceLabSection>& allCases();
QString rawValue(VoiceLabSection section);
std::optional<VoiceLabSection> fromRawValue(const QString& raw);
QString title(VoiceLabSection section, InterfaceLanguage language);
} // namespace VoiceLabSections

// The voice testing workspace: its section switch, the single run's sample, run and history,
// and the corpus section's controller, which lives exactly as long as the page. GUI thread.
class BenchmarkLabModel final : public QObject {
    Q_OBJECT
public:
    // The state of the single run's buttons.
    struct Buttons {
        QString startTitle;
        bool startEnabled = true;
        bool stopShowsProgress = false;
        bool stopEnabled = false;
        bool cancelShown = false;
        bool clearShown = false;
    };
    // One labelled value box of the route row; the provider card holds the picker instead.
    struct RouteCard {
        QString title;
        std::optional<QString> value;
    };

    explicit BenchmarkLabModel(std::shared_ptr<BenchmarkLabHost> host,
        QList<BenchmarkLiveSample> samples = defaultSamples(), QObject* parent = nullptr);
    // Leaving the page ends a corpus take being recorded and deletes a pending one; a
    // benchmark recording or run goes on.
    ~BenchmarkLabModel() override;

    static QList<BenchmarkLiveSample> defaultSamples();

    BenchmarkLabHost& host() const { return *m_host; }
    VoiceLabCaptureController& corpusController() const { return *m_corpus; }
    InterfaceLanguage language() const { return m_host->language(); }
    QString text(const QString& chinese, const QString& english) const;

    // ---- Page state
    VoiceLabSection selectedSection() const { return m_selectedSection; }
    void selectSection(VoiceLabSection section);
    bool isSectionSwitchEnabled() const;
    const std::optional<QString>& selectedSampleID() const { return m_selectedSampleID; }
    BenchmarkTranscriptionSource transcriptionSource() const { return m_transcriptionSource; }
    const std::optional<BenchmarkLiveRun>& latestRun() const { return m_latestRun; }
    const QList<BenchmarkLiveRun>& runHistory() const { return m_runHistory; }
    bool isRunning() const { return m_isRunning; }

    // ---- Samples
    QList<BenchmarkLiveSample> singleRunSamples() const;
    std::optional<BenchmarkLiveSample> selectedSample() const;
    // The picker's selection: the chosen sample, else the first offered, else empty.
    QString sampleBinding() const;
    void setSampleBinding(const QString& id);
    QStringList metaLines(const BenchmarkLiveSample& sample) const;

    // ---- Texts and derived values of the page
    QList<RouteCard> routeCards() const;
    QList<QPair<FirebaseCloudSTTProviderOverride, QString>> providerChoices() const;
    Buttons buttons() const;

    // ---- Actions
    void start();
    void cancel();
    // Does nothing without a selected sample: the recording goes on.
    void stopAndRun();
    void clear();

    // ---- Result and history cards
    struct MetricPill {
        QString title;
        QString value;
        bool operator==(const MetricPill&) const = default;
    };
    static QString duration(double seconds);
    static QString percentage(double errorRate);
    static QString signedUnits(const std::optional<qint64>& units);
    static std::optional<QString> cloudSTTProviderLabel(const BenchmarkLiveRun& run);
    QStringList resultHeaderPills(const BenchmarkLiveRun& run) const;
    QList<MetricPill> latestMetricPills(const BenchmarkLiveRun& run) const;
    QList<MetricPill> historyMetricPills(const BenchmarkLiveRun& run) const;
    QString historyRouteLine(const BenchmarkLiveRun& run) const;
    QString historyTime(const BenchmarkLiveRun& run) const;
    QString resultText(const std::optional<QString>& value) const;

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> runAndStore(QPointer<BenchmarkLabModel> self, std::shared_ptr<BenchmarkLabHost> host,
        BenchmarkLiveSample sample, BenchmarkTranscriptionSource source, FirebaseCloudSTTProviderOverride providerOverride);
    void store(BenchmarkLiveRun run);
    QString overallValue(const BenchmarkLiveRun& run) const;
    QString errorRateValue(const BenchmarkLiveRun& run) const;

    std::shared_ptr<BenchmarkLabHost> m_host;
    QList<BenchmarkLiveSample> m_samples;
    std::unique_ptr<VoiceLabCaptureController> m_corpus;
    std::optional<QString> m_selectedSampleID;
    VoiceLabSection m_selectedSection = VoiceLabSection::corpus;
    BenchmarkTranscriptionSource m_transcriptionSource = BenchmarkTranscriptionSource::firebaseExpressionPolish;
    std::optional<BenchmarkLiveRun> m_latestRun;
    QList<BenchmarkLiveRun> m_runHistory;
    bool m_isRunning = false;
};

} // namespace venkal
