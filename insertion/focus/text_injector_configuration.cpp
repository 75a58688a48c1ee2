#include "insertion/focus/text_injector_configuration.h"

namespace venkal {
namespace {

bool profileStartsWithAny(const QString& text, const QStringList& prefixes)
{
    for (const QString& prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

bool profileContainsAny(const QString& text, std::initializer_list<const char16_t*> fragments)
{
    for (const char16_t* fragment : fragments) {
        if (text.contains(QString::fromUtf16(fragment)))
            return true;
    }
    return false;
}

bool profileNamesWeChat(const std::optional<QString>& appName)
{
    return profileContainsAny(appName.value_or(QString()).toLower(), { u"wechat", u"微信" });
}

} // namespace

QString rawText(WritebackApplicationProfile profile)
{
    switch (profile) {
    case WritebackApplicationProfile::wechat:
        return QStringLiteral("wechat");
    case WritebackApplicationProfile::sublime:
        return QStringLiteral("sublime");
    case WritebackApplicationProfile::other:
        return QStringLiteral("other");
    case WritebackApplicationProfile::unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

WritebackApplicationProfile writebackApplicationProfile(const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier)
        return WritebackApplicationProfile::unavailable;
    if (*bundleIdentifier == QLatin1String("com.tencent.xinWeChat"))
        return WritebackApplicationProfile::wechat;
    if (*bundleIdentifier == QLatin1String("com.sublimetext.3") || *bundleIdentifier == QLatin1String("com.sublimetext.4"))
        return WritebackApplicationProfile::sublime;
    return WritebackApplicationProfile::other;
}

std::optional<WritebackApplicationProfile> writebackApplicationProfileFromRawText(const QString& text)
{
    for (const auto profile : { WritebackApplicationProfile::wechat, WritebackApplicationProfile::sublime,
             WritebackApplicationProfile::other, WritebackApplicationProfile::unavailable }) {
        if (rawText(profile) == text)
            return profile;
    }
    return std::nullopt;
}

const QSet<QString>& BrowserNativePastePolicy::bundleIdentifiers()
{
    static const QSet<QString> identifiers {
        QStringLiteral("com.google.Chrome"),
        QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("com.brave.Browser"),
        QStringLiteral("company.thebrowser.Browser"),
        // The same browsers on this desktop: desktop-file ids and window classes.
        QStringLiteral("google-chrome"),
        QStringLiteral("Google-chrome"),
        QStringLiteral("microsoft-edge"),
        QStringLiteral("Microsoft-edge"),
        QStringLiteral("brave-browser"),
        QStringLiteral("Brave-browser"),
        QStringLiteral("com.google.Chrome.desktop"),
        QStringLiteral("com.brave.Browser.desktop"),
    };
    return identifiers;
}

TextInjectorConfiguration TextInjectorConfiguration::standard(std::optional<float> messagingTimeout)
{
    TextInjectorConfiguration c;
    c.accessibilityMessagingTimeout = messagingTimeout;
    c.highLevelRoles = { QStringLiteral("AXWindow"), QStringLiteral("AXApplication") };
    c.pastePreferredBundleIdentifiers = {
        QStringLiteral("com.openai.chat"),
        QStringLiteral("com.openai.codex"),
        QStringLiteral("md.obsidian"),
        QStringLiteral("notion.id"),
        // Obsidian on this desktop: its Flatpak id, desktop-file id and window class.
        QStringLiteral("md.obsidian.Obsidian"),
        QStringLiteral("obsidian"),
    };
    c.expressionNativePastePreferredBundleIdentifiers = { QStringLiteral("com.anthropic.claudefordesktop") };
    c.electronAXBundleIdentifiers = {
        QStringLiteral("com.anthropic.claudefordesktop"),
        QStringLiteral("com.electron.lark"),
        QStringLiteral("com.openai.chat"),
        QStringLiteral("com.openai.codex"),
        QStringLiteral("notion.id"),
    };
    c.stableBlindPasteFallbackBundleIdentifiers = { QStringLiteral("notion.id") };
    c.windowPastePreferredBundleIdentifiers = {
        QStringLiteral("com.hnc.Discord"),
        QStringLiteral("com.sublimetext.3"),
        QStringLiteral("com.sublimetext.4"),
        // Sublime Text and Discord on this desktop: desktop-file ids and window classes.
        QStringLiteral("sublime_text"),
        QStringLiteral("Sublime_text"),
        QStringLiteral("discord"),
        QStringLiteral("com.discordapp.Discord"),
    };
    c.weChatBundleIdentifier = QStringLiteral("com.tencent.xinWeChat");
    c.excelBundleIdentifier = QStringLiteral("com.microsoft.Excel");
    c.windowPasteFallbackBundleIdentifiers = { QStringLiteral("com.openai.codex") };
    c.windowPastePreferredBundlePrefixes = { QStringLiteral("com.sublimetext.") };
    c.aggressiveEditorRecoveryBundleIdentifiers = { QStringLiteral("com.electron.lark") };
    c.defaultWindowLevelFallbackRoles = {
        QStringLiteral("AXWindow"),
        QStringLiteral("AXScrollArea"),
        QStringLiteral("AXWebArea"),
        QStringLiteral("AXGroup"),
    };
    c.windowLevelPasteFallbackExcludedBundleIdentifiers = {
        QStringLiteral("com.apple.finder"),
        QStringLiteral("com.apple.dock"),
        QStringLiteral("com.apple.systempreferences"),
        QStringLiteral("com.apple.systemsettings"),
    };
    c.obviousControlRoleFragments = { QStringLiteral("button"), QStringLiteral("checkbox"), QStringLiteral("radio"),
        QStringLiteral("image"), QStringLiteral("menu"), QStringLiteral("toolbar"), QStringLiteral("tab"),
        QStringLiteral("link"), QStringLiteral("switch"), QStringLiteral("slider"), QStringLiteral("outline"),
        QStringLiteral("row"), QStringLiteral("cell"), QStringLiteral("list") };
    c.knownNonStandardEditorRoles = { QStringLiteral("AXStaticText") };
    return c;
}

AppInsertionProfile TextInjectorConfiguration::insertionProfile(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName) const
{
    if (bundleIdentifier) {
        const QString& id = *bundleIdentifier;
        if (id == weChatBundleIdentifier)
            return AppInsertionProfile::windowPastePreferred;
        if (electronAXBundleIdentifiers.contains(id))
            return AppInsertionProfile::axPastePreferred;
        if (windowPastePreferredBundleIdentifiers.contains(id) || profileStartsWithAny(id, windowPastePreferredBundlePrefixes))
            return AppInsertionProfile::windowPastePreferred;
        if (stableBlindPasteFallbackBundleIdentifiers.contains(id)
            || profileStartsWithAny(id, stableBlindPasteFallbackBundlePrefixes))
            return AppInsertionProfile::axPastePreferred;
    } else if (profileNamesWeChat(appName)) {
        return AppInsertionProfile::windowPastePreferred;
    }
    const QString name = appName.value_or(QString()).toLower();
    if (profileContainsAny(name, { u"claude", u"notion", u"chatgpt", u"codex" }))
        return AppInsertionProfile::axPastePreferred;
    if (profileContainsAny(name, { u"discord", u"sublime" }))
        return AppInsertionProfile::windowPastePreferred;
    return AppInsertionProfile::standard;
}

bool TextInjectorConfiguration::prefersAggressiveEditorRecovery(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName) const
{
    return (bundleIdentifier && aggressiveEditorRecoveryBundleIdentifiers.contains(*bundleIdentifier))
        || profileNamesWeChat(appName);
}

bool TextInjectorConfiguration::supportsWindowFallbackProfile(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName) const
{
    if (!bundleIdentifier)
        return insertionProfile(bundleIdentifier, appName) == AppInsertionProfile::windowPastePreferred;
    const std::optional<QString> own = ExternalFocusSnapshot::ownBundleIdentifier();
    if (own && *own == *bundleIdentifier)
        return false;
    if (windowLevelPasteFallbackExcludedBundleIdentifiers.contains(*bundleIdentifier)
        || bundleIdentifier->startsWith(QLatin1String("com.apple.")))
        return false;
    if (windowPasteFallbackBundleIdentifiers.contains(*bundleIdentifier))
        return true;
    return insertionProfile(bundleIdentifier, appName) == AppInsertionProfile::windowPastePreferred;
}

bool TextInjectorConfiguration::supportsWindowPasteProfile(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName) const
{
    return supportsWindowFallbackProfile(bundleIdentifier, appName);
}

bool TextInjectorConfiguration::prefersUnicodeTyping(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>&) const
{
    if (!bundleIdentifier)
        return false;
    return unicodeTypingPreferredBundleIdentifiers.contains(*bundleIdentifier)
        || profileStartsWithAny(*bundleIdentifier, unicodeTypingPreferredBundlePrefixes);
}

VoiceDeliveryRouteHint TextInjectorConfiguration::deliveryRouteHint(TextInputSurfaceCategory category,
    ExternalTargetMode mode, const std::optional<QString>& role, const std::optional<QString>& bundleIdentifier,
    const std::optional<QString>& appName) const
{
    if (category == TextInputSurfaceCategory::staleOrShellControl || category == TextInputSurfaceCategory::unresolvedTarget)
        return VoiceDeliveryRouteHint::blocked;
    if (supportsWindowPasteProfile(bundleIdentifier, appName)) {
        if (mode == ExternalTargetMode::windowFallback)
            return VoiceDeliveryRouteHint::windowPaste;
        if (mode == ExternalTargetMode::focusedFallback)
            return role && defaultWindowLevelFallbackRoles.contains(*role) ? VoiceDeliveryRouteHint::windowPaste
                                                                           : VoiceDeliveryRouteHint::axProbePaste;
    }
    if (mode != ExternalTargetMode::editableCandidate)
        return VoiceDeliveryRouteHint::axProbePaste;
    if (insertionProfile(bundleIdentifier, appName) == AppInsertionProfile::axPastePreferred)
        return VoiceDeliveryRouteHint::axProbePaste;
    return category == TextInputSurfaceCategory::verifiedCaretTarget ? VoiceDeliveryRouteHint::axStrict
                                                                     : VoiceDeliveryRouteHint::axProbePaste;
}

bool TextInjectorConfiguration::isWeChat(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName) const
{
    if (bundleIdentifier)
        return *bundleIdentifier == weChatBundleIdentifier;
    return profileNamesWeChat(appName);
}

bool TextInjectorConfiguration::isObviousNonTextControl(
    const std::optional<QString>& role, const std::optional<QString>& subrole) const
{
    QStringList parts;
    if (role)
        parts << role->toLower();
    if (subrole)
        parts << subrole->toLower();
    const QString joined = parts.join(QLatin1Char(' '));
    if (joined.isEmpty())
        return false;
    for (const QString& fragment : obviousControlRoleFragments) {
        if (joined.contains(fragment))
            return true;
    }
    return false;
}

} // namespace venkal
