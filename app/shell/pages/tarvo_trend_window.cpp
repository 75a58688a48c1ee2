#include "app/shell/pages/tarvo_trend_window.h"

#include "app/localization/interface_language.h"

#include <array>

namespace venkal::tarvo_trend_window {

QString title(TarvoTrendWindow window, InterfaceLanguage language)
{
    // Columns in the order of InterfaceLanguage: English, Spanish, German, French, Portuguese,
    // Chinese, Japanese, Korean.
    static const std::array<std::array<const char*, 8>, 3> titles { {
        { "Today", "Hoy", "Heute", "Auj.", "Hoje", "今天", "今日", "오늘" },
        { "7D", "7 d", "7 T.", "7 j", "7 d", "7 天", "7日", "7일" },
        { "All", "Todo", "Alle", "Tout", "Tudo", "全部", "全期間", "전체" },
    } };
    return QString::fromUtf8(titles[static_cast<std::size_t>(window)][static_cast<std::size_t>(language)]);
}

}  // namespace venkal::tarvo_trend_window
