#pragma once

#include "insertion/focus/external_focus_snapshot.h"
#include "insertion/focus/focused_external_target.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// How an application takes inserted text: like any other, by paste after an accessibility
// probe (Electron-style trees), or only by paste into its window.
enum class AppInsertionProfile { standard, axPastePreferred, windowPastePreferred };

// The two applications the writeback treats apart, by bundle identifier.
enum class WritebackApplicationProfile { wechat, sublime, other, unavailable };

QString rawText(WritebackApplicationProfile profile);
WritebackApplicationProfile writebackApplicationProfile(const std::optional<QString>& bundleIdentifier);
std::optional<WritebackApplicationProfile> writebackApplicationProfileFromRawText(const QString& text);

// Browsers whose pages take a native paste.
struct BrowserNativePastePolicy {
    static const QSet<QString>& bundleIdentifiers();
};

// The fixed per-application knowledge of text insertion: identifier sets, role lists, key
// codes and tolerances, read by every part of insertion and focus targeting. Only the
// messaging time-out is chosen by whoever makes an injector. Application identifiers are kept
// as the other platform names them; where the same application runs on this desktop its ids
// (desktop-file id, window class) stand beside them.
struct TextInjectorConfiguration {
    std::optional<float> accessibilityMessagingTimeout = 0.25F;
    quint16 returnKeyCode = 36;
    quint16 rightArrowKeyCode = 124;
    int textAnchorLength = 24;
    bool performsSynchronousPostWriteVerification = false;
    // The identifier and role sets are lists: each holds a handful of names, which a list looks up
    // as fast as a hash does, and a hash keeps a bucket span of its own (some 1.4 KiB) where a
    // list keeps a pointer a name: 13 KiB less of the idle program's heap a configuration.
    QStringList highLevelRoles;
    QStringList pastePreferredBundleIdentifiers;
    QStringList expressionNativePastePreferredBundleIdentifiers;
    QStringList electronAXBundleIdentifiers;
    QStringList stableBlindPasteFallbackBundleIdentifiers;
    QStringList stableBlindPasteFallbackBundlePrefixes;
    QStringList unicodeTypingPreferredBundleIdentifiers;
    QStringList unicodeTypingPreferredBundlePrefixes;
    QStringList windowPastePreferredBundleIdentifiers;
    QString weChatBundleIdentifier;
    QString excelBundleIdentifier;
    QStringList windowPasteFallbackBundleIdentifiers;
    QStringList windowPastePreferredBundlePrefixes;
    QStringList aggressiveEditorRecoveryBundleIdentifiers;
    QStringList selectionEchoVerificationBundleIdentifiers;
    QStringList defaultWindowLevelFallbackRoles;
    QStringList windowLevelPasteFallbackExcludedBundleIdentifiers;
    double manualAccessibilityRetryInterval = 2.0;
    QStringList obviousControlRoleFragments;
    QStringList knownNonStandardEditorRoles;

    // The injector's values; `messagingTimeout` is the creator's (0.25 s for the application
    // and for the common-text read).
    static TextInjectorConfiguration standard(std::optional<float> messagingTimeout = 0.25F);

    AppInsertionProfile insertionProfile(const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& appName) const;
    bool supportsWindowFallbackProfile(const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& appName) const;
    bool supportsWindowPasteProfile(const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& appName) const;
    bool prefersAggressiveEditorRecovery(const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& appName) const;
    bool prefersUnicodeTyping(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName) const;
    VoiceDeliveryRouteHint deliveryRouteHint(TextInputSurfaceCategory category, ExternalTargetMode mode,
        const std::optional<QString>& role, const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& appName) const;
    bool isWeChat(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName) const;
    // Lowercased role and subrole name a button, menu, list and the like.
    bool isObviousNonTextControl(const std::optional<QString>& role, const std::optional<QString>& subrole) const;
};

} // namespace venkal
