#include "onboarding/demos/voice/venkal_onboarding_example_list_model.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

void VenkalOnboardingExampleList::reportNameWidth(qreal widest)
{
    if ((!nameWidth && widest > 0) || (nameWidth && widest > *nameWidth))
        nameWidth = widest;
}

QList<VenkalOnboardingExampleList::Example> VenkalOnboardingExampleList::voiceCommandExamples(InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    const auto t = [&](const char* chinese, const char* english) {
        return copy.text(QString::fromUtf8(chinese), QString::fromUtf8(english));
    };
    using Kind = VoiceWorkflowConnectorKind;
    return {
        { Kind::appleNotes, voiceWorkflowTitle(Kind::appleNotes, language),
            t("「记一下旅行想法：住京都两晚，第二天去岚山」", "“Note my trip ideas: two nights in Kyoto, Arashiyama on day two”"),
            { { t("标题", "Title"), t("旅行想法", "Trip ideas") },
                { t("内容", "Content"), t("京都住两晚；第二天去岚山", "Two nights in Kyoto; Arashiyama on day two") } } },
        { Kind::appleReminders, voiceWorkflowTitle(Kind::appleReminders, language),
            t("「提醒我今天下午 6 点下班后去取快递」", "“Remind me at 6 PM today to pick up the package after work”"),
            { { t("标题", "Title"), t("取快递", "Pick up the package") },
                { t("提醒时间", "Remind at"), t("今天 18:00", "Today, 6:00 PM") } } },
        { Kind::appleCalendar, voiceWorkflowTitle(Kind::appleCalendar, language),
            t("「周五中午 12 点和 Alex 吃午饭，一个小时」", "“Lunch with Alex Friday at noon for an hour”"),
            { { t("标题", "Title"), t("和 Alex 吃午饭", "Lunch with Alex") },
                { t("时间", "Time"), t("周五 12:00–13:00", "Friday, 12:00–1:00 PM") } } },
    };
}

} // namespace venkal
