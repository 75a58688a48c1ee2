#include "insertion/injector/system_paste_focus_capture.h"

#include "insertion/focus/external_focus_snapshot.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/target_identity_tokens.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace venkal {
namespace {

quint32 captureCounter(std::uint64_t value)
{
    return quint32(std::min<std::uint64_t>(value, std::numeric_limits<quint32>::max()));
}

} // namespace

bool isSystemAuthorizationApplication(const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier)
        return false;
    static const QSet<QString> exact { QStringLiteral("com.apple.SecurityAgent"),
        QStringLiteral("com.apple.LocalAuthentication.UIAgent"), QStringLiteral("com.apple.CoreServicesUIAgent"),
        QStringLiteral("gcr-prompter"), QStringLiteral("org.gnome.keyring.SystemPrompter"),
        QStringLiteral("org.gnome.keyring.systemprompter"), QStringLiteral("lxpolkit"), QStringLiteral("ksecretprompter") };
    if (exact.contains(*bundleIdentifier))
        return true;
    // Desktop-file ids and window classes of the polkit agents and pinentry variants differ by
    // desktop ("polkit-gnome-authentication-agent-1", "org.kde.polkit-kde-authentication-agent-1",
    // "pinentry-gnome3", "Pinentry-gtk-2").
    QString id = bundleIdentifier->trimmed().toLower();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    const QString last = id.section(QLatin1Char('.'), -1);
    for (const QString& name : { id, last }) {
        if (name.startsWith(QLatin1String("pinentry")) || name.startsWith(QLatin1String("gcr-prompter"))
            || (name.contains(QLatin1String("polkit")) && name.contains(QLatin1String("agent"))))
            return true;
    }
    return false;
}

quint64 expressionLaunchGeneration(const std::optional<QDateTime>& launchDate)
{
    return writebackMillisecondsSince1970(launchDate);
}

SystemPasteFocusCaptureEnvironment SystemPasteFocusCaptureEnvironment::capture(FocusWorkspace& workspace)
{
    SystemPasteFocusCaptureEnvironment environment;
    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    const std::optional<QString> own = ExternalFocusSnapshot::ownBundleIdentifier();
    if (frontmost) {
        const bool ownApplication = frontmost->bundleIdentifier == own;
        if (frontmost->processIdentifier >= 1 && frontmost->processIdentifier != workspace.ownProcessIdentifier()
            && !ownApplication && frontmost->processIdentifier <= std::numeric_limits<qint32>::max()) {
            environment.processIdentity = WritebackProcessIdentity { qint32(frontmost->processIdentifier),
                expressionLaunchGeneration(frontmost->launchDate), frontmost->bundleIdentifier };
        }
        environment.processLaunchDate = frontmost->launchDate;
    }
    if (const std::optional<PhysicalInputCounters> counters = workspace.physicalInputCounters()) {
        environment.input = { captureCounter(counters->keyDown), captureCounter(counters->leftMouseDown),
            captureCounter(counters->rightMouseDown), captureCounter(counters->otherMouseDown) };
    }
    environment.accessibilityTrusted = workspace.isAccessibilityTrusted();
    environment.protectedInput = workspace.isSecureEventInputEnabled()
        || (frontmost && isSystemAuthorizationApplication(frontmost->bundleIdentifier));
    return environment;
}

} // namespace venkal
