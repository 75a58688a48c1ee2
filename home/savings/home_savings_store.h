#pragma once

#include "app/home/home_savings_summary.h"
#include "app/home/home_savings_v1.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// The per-account ledger behind the dashboard's estimate of time saved: the newest 256 settled
// runs, against which a run reported again is matched, and permanent per-day totals per
// feature. One JSON value in the standard domain under "home_savings_v1." and the SHA-256 of
// the account namespace, outside the account-scoped keys. A value this build cannot read is
// never repaired or overwritten: the account's estimate is unavailable instead. GUI thread.
class HomeSavingsStore {
public:
    struct ResultMetadata {
        QString idHash;
        HomeTimeSavingsTask kind = HomeTimeSavingsTask::note;
        HomeSavingsV1::TextSize text;
        qint64 extraFields = 0;
        qint64 destinationGroup = 0;

        bool operator==(const ResultMetadata&) const = default;
    };

    struct Run {
        QString idHash;
        QDateTime completedAt;
        // The local day of the first recording; a revision keeps it.
        QString dayKey;
        HomeTimeSavingsFeature feature = HomeTimeSavingsFeature::aiDictation;
        HomeTimeSavingsTask task = HomeTimeSavingsTask::dictation;
        HomeSavingsV1::TextSize input;
        HomeSavingsV1::TextSize output;
        QList<ResultMetadata> results;
        std::optional<double> observedSeconds;
        bool requiresConfirmation = false;
        std::optional<double> netSeconds;

        bool operator==(const Run&) const = default;
    };

    struct Day {
        QString dayKey;
        QMap<HomeTimeSavingsFeature, double> contributions;
        qint64 coveredRuns = 0;
        qint64 uncoveredRuns = 0;

        bool operator==(const Day&) const = default;
    };

    struct Snapshot {
        qint64 version = 1;
        QDateTime coverageStart;
        std::optional<bool> retainedInputImportCompleted;
        // Runs at or before it were evicted; nothing at or before it is recorded any more.
        std::optional<QDateTime> closedBefore;
        // Oldest first, at most 256.
        QList<Run> runs;
        QList<Day> days;

        bool operator==(const Snapshot&) const = default;
    };

    static constexpr qsizetype runLimit = 256;
    // A run may report a completion a little ahead of this machine's clock.
    static constexpr qint64 futureAllowanceSeconds = 300;

    // The zone day keys are cut in, asked at every use.
    using ZoneProvider = std::function<QTimeZone()>;
    using Clock = std::function<QDateTime()>;

    // Without a fixed zone the provider is asked (by default the system zone at that moment).
    explicit HomeSavingsStore(std::shared_ptr<UserDefaults> defaults, std::optional<QTimeZone> zone = std::nullopt,
        ZoneProvider zoneProvider = {}, Clock clock = {});

    // Switches to that namespace's ledger: a stored one that reads and validates, else a copy of
    // the readable ledger of the namespace whose data it takes over (`takenOverFrom`), else a
    // fresh one saved now. None or empty leaves storage unavailable. A stored run whose measured time
    // cannot be its own (HomeSavingsV1::observedSecondsPlausible) leaves the estimate: it
    // counts as uncovered from then on, and the ledger is saved so.
    void setNamespace(const std::optional<QString>& name, const std::optional<QString>& takenOverFrom = std::nullopt);
    bool storageAvailable() const { return m_storageAvailable; }
    const std::optional<QString>& currentNamespace() const { return m_namespace; }
    const std::optional<Snapshot>& snapshot() const { return m_snapshot; }

    // Settles and books one finished run, or ignores it; a run reported again is a revision
    // that may only add results and measured time.
    void record(const HomeSavingsV1::Observation& observation);
    // The day totals whose local day lies in [start's day, end's day).
    HomeSavingsSummary summary(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end) const;
    // Books the retained dictations and translations once per namespace.
    void importRetainedInputs(const QList<HomeSavingsV1::Observation>& observations);
    // The same, the observations made by `make` only while the namespace's import is still to
    // come: they are made from every retained entry's texts, tens of megabytes at History's
    // bound, which every later start would count again for nothing.
    void importRetainedInputsIfDue(const std::function<QList<HomeSavingsV1::Observation>()>& make);

    static QString storageKey(const QString& name);
    // 64 lower-case hexadecimal digits of SHA-256.
    static QString hash(const QByteArray& bytes);
    static QString idHash(const QUuid& id);
    static QString dayKey(const QDateTime& moment, const QTimeZone& zone);
    static bool validDayKey(const QString& key);
    static QByteArray encode(const Snapshot& snapshot);
    static std::optional<Snapshot> decode(const QByteArray& bytes);
    static bool validate(const Snapshot& snapshot);

private:
    bool retainedInputImportDue() const;
    QTimeZone zone() const;
    QDateTime now() const;
    bool save(const Snapshot& snapshot, const QString& name);
    // Books into `snapshot`; false when the run is ignored.
    bool book(Snapshot& snapshot, const HomeSavingsV1::Observation& observation, const QDateTime& now) const;
    void becomeUnavailable();

    std::shared_ptr<UserDefaults> m_defaults;
    ZoneProvider m_zoneProvider;
    Clock m_clock;
    std::optional<QString> m_namespace;
    std::optional<Snapshot> m_snapshot;
    bool m_storageAvailable = false;
};

} // namespace venkal
