#pragma once

#include "app/localization/interface_language.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// The time of a History row: the abbreviated month, the day, the hour with the abbreviated
// day period where the locale uses one, and the minute, in the interface language's fixed
// locale ("en-US" ... "ko-KR") and the machine's time zone. ICU's pattern generator finds each
// locale's own order and punctuation. GUI thread.
QString homeHistoryRowTime(const QDateTime& date, InterfaceLanguage language);
// The same with the second: what tells apart rows a screen reader would otherwise read alike.
QString homeHistoryRowTimeToTheSecond(const QDateTime& date, InterfaceLanguage language);
// A row's name of its title and its time, parted in the language's own punctuation, which the
// table of named texts holds for the translators.
QString homeHistoryRowNameWithTime(const QString& title, const QString& time, InterfaceLanguage language);

} // namespace venkal
