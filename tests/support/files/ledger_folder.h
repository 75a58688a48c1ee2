#pragma once

#include "platform/system/files/durable_ledger_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace venkal::testing {

// A ledger's file in a folder of its own, and the files beside it: its journal and the copies of
// a damaged ledger kept aside.
struct LedgerFolder {
    explicit LedgerFolder(QString fileName)
        : fileName(std::move(fileName))
    {
    }

    QTemporaryDir dir;
    QString fileName; // below the folder

    QString path() const { return dir.filePath(fileName); }
    QString journalPath() const { return path() + QStringLiteral(".journal"); }

    // The file's bytes, empty when there is none.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray bytes() const { return read(path()); }
    QByteArray journal() const { return read(journalPath()); }

    // The ledger's file (or the one `suffix` names beside it) written whole, its folder made.
    void write(const QByteArray& text, const QString& suffix = {}) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path() + suffix);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QStringList copies() const
    {
        return QDir(QFileInfo(path()).absolutePath()).entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files, QDir::Name);
    }
};

// A ledger made as the program makes its plain effect ledgers (file, clock, report, lock wait,
// kept-aside report) over a folder of its own, on a clock the test sets, keeping what it reports.
template <class Ledger> struct EffectLedgerRig : LedgerFolder {
    using LedgerFolder::LedgerFolder;

    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());
    QStringList reports;
    QList<DurableLedgerFile::KeptAside> keptAside;

    std::unique_ptr<Ledger> make(int lockWait = Ledger::defaultLockWaitMilliseconds)
    {
        return std::make_unique<Ledger>(
            path(), [this] { return now; }, [this](const QString& cause, const QString&) { reports << cause; }, lockWait,
            [this](const DurableLedgerFile::KeptAside& kept) { keptAside << kept; });
    }
};

// `bytes` with every `from` replaced by `to`: a file as damage or another version leaves it.
inline QByteArray replacedIn(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    return bytes.replace(from, to);
}

} // namespace venkal::testing
