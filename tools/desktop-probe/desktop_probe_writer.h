#pragma once

#include <QByteArray>
#include <QStringList>

namespace venkal {

// The writer's commands of venkal-desktop-probe, JSON on stdout.
// `write TEXT`: one result delivered into the focused field as a dictation would (recording-start
// guard, observation, resolution, classification, the write, confirmation and settlement, with
// a ledger in a temporary folder): the receipt, the writer's record and its diagnostics.
int probeWrite(const QByteArray& display, const QStringList& arguments);
// `type-checked TEXT`: the fallback panel's re-insert: waits up to 300 ms for another
// application's keyboard focus, then types with every check before the first key.
int probeTypeChecked(const QByteArray& display, const QStringList& arguments);
// `snippet [--wait MS] TEXT`: the common-text palette's insertion: binds the focused field as the
// palette does when it opens, waits as it does after closing (180 ms, or MS), then writes TEXT
// into that field only if it is still the same: the binding, the attempt and its reason.
int probeSnippet(const QByteArray& display, const QStringList& arguments);

} // namespace venkal
