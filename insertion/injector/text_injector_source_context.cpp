#include "insertion/injector/text_injector.h"

#include "insertion/focus/external_focus_snapshot.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/focus_workspace.h"

#include <QSet>

#include <limits>

namespace venkal {
namespace {

bool sourceContextNamesSecret(const std::optional<QString>& text)
{
    if (!text)
        return false;
    const QString lower = text->toLower();
    return lower.contains(QLatin1String("secure")) || lower.contains(QLatin1String("password"));
}

// Restores the reader's focus observation budget when the capture leaves, whichever way.
class SourceContextBudgetScope {
public:
    SourceContextBudgetScope(AccessibilityReader& reader, uint64_t deadline)
        : m_reader(reader)
        , m_saved(reader.activeExpressionFocusObservationBudget)
    {
        reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { deadline };
    }
    ~SourceContextBudgetScope() { m_reader.activeExpressionFocusObservationBudget = m_saved; }
    SourceContextBudgetScope(const SourceContextBudgetScope&) = delete;
    SourceContextBudgetScope& operator=(const SourceContextBudgetScope&) = delete;

private:
    AccessibilityReader& m_reader;
    std::optional<ExpressionFocusObservationBudget> m_saved;
};

} // namespace

std::optional<VoiceSourceApplicationIdentity> TextInjector::expressionPolishSourceApplication()
{
    const std::optional<RunningApplication> frontmost = workspace().frontmostApplication();
    if (!frontmost || frontmost->processIdentifier <= 0 || frontmost->processIdentifier == workspace().ownProcessIdentifier()
        || frontmost->processIdentifier > std::numeric_limits<qint32>::max() || !frontmost->launchDate)
        return std::nullopt;
    const QString bundle = frontmost->bundleIdentifier.value_or(QString()).trimmed();
    if (bundle.isEmpty() || std::optional<QString>(bundle) == ExternalFocusSnapshot::ownBundleIdentifier()
        || isSystemAuthorizationApplication(bundle))
        return std::nullopt;
    const QString name = frontmost->localizedName.value_or(QString()).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return VoiceSourceApplicationIdentity { qint32(frontmost->processIdentifier), *frontmost->launchDate, bundle, name };
}

std::optional<VoiceSourceContextSnapshot> TextInjector::captureExpressionPolishSourceContext(const VoiceSourceApplicationIdentity& source)
{
    if (expressionPolishSourceApplication() != source)
        return std::nullopt;
    FocusWorkspace& desktop = workspace();
    if (!desktop.isAccessibilityTrusted() || desktop.isSecureEventInputEnabled())
        return std::nullopt;
    const uint64_t start = uptimeNanoseconds();
    const uint64_t deadline = start > std::numeric_limits<uint64_t>::max() - sourceContextDeadlineNanoseconds
        ? std::numeric_limits<uint64_t>::max()
        : start + sourceContextDeadlineNanoseconds;
    const SourceContextBudgetScope scope(*m_reader, deadline);
    // Any press during the capture may have moved the focus between the reads.
    const std::optional<PhysicalInputCounters> countersBefore = desktop.physicalInputCounters();
    if (!countersBefore)
        return std::nullopt;

    FocusTargetSearch& reads = search();
    const AccessibilityElement systemWide = AccessibilityElement::systemWide();
    const std::optional<AccessibilityElement> focused = reads.readFocus(systemWide);
    if (!focused || focused->isNull())
        return std::nullopt;
    const AccessibilityReply processReply = m_reader->withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) { return client.processIdentifier(*focused, timeout); });
    const auto* process = processReply.succeeded() ? processReply.value.get<qint64>() : nullptr;
    if (!process || *process != source.processIdentifier)
        return std::nullopt;
    const std::optional<QString> role = m_reader->stringAttribute(QStringLiteral("AXRole"), *focused);
    if (!role)
        return std::nullopt;
    const SubroleRead subrole = reads.readSubrole(*focused);
    if (!subrole.known)
        return std::nullopt;

    // A second look must see the same field: a focus that moved mid-read names nothing.
    const std::optional<AccessibilityElement> again = reads.readFocus(systemWide);
    if (!again || *again != *focused)
        return std::nullopt;
    if (m_reader->stringAttribute(QStringLiteral("AXRole"), *again) != role)
        return std::nullopt;
    const SubroleRead subroleAgain = reads.readSubrole(*again);
    if (!subroleAgain.known || subroleAgain.value != subrole.value)
        return std::nullopt;
    if (uptimeNanoseconds() >= deadline)
        return std::nullopt;

    if (expressionPolishSourceApplication() != source || !desktop.isAccessibilityTrusted() || desktop.isSecureEventInputEnabled()
        || desktop.physicalInputCounters() != countersBefore)
        return std::nullopt;
    if (sourceContextNamesSecret(role) || sourceContextNamesSecret(subrole.value)
        || isSystemAuthorizationApplication(source.bundleIdentifier) || subrole.value == QStringLiteral("AXSecureTextField"))
        return std::nullopt;
    static const QSet<QString> textRoles { QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
        QStringLiteral("AXSearchField"), QStringLiteral("AXComboBox"), QStringLiteral("AXTextView"),
        QStringLiteral("AXTextEditor"), QStringLiteral("AXTextInput") };
    if (!textRoles.contains(*role))
        return std::nullopt;
    return VoiceSourceContextSnapshot { source.bundleIdentifier, source.appName, std::nullopt, false };
}

} // namespace venkal
