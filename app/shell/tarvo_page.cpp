#include "app/shell/tarvo_page.h"

#include "app/design/venkal_symbol_catalog.h"
#include "app/localization/interface_language.h"

namespace venkal::tarvo_page {

QString title(TarvoPage page, InterfaceLanguage language)
{
    switch (page) {
    case TarvoPage::dashboard:
        return interface_language::localized(language, QStringLiteral("仪表盘"), QStringLiteral("Dashboard"));
    case TarvoPage::agents:
        return QStringLiteral("Venkal Studio");
    case TarvoPage::input:
        return interface_language::localized(language, QStringLiteral("设置"), QStringLiteral("Settings"));
    case TarvoPage::about:
        return interface_language::localized(language, QStringLiteral("关于"), QStringLiteral("About"));
    case TarvoPage::diagnostics:
        return interface_language::localized(language, QStringLiteral("测试统计"), QStringLiteral("Diagnostics"));
    case TarvoPage::benchmark:
        return interface_language::localized(language, QStringLiteral("语音实验室"), QStringLiteral("Voice Lab"));
    }
    return {};
}

QString symbol(TarvoPage page, bool isMinimal)
{
    switch (page) {
    case TarvoPage::dashboard:
        return isMinimal ? "square.grid.2x2"_symbol : "gauge.with.dots.needle.50percent"_symbol;
    case TarvoPage::agents:
        return isMinimal ? "sparkles"_symbol : "sparkles.square.filled.on.square"_symbol;
    case TarvoPage::input:
        return "slider.horizontal.3"_symbol;
    case TarvoPage::about:
        return isMinimal ? "info.circle"_symbol : "info.circle.fill"_symbol;
    case TarvoPage::diagnostics:
        return isMinimal ? "waveform.path.ecg.rectangle"_symbol : "waveform.path.ecg.rectangle.fill"_symbol;
    case TarvoPage::benchmark:
        return "waveform.badge.mic"_symbol;
    }
    return {};
}

QList<TarvoPage> visiblePages(bool isInternalTestMode, bool showsInternalTestUI)
{
    QList<TarvoPage> pages { TarvoPage::dashboard, TarvoPage::agents, TarvoPage::input, TarvoPage::about };
    if (isInternalTestMode && showsInternalTestUI)
        pages << TarvoPage::diagnostics << TarvoPage::benchmark;
    return pages;
}

}  // namespace venkal::tarvo_page
