#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace venkal {

// The process environment, read afresh on every call so a switch changed at run time is
// seen at its next read.
namespace Environment {

std::optional<QString> value(const QString& name);
QHash<QString, QString> all();

}  // namespace Environment

}  // namespace venkal
