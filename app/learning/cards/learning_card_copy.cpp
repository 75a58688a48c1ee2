#include "app/learning/cards/learning_card_copy.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

QString LearningCardCopy::typeLabel(const QString& type) const
{
    const VenkalCopy copy(m_language);
    if (type == QLatin1String("word"))
        return copy.text(QStringLiteral("词汇"), QStringLiteral("Word"));
    if (type == QLatin1String("phrase"))
        return copy.text(QStringLiteral("词组"), QStringLiteral("Phrase"));
    if (type == QLatin1String("grammar"))
        return copy.text(QStringLiteral("语法"), QStringLiteral("Grammar"));
    return type;
}

QString LearningCardCopy::statusMessage(LearningCardStatus status) const
{
    const VenkalCopy copy(m_language);
    switch (status) {
    case LearningCardStatus::generated:
        return copy.text(QStringLiteral("学习提示已保存在历史中。"), QStringLiteral("Your learning tip is saved in History."));
    case LearningCardStatus::empty:
        return copy.text(QStringLiteral("这次翻译没有额外学习提示。"), QStringLiteral("No extra learning tip for this translation."));
    case LearningCardStatus::failed:
        return copy.text(QStringLiteral("学习提示未能完成。"), QStringLiteral("The learning tip could not be completed."));
    case LearningCardStatus::disabled:
        return copy.text(QStringLiteral("学习服务已关闭。"), QStringLiteral("The learning service is disabled."));
    case LearningCardStatus::cancelled:
        return copy.text(QStringLiteral("学习提示请求已取消。"), QStringLiteral("The learning tip request was cancelled."));
    case LearningCardStatus::outcomeUnknown:
        break;
    }
    return copy.text(QStringLiteral("学习提示结果未确认，不会自动重试。"),
        QStringLiteral("The learning tip result is unconfirmed and will not be retried automatically."));
}

} // namespace venkal
