#include "smart-actions/assistant/professional_assistant_texts.h"

#include "app/localization/venkal_copy.h"

namespace venkal::professional_assistant_texts {

using interface_language::localized;

QString questionCaptured(InterfaceLanguage language, const QString& agentName)
{
    return VenkalCopy(language).templateText(QStringLiteral("已捕获问题文本。按 Enter 或再次按下快捷键即可向{0}提问。"),
        QStringLiteral("Captured the question. Press Enter or the shortcut again to ask {0}."), { agentName });
}

QString blankQuestion(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("请先输入问题，或选中一段内容后再提问。"),
        QStringLiteral("Type a question first, or select some text before asking."));
}

QString questionPlaceholder(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("输入、粘贴或保留选中的问题"), QStringLiteral("Type, paste, or keep the selected question"));
}

QString blankQuestionHint(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("可以直接编辑选中文本，也可以粘贴新的问题后按 Enter。"),
        QStringLiteral("Edit the selected text or paste a new question, then press Enter."));
}

QString submitHint(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("按 Enter 或再次按下快捷键提交问题"),
        QStringLiteral("Press Enter or the shortcut again to submit the question"));
}

QString insertedIntoEditor(InterfaceLanguage language, const QString& agentName)
{
    return VenkalCopy(language).templateText(QStringLiteral("{0} 结果已插入当前输入框。"),
        QStringLiteral("{0} inserted the result into the active editor."), { agentName });
}

QString insertedTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("专业助手结果已插入"), QStringLiteral("Assistant result inserted."));
}

QString insertedDetail(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("结果已直接写回 Venkal 当前输入框。"),
        QStringLiteral("The result was written directly into the active Venkal editor."));
}

QString readyToCopy(InterfaceLanguage language, const QString& agentName)
{
    return VenkalCopy(language).templateText(QStringLiteral("{0} 已生成结果，可直接复制。"),
        QStringLiteral("{0} is ready. Copy the result when you need it."), { agentName });
}

QString resultTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("专业助手结果"), QStringLiteral("Assistant ready"));
}

QString resultSubtitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("已生成 1 条可直接复制的回答"), QStringLiteral("1 copy-ready answer"));
}

} // namespace venkal::professional_assistant_texts
