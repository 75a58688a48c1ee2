#pragma once

#include "platform/system/result.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The look-up of a write's effect receipt that the mail connector asks before it issues a
// draft: the voice-command preview ledger first, then the cast ledger, the first receipt found.
//
// A ledger whose read fails is skipped for that look-up only and read again the next time: a
// passing failure (a lock held too long, a file being replaced) must not switch off the
// protection against a repeated write for the rest of the process. Each distinct failure of a
// ledger is reported once, so a ledger that keeps failing does not flood the error centre.
template <class Receipt> class VoiceWorkflowEffectReceiptLookup {
public:
    // A failed read gives the failure's text.
    using Read = std::function<Result<std::optional<Receipt>, QString>(const QString& effectKey)>;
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

    std::optional<Receipt> operator()(const QString& effectKey)
    {
        for (const Ledger& ledger : m_ledgers) {
            if (!ledger.read)
                continue;
            auto read = ledger.read(effectKey);
            if (!read) {
                const QString failure = ledger.name + QLatin1Char('\n') + read.error();
                if (!m_reported.contains(failure)) {
                    m_reported.insert(failure);
                    if (m_report)
                        m_report(ledger.name, read.error());
                }
                continue;
            }
            if (*read)
                return std::move(*read);
        }
        return std::nullopt;
    }

private:
    QList<Ledger> m_ledgers;
    Report m_report;
    QSet<QString> m_reported;
};

} // namespace venkal
