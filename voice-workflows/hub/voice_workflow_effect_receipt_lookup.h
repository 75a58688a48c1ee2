#pragma once

#include "platform/system/tasks/result.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The look-up of a write's effect receipt that the mail connector asks before it issues a
// draft: the voice-command preview ledger first, then the cast ledger, the first receipt found.
// The ledgers answer on their own workers, so the look-up is awaited.
//
// A ledger whose read fails is skipped for that look-up only and read again the next time: a
// passing failure (a lock held too long, a file being replaced) must not switch off the
// protection against a repeated write for the rest of the process. Each distinct failure of a
// ledger is reported once, so a ledger that keeps failing does not flood the error centre.
template <class Receipt> class VoiceWorkflowEffectReceiptLookup {
public:
    // A failed read gives the failure's text.
    using Read = std::function<QCoro::Task<Result<std::optional<Receipt>, QString>>(QString effectKey)>;
    struct Ledger {
        QString name;
        Read read;
    };
    using Report = std::function<void(const QString& ledger, const QString& failure)>;

    VoiceWorkflowEffectReceiptLookup(QList<Ledger> ledgers, Report report)
        : m_ledgers(std::move(ledgers))
        , m_report(std::move(report))
    {
    }

    // Held by the coroutine for as long as it runs, so a caller may let go of the look-up.
    static QCoro::Task<std::optional<Receipt>> find(std::shared_ptr<VoiceWorkflowEffectReceiptLookup> self, QString effectKey)
    {
        for (const Ledger& ledger : self->m_ledgers) {
            if (!ledger.read)
                continue;
            auto reading = ledger.read(effectKey);
            Result<std::optional<Receipt>, QString> read = co_await reading;
            if (!read) {
                const QString failure = ledger.name + QLatin1Char('\n') + read.error();
                if (!self->m_reported.contains(failure)) {
                    self->m_reported.insert(failure);
                    if (self->m_report)
                        self->m_report(ledger.name, read.error());
                }
                continue;
            }
            if (*read)
                co_return std::move(*read);
        }
        co_return std::nullopt;
    }

private:
    QList<Ledger> m_ledgers;
    Report m_report;
    QSet<QString> m_reported;
};

} // namespace venkal
