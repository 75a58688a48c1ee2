#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace venkal::testing {

// A log of one JSON record a line as the run before left it: one whose last line a kill cut
// short in the middle of its write, and, as the control, one that ended whole.
inline QList<QByteArray> logsLeftByTheRunBefore()
{
    const QByteArray whole = R"({"event":"app_open","time":"2026-12-30T08:00:00.000Z"})" "\n";
    return { whole + R"({"event":"onboarding_step_viewed","parameters":{"step_na)", whole };
}

// Puts `left` at `path` as the file the next run finds; false when it cannot.
inline bool writeLogLeft(const QString& path, const QByteArray& left)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(left) == left.size();
}

// The records the next run appended to the log at `path` that held `left`, each read whole. A
// torn last line must have been ended (its bytes kept as they were) and no empty line added;
// otherwise, or when a new line does not read, a failure is recorded and what read is returned.
inline QList<QJsonObject> recordsAppendedAfter(const QString& path, const QByteArray& left)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the log cannot be read: " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    const QByteArray ended = left.endsWith('\n') ? left : left + '\n';
    if (!bytes.startsWith(ended)) {
        ADD_FAILURE() << "the run before's lines are not there, each ended, in: " << bytes.toStdString();
        return {};
    }
    QList<QByteArray> lines = bytes.mid(ended.size()).split('\n');
    EXPECT_TRUE(lines.takeLast().isEmpty()) << "the last record has no line break: " << bytes.toStdString();
    QList<QJsonObject> records;
    for (const QByteArray& line : std::as_const(lines)) {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            ADD_FAILURE() << "a new line does not read: " << line.toStdString();
        else
            records.append(document.object());
    }
    return records;
}

} // namespace venkal::testing
