#pragma once

#include "app/workflows/voice_command_preview_records.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace venkal {

// The confirmed runs that the flows hold in memory now (being written, or their result shown),
// for what a damaged effect ledger no longer vouches for: the run's items may have been written
// before the record of them was lost, as a parked run's may. Each flow registers where it is made
// and answers for itself; the hub's notice asks when it is built. One for each hub, a child of it
// and gone with it. GUI thread.
class HeldConfirmedRuns final : public QObject {
    Q_OBJECT
public:
    // The ledgers whose runs are named; a flow holds the runs of one.
    enum class Ledger { voiceCommands, casts };
    using Items = std::function<QList<VoiceCommandWaitingItem>()>;

    // Asked until it ends; a flow keeps it for as long as it can answer.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class HeldConfirmedRuns;
        Registration(HeldConfirmedRuns* runs, quint64 id);
        void end();
        QPointer<HeldConfirmedRuns> m_runs;
        quint64 m_id = 0;
    };

    // The hub's own, made on the first ask.
    static HeldConfirmedRuns& of(QObject& hub);

    [[nodiscard]] Registration hold(Ledger ledger, Items items);
    // The confirmed items of every run held for the ledger now, in the order the flows registered.
    QList<VoiceCommandWaitingItem> items(Ledger ledger) const;

private:
    explicit HeldConfirmedRuns(QObject* hub);

    struct Holder {
        quint64 id = 0;
        Ledger ledger {};
        Items items;
    };
    QList<Holder> m_holders;
    quint64 m_nextID = 1;
};

} // namespace venkal
