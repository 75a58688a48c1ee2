#include "insertion/focus/target_identity_tokens.h"

#include "insertion/focus/focus_workspace.h"

#include <cmath>

namespace venkal {
namespace {

QString tokenElementHash(const AccessibilityElement& element)
{
    return QString::number(quint64(qHash(element, 0)));
}

QString tokenRounded(double value)
{
    return QString::number(std::llround(value));
}

} // namespace

quint64 writebackMillisecondsSince1970(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return 0;
    // A date holds whole milliseconds: the rounding of seconds × 1000 is exact here.
    const qint64 milliseconds = date->toMSecsSinceEpoch();
    return milliseconds < 0 ? 0 : quint64(milliseconds);
}

WritebackProcessIdentity expressionProcessIdentity(const FocusedExternalTarget& target, FocusWorkspace& workspace)
{
    WritebackProcessIdentity identity;
    identity.pid = target.appPID.value_or(target.snapshot.appPID.value_or(0));
    if (identity.pid != 0) {
        const std::optional<RunningApplication> running = workspace.runningApplication(identity.pid);
        identity.launchGeneration = running ? writebackMillisecondsSince1970(running->launchDate) : 0;
    }
    identity.bundleIdentifier = target.appBundleIdentifier ? target.appBundleIdentifier : target.snapshot.appBundleIdentifier;
    return identity;
}

WritebackWindowToken expressionWindowToken(const FocusedExternalTarget& target)
{
    return WritebackWindowToken { QStringLiteral("ax:") + tokenElementHash(target.windowElement.value_or(target.appElement)) };
}

WritebackSurfaceToken expressionSurfaceToken(const FocusedExternalTarget& target)
{
    if (target.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver)
        return WritebackSurfaceToken { QStringLiteral("system-paste-window:") + expressionWindowToken(target).rawValue };
    return WritebackAXSurfaceIdentityPolicy::token(target.snapshot, qHash(target.editableElement, 0));
}

quint64 expressionInteractionEpoch(const std::optional<InteractionAnchorSnapshot>& anchor)
{
    return anchor ? writebackMillisecondsSince1970(anchor->recordedAt) : 0;
}

bool expressionFrontmostApplicationMatches(const FocusedExternalTarget& target, FocusWorkspace& workspace)
{
    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    if (!frontmost)
        return false;
    const std::optional<qint32> pid = target.appPID ? target.appPID : target.snapshot.appPID;
    if (pid)
        return qint64(*pid) == frontmost->processIdentifier;
    const std::optional<QString> bundle = target.appBundleIdentifier ? target.appBundleIdentifier : target.snapshot.appBundleIdentifier;
    return bundle == frontmost->bundleIdentifier;
}

bool expressionPostEffectTargetMatches(const FocusedExternalTarget& current, const FocusedExternalTarget& written)
{
    const bool currentIsReceiver = current.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver;
    const bool writtenIsReceiver = written.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver;
    if (currentIsReceiver || writtenIsReceiver) {
        return currentIsReceiver && writtenIsReceiver && current.appPID == written.appPID && current.windowElement
            && current.windowElement == written.windowElement && current.focusedElement == written.focusedElement;
    }
    return current.snapshot.matchesWritebackLease(written.snapshot, true);
}

std::optional<QString> WritebackAXSurfaceIdentityPolicy::semanticFrame(
    const std::optional<QPointF>& position, const std::optional<QSizeF>& size)
{
    if (!position || !size)
        return std::nullopt;
    return QStringList { tokenRounded(position->x()), tokenRounded(position->y()), tokenRounded(size->width()),
        tokenRounded(size->height()) }
        .join(QLatin1Char(','));
}

WritebackSurfaceToken WritebackAXSurfaceIdentityPolicy::token(const ExternalFocusSnapshot& snapshot, size_t fallbackHash)
{
    std::optional<QString> identifierPart;
    if (snapshot.identifier)
        identifierPart = QString::number(quint64(qHash(*snapshot.identifier, 0)));
    std::optional<QString> pathPart;
    std::optional<QString> framePart;
    if (snapshot.childPath) {
        QStringList indexes;
        for (const int index : *snapshot.childPath)
            indexes << QString::number(index);
        pathPart = indexes.join(QLatin1Char('.'));
    } else {
        framePart = semanticFrame(snapshot.position, snapshot.size);
    }
    if (!identifierPart && !pathPart && !framePart)
        return WritebackSurfaceToken { QStringLiteral("ax:") + QString::number(quint64(fallbackHash)) };
    const QString nil = QStringLiteral("nil");
    const QStringList fields {
        QStringLiteral("ax-semantic"),
        snapshot.appPID ? QString::number(*snapshot.appPID) : nil,
        snapshot.role.value_or(nil),
        snapshot.subrole.value_or(nil),
        identifierPart.value_or(nil),
        pathPart.value_or(nil),
        framePart.value_or(nil),
    };
    return WritebackSurfaceToken { fields.join(QLatin1Char(':')) };
}

} // namespace venkal
