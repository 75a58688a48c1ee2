#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"
#include "app/catalog/official_catalog_parameter.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// An official item's texts in one language.
struct OfficialCatalogCopy {
    QString name;
    QString summary;
    QString exampleInput;
    QString exampleOutput;

    static JsonResult<OfficialCatalogCopy> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;
    friend bool operator==(const OfficialCatalogCopy&, const OfficialCatalogCopy&) = default;
};

// One catalog item, as it travels on the wire and is cached.
struct OfficialCatalogEntry {
    QString id;
    QString kind;
    QString host; // "smart_actions", "voice_translation", "standalone", or carried as it is
    qint64 version = 0;
    bool beta = false;
    QString slotKind;
    QList<OfficialCatalogParameter> parameters;
    std::optional<QString> defaultShortcut;
    QMap<QString, OfficialCatalogCopy> copy; // by two-letter language code

    // The copy under the code, else under "en"; exact codes, no other language tried.
    std::optional<OfficialCatalogCopy> localizedCopy(const QString& code) const;
    // The selection checked against the declared parameters and completed with defaults;
    // `invalidSelection` for an undeclared key, a value of the wrong type or outside the list,
    // or every writing-scope check switched off.
    Result<QMap<QString, OfficialParameterValue>, OfficialParameterError> typedParameters(
        const QMap<QString, OfficialParameterValue>& selection) const;

    static JsonResult<OfficialCatalogEntry> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;
    friend bool operator==(const OfficialCatalogEntry&, const OfficialCatalogEntry&) = default;
};

// What the backend can do for official items; a missing or null list is empty.
struct OfficialCatalogCapabilities {
    QStringList learningCardFormats;
    QList<qint64> officialResultVersions;
    QList<qint64> localActionAuthorizationVersions;

    static JsonResult<OfficialCatalogCapabilities> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;
    friend bool operator==(const OfficialCatalogCapabilities&, const OfficialCatalogCapabilities&) = default;
};

// The backend's catalog of official items. `capabilitiesConfirmed` is never read or written:
// a stored catalog reads back unconfirmed, and only a fetch in this run confirms one.
struct OfficialCatalog {
    qint64 catalogVersion = 0;
    bool discoverEnabled = true;
    QList<OfficialCatalogEntry> entries;
    std::optional<OfficialCatalogCapabilities> capabilities;
    bool capabilitiesConfirmed = false;
    // The text "id" of each entry that did not read (a parameter type this build does not
    // know, say): such an entry is still served, so its item is not withdrawn. Never written.
    QStringList unreadableEntryIDs;

    bool supportsOfficialResultV3() const;
    bool supportsLocalActionAuthorization() const;
    const OfficialCatalogEntry* entry(const QString& id) const;

    // The backend serves a few dozen items; a list this long is no catalog, and reading it (and
    // drawing a card for each) would only hold the program.
    static constexpr qsizetype maximumEntries = 1000;

    // An entry that does not read is left out (its id noted), the others keep their order, and of
    // entries sharing an id the first is kept; a missing version or entry list, a list longer than
    // `maximumEntries`, or malformed capabilities, fail the catalog.
    static JsonResult<OfficialCatalog> decode(const QJsonValue& value, const QString& path = QString());
    QJsonObject toJson() const;
    friend bool operator==(const OfficialCatalog&, const OfficialCatalog&) = default;

    static QString languageCode(InterfaceLanguage language);
};

} // namespace venkal
