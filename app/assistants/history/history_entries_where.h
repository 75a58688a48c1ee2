#pragma once

#include "app/assistants/history/expression_history_entry.h"

#include <QList>

#include <algorithm>
#include <iterator>

namespace venkal {

// The entries `keeps` holds for, in their order. An entry is about 2 KB and every page that
// lists History asks again after each change: when it holds for every entry the answer is the
// list itself, shared, no entry copied; otherwise a list made at its size.
template <typename Keeps>
QList<ExpressionHistoryEntry> historyEntriesWhere(const QList<ExpressionHistoryEntry>& entries, Keeps keeps)
{
    const qsizetype count = std::count_if(entries.cbegin(), entries.cend(), keeps);
    if (count == entries.size())
        return entries;
    QList<ExpressionHistoryEntry> kept;
    kept.reserve(count);
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(kept), keeps);
    return kept;
}

} // namespace venkal
