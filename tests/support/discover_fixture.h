#pragma once

// Header only: the support library links no hub, the programs that include this do.
#include "app/catalog/official_catalog.h"
#include "app/home/discover_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <memory>

namespace venkal::testing {

inline AddedOfficialItem addedOfficialItem(
    const QString& id, OfficialParameterSelectionMap parameters = {}, bool isEnabled = true, bool needsReAdd = false)
{
    return AddedOfficialItem { id, std::move(parameters), QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc()),
        isEnabled, needsReAdd };
}

// The catalog of a wire form; none when it does not read.
inline std::shared_ptr<const OfficialCatalog> catalogFromJson(const QJsonObject& json, bool confirmed = false)
{
    auto catalog = OfficialCatalog::decode(json);
    if (!catalog)
        return nullptr;
    catalog->capabilitiesConfirmed = confirmed;
    return std::make_shared<const OfficialCatalog>(std::move(*catalog));
}

// A catalog's wire form with the English copy of one entry changed: each key of `copy` (a name,
// a summary) replaced; the catalog as it was when no entry has the id.
inline QJsonObject catalogWithEnglishCopy(QJsonObject catalog, const QString& id, const QJsonObject& copy)
{
    QJsonArray entries = catalog.value(QStringLiteral("entries")).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject item = entries.at(i).toObject();
        if (item.value(QStringLiteral("id")).toString() != id)
            continue;
        QJsonObject copies = item.value(QStringLiteral("copy")).toObject();
        QJsonObject english = copies.value(QStringLiteral("en")).toObject();
        for (auto it = copy.begin(); it != copy.end(); ++it)
            english.insert(it.key(), it.value());
        copies.insert(QStringLiteral("en"), english);
        item.insert(QStringLiteral("copy"), copies);
        entries.replace(i, item);
    }
    catalog.insert(QStringLiteral("entries"), entries);
    return catalog;
}

// The state a stored "discover" object reads as (the empty state when it is no object).
inline DiscoverState discoverFromJson(const QJsonObject& json)
{
    return DiscoverState::decode(json, QString()).valueOr(DiscoverState::empty());
}

} // namespace venkal::testing
