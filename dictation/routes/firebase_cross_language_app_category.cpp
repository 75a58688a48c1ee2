#include "dictation/routes/firebase_cross_language_app_category.h"

#include <QStringList>

#include <algorithm>

namespace venkal {

namespace {

const QStringList kCodeEditorBundlePrefixes {
    QStringLiteral("com.apple.dt.xcode"),
    QStringLiteral("com.microsoft.vscode"),
    QStringLiteral("com.visualstudio.code"),
    QStringLiteral("com.jetbrains."),
};
const QStringList kCodeWords { QStringLiteral("cursor"), QStringLiteral("windsurf"), QStringLiteral("sublime"),
    QStringLiteral("nova"), QStringLiteral("zed"), QStringLiteral("terminal"), QStringLiteral("iterm") };
const QStringList kIMWords { QStringLiteral("slack"), QStringLiteral("wechat"), QStringLiteral("telegram"),
    QStringLiteral("discord"), QStringLiteral("messages"), QStringLiteral("dingtalk"), QStringLiteral("feishu"),
    QStringLiteral("lark"), QStringLiteral("teams"), QStringLiteral("qq"), QStringLiteral("line"),
    QStringLiteral("whatsapp") };
const QStringList kEmailWords { QStringLiteral("mail"), QStringLiteral("outlook"), QStringLiteral("spark"),
    QStringLiteral("canary"), QStringLiteral("superhuman"), QStringLiteral("mimestream"), QStringLiteral("airmail") };
const QStringList kDocWords { QStringLiteral("notion"), QStringLiteral("obsidian"), QStringLiteral("ulysses"),
    QStringLiteral("bear"), QStringLiteral("textedit"), QStringLiteral("pages"), QStringLiteral("word"),
    QStringLiteral("notes"), QStringLiteral("craft"), QStringLiteral("typora") };
const QStringList kBrowserWords { QStringLiteral("safari"), QStringLiteral("chrome"), QStringLiteral("edge"),
    QStringLiteral("brave"), QStringLiteral("firefox"), QStringLiteral("arc") };
// Matched against the window title only.
const QStringList kSocialWords { QStringLiteral("twitter"), QStringLiteral("linkedin"), QStringLiteral("reddit"),
    QStringLiteral("weibo"), QStringLiteral("instagram"), QStringLiteral("facebook"), QStringLiteral("小红书"),
    QStringLiteral("threads") };
const QStringList kSearchWords { QStringLiteral("google"), QStringLiteral("bing"), QStringLiteral("baidu"),
    QStringLiteral("perplexity"), QStringLiteral("duckduckgo"), QStringLiteral("search"), QStringLiteral("搜索") };

bool containsAny(const QString& text, const QStringList& words)
{
    return std::any_of(words.begin(), words.end(), [&text](const QString& word) { return text.contains(word); });
}

QString lowered(const std::optional<QString>& text)
{
    return text ? text->toLower() : QString();
}

} // namespace

FirebaseCrossLanguageAppCategory expressionPolishV2AppCategory(const std::optional<QString>& bundleIdentifier,
    const std::optional<QString>& appName, const std::optional<QString>& windowTitle)
{
    using Category = FirebaseCrossLanguageAppCategory;
    const QString bundle = lowered(bundleIdentifier);
    const QString name = lowered(appName);
    const QString title = lowered(windowTitle);

    if (std::any_of(kCodeEditorBundlePrefixes.begin(), kCodeEditorBundlePrefixes.end(),
            [&bundle](const QString& prefix) { return bundle.startsWith(prefix); }))
        return Category::code;

    const QString haystack = bundle + QLatin1Char(' ') + name;
    if (containsAny(haystack, kCodeWords))
        return Category::code;
    if (containsAny(haystack, kIMWords))
        return Category::im;
    if (containsAny(haystack, kEmailWords))
        return Category::email;
    if (containsAny(haystack, kDocWords))
        return Category::doc;
    if (containsAny(haystack, kBrowserWords)) {
        if (containsAny(title, kSocialWords))
            return Category::social;
        if (containsAny(title, kSearchWords))
            return Category::search;
        return Category::browser;
    }
    return Category::other;
}

} // namespace venkal
