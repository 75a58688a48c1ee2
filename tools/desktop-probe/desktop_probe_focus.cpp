#include "tools/desktop-probe/desktop_probe_focus.h"

#include "insertion/focus/common_text_reader.h"
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/target_identity_tokens.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x_input_focus_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace venkal {
namespace {

void focusProbePrint(const QJsonObject& line)
{
    std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

template <class T> QJsonValue focusProbeOptional(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonValue focusProbePoint(const std::optional<QPointF>& point)
{
    return point ? QJsonValue(QJsonObject { { "x", point->x() }, { "y", point->y() } }) : QJsonValue();
}

QJsonValue focusProbeSize(const std::optional<QSizeF>& size)
{
    return size ? QJsonValue(QJsonObject { { "width", size->width() }, { "height", size->height() } }) : QJsonValue();
}

QJsonValue focusProbeRange(const std::optional<AccessibilityRange>& range)
{
    return range ? QJsonValue(QJsonObject { { "location", range->location }, { "length", range->length } }) : QJsonValue();
}

QJsonObject focusProbeSnapshot(const ExternalFocusSnapshot& s)
{
    QJsonArray path;
    if (s.childPath) {
        for (const int index : *s.childPath)
            path.append(index);
    }
    // The anchors are the field's own text: their lengths show what was read without printing it.
    auto length = [](const std::optional<QString>& text) { return text ? QJsonValue(qint64(text->size())) : QJsonValue(); };
    return {
        { "appPID", s.appPID ? QJsonValue(*s.appPID) : QJsonValue() },
        { "appBundleIdentifier", focusProbeOptional(s.appBundleIdentifier) },
        { "appName", focusProbeOptional(s.appName) },
        { "windowTitle", focusProbeOptional(s.windowTitle) },
        { "windowPosition", focusProbePoint(s.windowPosition) },
        { "windowSize", focusProbeSize(s.windowSize) },
        { "role", focusProbeOptional(s.role) },
        { "subrole", focusProbeOptional(s.subrole) },
        { "identifier", focusProbeOptional(s.identifier) },
        { "childPath", s.childPath ? QJsonValue(path) : QJsonValue() },
        { "position", focusProbePoint(s.position) },
        { "size", focusProbeSize(s.size) },
        { "title", focusProbeOptional(s.title) },
        { "placeholderValue", focusProbeOptional(s.placeholderValue) },
        { "descriptionValue", focusProbeOptional(s.descriptionValue) },
        { "selectedRange", focusProbeRange(s.selectedRange) },
        { "insertionPointLine", s.insertionPointLine ? QJsonValue(*s.insertionPointLine) : QJsonValue() },
        { "selectionSignalKind", rawText(s.selectionSignalKind) },
        { "surfaceCategory", rawText(s.surfaceCategory) },
        { "routeHint", rawText(s.routeHint) },
        { "requiresExplicitEditabilityProbe", s.requiresExplicitEditabilityProbe },
        { "editabilityConfirmed", s.editabilityConfirmed },
        { "prefixAnchorLength", length(s.prefixAnchor) },
        { "suffixAnchorLength", length(s.suffixAnchor) },
        { "selectedTextAnchorLength", length(s.selectedTextAnchor) },
    };
}

QJsonObject focusProbeBinding(const FocusedExternalTarget& target, FocusWorkspace& workspace)
{
    const WritebackProcessIdentity identity = expressionProcessIdentity(target, workspace);
    return { { "processIdentity", identity.toJson() }, { "windowToken", expressionWindowToken(target).rawValue },
        { "surfaceToken", expressionSurfaceToken(target).rawValue } };
}

struct FocusProbeSession {
    std::shared_ptr<AtspiAccessibilityClient> client;
    std::shared_ptr<DesktopFocusWorkspace> workspace;
};

std::optional<FocusProbeSession> focusProbeConnect(const QByteArray& display)
{
    auto focus = std::make_shared<XInputFocusProcess>(display);
    AtspiAccessibilityClient::Options options;
    options.focusedProcessId = [focus] { return focus->processId(); };
    FocusProbeSession session;
    session.client = AtspiAccessibilityClient::connectToDesktop(options);
    if (!session.client) {
        focusProbePrint({ { "error", "no accessibility bus on this desktop's session bus" } });
        return std::nullopt;
    }
    // The bus is on (it answered); the secure-input flag needs the bus's focus notices, which a
    // one-shot probe does not wait for: a password field is refused by its role instead.
    session.workspace = std::make_shared<DesktopFocusWorkspace>(
        DesktopFocusWorkspace::Options { display, [] { return true; }, [] { return false; } });
    return session;
}

std::optional<CommonTextReadAdmission> focusProbeAdmission(FocusWorkspace& workspace)
{
    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    const std::optional<PhysicalInputCounters> counters = workspace.physicalInputCounters();
    if (!frontmost || !counters)
        return std::nullopt;
    return CommonTextReadAdmission { qint32(frontmost->processIdentifier), frontmost->launchDate,
        { quint32(counters->keyDown), quint32(counters->leftMouseDown), quint32(counters->rightMouseDown),
            quint32(counters->otherMouseDown) } };
}

} // namespace

int probeTarget(const QByteArray& display, const QStringList&)
{
    const std::optional<FocusProbeSession> session = focusProbeConnect(display);
    if (!session)
        return 1;
    AccessibilityReader reader(session->client);
    const TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    FocusTargetSearch search(reader, configuration, *session->workspace);
    reader.activeAccessibilityReadBudget = AccessibilityReadBudget { 384, false, 384 };
    const FocusedExternalTargetResult result = search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
    const int messages = 384 - reader.activeAccessibilityReadBudget->remaining;
    reader.activeAccessibilityReadBudget.reset();
    const auto* target = std::get_if<FocusedExternalTarget>(&result);
    if (!target) {
        const bool noPermission = std::get<ManualCopyReason>(result) == ManualCopyReason::noAccessibilityPermission;
        focusProbePrint({ { "target", QJsonValue() },
            { "reason", noPermission ? "noAccessibilityPermission" : "noFocusedEditableElement" }, { "messages", messages } });
        return 0;
    }
    const bool direct = reader.withAccessibilityReadBudget([&] { return search.captureDirectWriteTarget(*target).has_value(); })
                            .value_or(false);
    focusProbePrint({ { "target",
                          QJsonObject { { "mode", rawText(target->targetMode) },
                              { "editableElement", target->editableElement.debugText() },
                              { "verificationElement", target->verificationElement.debugText() },
                              { "focusedElement", target->focusedElement.debugText() },
                              { "windowElement", target->windowElement ? target->windowElement->debugText() : QString() },
                              { "snapshot", focusProbeSnapshot(target->snapshot) },
                              { "tokens", focusProbeBinding(*target, *session->workspace) },
                              { "directWrite", direct } } },
        { "messages", messages } });
    return 0;
}

int probeCommonText(const QByteArray& display, const QStringList&)
{
    const std::optional<FocusProbeSession> session = focusProbeConnect(display);
    if (!session)
        return 1;
    const std::optional<CommonTextReadAdmission> before = focusProbeAdmission(*session->workspace);
    if (!before) {
        focusProbePrint({ { "commonText", QJsonValue() }, { "reason", "no frontmost application or input counters" } });
        return 0;
    }
    const CommonTextReader::Observe observe
        = makeCommonTextObserver(session->client, session->workspace, std::make_shared<RoleProtectionAssessor>());
    const std::optional<CommonTextObservation> observation = observe(before->pid);
    const std::optional<CommonTextReadAdmission> after = focusProbeAdmission(*session->workspace);
    if (!after || *after != *before) {
        focusProbePrint({ { "commonText", QJsonValue() }, { "reason", "the user switched application or pressed a key or button" } });
        return 0;
    }
    if (!observation) {
        focusProbePrint({ { "commonText", QJsonValue() }, { "reason", "no field that takes a direct write" } });
        return 0;
    }
    focusProbePrint({ { "commonText",
        QJsonObject { { "binding",
                          QJsonObject { { "processIdentity", observation->binding.processIdentity.toJson() },
                              { "windowToken", observation->binding.windowToken.rawValue },
                              { "surfaceToken", observation->binding.surfaceToken.rawValue } } },
            { "element", observation->direct.element.debugText() },
            { "selectedRange", focusProbeRange(observation->direct.selectedRange) },
            { "valueLength", qint64(observation->direct.currentValue.size()) } } } });
    return 0;
}

} // namespace venkal
