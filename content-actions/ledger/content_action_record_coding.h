#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace venkal::content_action_coding {

// A UUID as the content actions' records store it: its canonical 36-character text with
// upper-case digits; any case reads back, nothing else does.
QString uuidText(const QUuid& id);
JsonResult<QUuid> readUuid(const QJsonValue& value, const QString& path);

} // namespace venkal::content_action_coding
