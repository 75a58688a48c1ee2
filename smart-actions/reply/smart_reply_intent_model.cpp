#include "smart-actions/reply/smart_reply_intent_model.h"

#include "app/localization/venkal_copy.h"
#include "catalog/official_parameter_labels.h"

namespace venkal {

SmartReplyIntentModel::SmartReplyIntentModel(InterfaceLanguage language, int maximumIntentCharacters,
    SmartReplyFollowUpKind followUpKind, SubmitCallback onSubmit, std::function<void()> onCancel)
    : m_language(language)
    , m_maximum(maximumIntentCharacters)
    , m_followUpKind(followUpKind)
    , m_onSubmit(std::move(onSubmit))
    , m_onCancel(std::move(onCancel))
{
}

namespace {

QString pair(InterfaceLanguage language, const char* chinese, const char* english)
{
    return VenkalCopy(language).text(QString::fromUtf8(chinese), QString::fromUtf8(english));
}

} // namespace

QString SmartReplyIntentModel::title() const
{
    if (m_followUpKind == SmartReplyFollowUpKind::email)
        return OfficialParameterLabels::keyLabel(QStringLiteral("email_purpose_prompt"), m_language);
    return pair(m_language, "你想如何回复？", "How would you like to reply?");
}

QString SmartReplyIntentModel::prompt() const
{
    if (m_followUpKind == SmartReplyFollowUpKind::email)
        return OfficialParameterLabels::keyLabel(QStringLiteral("email_purpose_hint"), m_language);
    return pair(m_language, "说明你的答复方向", "Describe your reply intent");
}

QString SmartReplyIntentModel::primaryTitle() const
{
    if (m_followUpKind == SmartReplyFollowUpKind::email)
        return OfficialParameterLabels::keyLabel(QStringLiteral("draft_email"), m_language);
    return pair(m_language, "起草回复", "Draft reply");
}

QString SmartReplyIntentModel::cancelTitle() const
{
    return pair(m_language, "取消", "Cancel");
}

QString SmartReplyIntentModel::acceptTitle() const
{
    return pair(m_language, "接受请求", "Accept request");
}

QString SmartReplyIntentModel::declineTitle() const
{
    return pair(m_language, "拒绝", "Decline");
}

QString SmartReplyIntentModel::explainTitle() const
{
    return pair(m_language, "自行说明", "Explain your stance");
}

std::optional<QString> SmartReplyIntentModel::intent() const
{
    const QString trimmed = m_explanation.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (m_followUpKind == SmartReplyFollowUpKind::email || !m_direction)
        return std::nullopt;
    return rawValue(*m_direction);
}

int SmartReplyIntentModel::scalarCount(const QString& text)
{
    return int(text.toUcs4().size());
}

bool SmartReplyIntentModel::isValid() const
{
    const std::optional<QString> chosen = intent();
    return chosen && scalarCount(*chosen) <= m_maximum;
}

void SmartReplyIntentModel::submit() const
{
    if (isValid() && m_onSubmit)
        m_onSubmit(m_direction, m_explanation);
}

void SmartReplyIntentModel::cancel() const
{
    if (m_onCancel)
        m_onCancel();
}

} // namespace venkal
