#pragma once

#include "app/catalog/official_catalog.h"

#include <QList>
#include <QMap>
#include <QString>

namespace venkal {

// The shared rules of an official item's parameter selection.
struct OfficialParameterSelection {
    // The saved selection made fit for the entry: keys the entry does not declare are dropped;
    // for "smart_actions" the kept values stand unchecked (the run refuses an outdated one),
    // for every other host each declared parameter keeps its saved value when that fits, else
    // takes its default; a missing key takes its default. A key declared twice: the first
    // declaration wins.
    static QMap<QString, OfficialParameterValue> validated(
        const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& saved);
    // The parameters editors and pickers show, in order: the learning extension's explanation
    // language is never among them.
    static QList<OfficialCatalogParameter> visibleParameters(const OfficialCatalogEntry& entry);
    // The one test of every Save and Add of an official item's parameters: the selection as
    // it stands for "smart_actions", validated for any other host, must type for the entry.
    static bool passesParameterTest(const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& selection);
    // Whether the selection leaves a writing check switched on (true when it holds none).
    static bool hasEnabledWritingScope(const QMap<QString, OfficialParameterValue>& selection);
};

} // namespace venkal
