#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace venkal {

// A chosen official parameter value: a text (an enumeration value) or a flag.
using OfficialParameterValue = std::variant<QString, bool>;

// One parameter an official action declares in the catalog.
struct OfficialCatalogParameter {
    enum class ValueType { enumeration, boolean };

    QString key;
    ValueType type = ValueType::enumeration;
    // The allowed texts of an enumeration.
    QStringList values;
    OfficialParameterValue typedDefault = QString();

    friend bool operator==(const OfficialCatalogParameter&, const OfficialCatalogParameter&) = default;
};

} // namespace venkal
