#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace venkal {

// The change record of a document that a person changes by one action and sees changed at
// once, while its own write is still to come: one short line per save, the top-level members
// it set and those it took off (`{"set":{...},"unset":[...],"mark":"..."}`), appended beside the
// document before the save returns. The line is left to the page cache (a kill of the process
// does not lose it; the document's own write syncs). The next start applies the lines its
// document does not hold; a write of the document drops the lines it holds; a damaged or torn
// line loses only itself. An older build ignores the record and loses only what a kill lost
// before.
//
// Each line carries a mark of its own (this record's run and the line's number), and a document
// written with the lines up to one names that line's mark (lastMark()): a kill between the
// document's write and the drop of its lines leaves lines the document holds, perhaps with
// values set again since, and the next start skips them rather than take those values back.
//
// Not thread-safe: its owner keeps it under its own lock.
class ChangeRecord {
public:
    explicit ChangeRecord(QString path);

    const QString& path() const { return m_path; }
    // The number of the last line this record holds (0 before the first).
    quint64 lastLine() const { return m_lastLine; }
    // The mark of the last line this record holds; empty when it holds none, or a line of an
    // older build without one.
    QString lastMark() const { return m_lines.isEmpty() ? QString() : m_lines.constLast().mark; }
    bool hasLines() const { return !m_lines.isEmpty(); }

    // Who applies a line at a start: the store that reads the document (an object of members),
    // or the document's owner, whose document is of another form (a list it decodes itself).
    enum class Applier { store, owner };

    // Appends one line (O_APPEND, O_NOFOLLOW, 0600; a torn last line is ended first); the
    // folder must exist. False, and nothing kept, when it could not be written. A line its
    // owner applies says so, and applyTo() leaves a record that holds one to its owner.
    bool append(const QJsonObject& set, const QJsonArray& unset, Applier applier = Applier::store);
    // After a document that holds the lines up to `held` was written: those lines go; the file
    // goes with the last of them, else it keeps only the later lines.
    bool dropThrough(quint64 held);

    struct Applied {
        int lines = 0;
        int damaged = 0;
        // applyTo(): the record holds lines its owner applies, and nothing was applied or kept.
        bool owners = false;
    };
    // The record as a start finds it applied to the document read: its sound lines, in order,
    // are kept as this record's (they wait for the document's next write); with `heldThrough`,
    // as replay() takes it. A record with a line its owner applies is neither applied nor kept
    // (`owners`): patched as members, its owner's document would become one it cannot read.
    Applied applyTo(QJsonObject& document, const QString& heldThrough = {});
    // The same for a document that is not kept as JSON: each sound line is handed over, in order.
    // With `heldThrough`, the mark a document names, the lines up to the one of that mark are
    // held by the document and only kept, not handed over (all are, when no line has it).
    using LineApplier = std::function<void(const QJsonObject& set, const QJsonArray& unset)>;
    Applied replay(const LineApplier& apply, const QString& heldThrough = {});
    // The file and the lines removed: the document holds them all.
    void discard();

private:
    Applied replayLines(const LineApplier& apply, const QString& heldThrough, bool leaveOwners);

    struct Line {
        quint64 number = 0;
        QByteArray text;
        QString mark;
    };
    QString m_path;
    // This object's run: the first part of the marks of the lines it appends.
    QString m_run;
    quint64 m_lastLine = 0;
    QList<Line> m_lines;
};

} // namespace venkal
