#pragma once

#include "app/localization/interface_language.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// A moment as a list row tells it: the abbreviated month, the day, the hour with the
// abbreviated day period where the locale uses one, and the minute, in the interface language's
// fixed locale ("en-US" ... "ko-KR") and the machine's time zone. ICU's pattern generator finds
// each locale's own order and punctuation. Empty for an invalid moment. GUI thread.
QString localizedRowTime(const QDateTime& moment, InterfaceLanguage language);
// The same with the second: what tells apart moments a screen reader would otherwise read alike.
QString localizedRowTimeToTheSecond(const QDateTime& moment, InterfaceLanguage language);

} // namespace venkal
