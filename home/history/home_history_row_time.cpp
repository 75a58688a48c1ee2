#include "home/history/home_history_row_time.h"

#include "app/localization/fixed_texts.h"

namespace venkal {

QString homeHistoryRowNameWithTime(const QString& title, const QString& time, InterfaceLanguage language)
{
    return fixed_texts::filled(QStringLiteral("history.rowNameWithTime"), language, { title, time });
}

} // namespace venkal
