#include "dictation/polish/request/expression_polish_context_policy.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/text/grapheme_text.h"

#include <QJsonValue>

#include <algorithm>

namespace venkal {
namespace {

bool contextPolicyIsLinuxPrompt(const QString& identifier)
{
    QString id = identifier.trimmed().toLower();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    const QString last = id.section(QLatin1Char('.'), -1);
    for (const QString& name : { id, last }) {
        if (name.startsWith(QLatin1String("pinentry")) || name.startsWith(QLatin1String("polkit"))
            || name == QLatin1String("gcr-prompter") || name.startsWith(QLatin1String("gcr-prompter"))
            || name == QLatin1String("ksecretprompter") || name == QLatin1String("lxpolkit"))
            return true;
    }
    return id.contains(QLatin1String("polkit")) && id.contains(QLatin1String("agent"));
}

} // namespace

QUuid ExpressionPolishSourceContextPolicy::builtInDictationAgentID()
{
    static const QUuid id = QUuid::fromString(QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001"));
    return id;
}

bool ExpressionPolishSourceContextPolicy::shouldCapture(const std::optional<QUuid>& agentID, bool contextSharingEnabled)
{
    return contextSharingEnabled && agentID && *agentID == builtInDictationAgentID();
}

const QSet<QString>& ExpressionPolishSourceContextPolicy::systemAuthorizationBundles()
{
    static const QSet<QString> bundles { QStringLiteral("com.apple.SecurityAgent"),
        QStringLiteral("com.apple.LocalAuthentication.UIAgent"), QStringLiteral("com.apple.CoreServicesUIAgent"),
        QStringLiteral("polkit-gnome-authentication-agent-1"), QStringLiteral("polkit-kde-authentication-agent-1"),
        QStringLiteral("org.kde.polkit-kde-authentication-agent-1"), QStringLiteral("lxpolkit"),
        QStringLiteral("pinentry"), QStringLiteral("pinentry-gtk-2"), QStringLiteral("pinentry-gnome3"),
        QStringLiteral("pinentry-qt"), QStringLiteral("gcr-prompter"), QStringLiteral("org.gnome.keyring.systemprompter") };
    return bundles;
}

bool ExpressionPolishSourceContextPolicy::isSystemAuthorizationAgent(const QString& identifier)
{
    return systemAuthorizationBundles().contains(identifier) || contextPolicyIsLinuxPrompt(identifier);
}

ExpressionPolishHistoryItem ExpressionPolishHistoryItem::from(const ExpressionHistoryEntry& entry)
{
    ExpressionPolishHistoryItem item;
    item.createdAt = entry.createdAt;
    item.outputText = entry.outputText;
    item.agentID = entry.agentID;
    item.inputFlow = entry.flowKind == AgentFlowKind::input;
    item.deliveryAppIdentifier = entry.deliveryAppIdentifier;
    item.confirmedInsertion = entry.confirmedInsertion.value_or(false);
    return item;
}

std::optional<QString> ExpressionPolishL1ContextPolicy::boundedNonEmpty(const QString& text, int limit)
{
    const auto trimmed = firebaseTrimmedNonEmpty(text);
    if (!trimmed)
        return std::nullopt;
    return firebaseTrimmedNonEmpty(GraphemeText::prefix(*trimmed, limit));
}

QStringList ExpressionPolishL1ContextPolicy::recentOutputs(const QList<ExpressionPolishHistoryItem>& entries,
    const std::optional<QString>& appIdentifier, const QDateTime& now, const QUuid& agentID)
{
    const auto trimmedApp = firebaseTrimmedNonEmpty(appIdentifier);
    if (!trimmedApp)
        return {};
    const QString key = trimmedApp->toLower();
    const QDateTime windowStart = now.addSecs(-recentWindowSeconds);
    QList<ExpressionPolishHistoryItem> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ExpressionPolishHistoryItem& a, const ExpressionPolishHistoryItem& b) { return a.createdAt > b.createdAt; });
    QStringList outputs;
    int budget = recentOutputBudget;
    for (const ExpressionPolishHistoryItem& entry : sorted) {
        if (outputs.size() >= recentOutputCount)
            break;
        if (entry.createdAt < windowStart || entry.createdAt > now || !entry.confirmedInsertion
            || !entry.deliveryAppIdentifier || entry.deliveryAppIdentifier->toLower() != key || !entry.inputFlow
            || entry.agentID != agentID)
            continue;
        if (budget <= 0)
            continue;
        const auto text = firebaseTrimmedNonEmpty(GraphemeText::prefix(entry.outputText, budget));
        if (!text)
            continue;
        outputs << *text;
        budget -= GraphemeText::count(*text);
    }
    return outputs;
}

std::optional<FirebaseExpressionPolishContext> ExpressionPolishContextBuilder::context(
    const VoiceDeliveryContext& delivery, bool requiresKnownSourceContext, const ExpressionPolishContextInputs& inputs)
{
    if (!inputs.contextSharingEnabled)
        return std::nullopt;
    const auto identity = ExpressionPolishL1ContextPolicy::boundedNonEmpty(
        inputs.profileIdentity, ExpressionPolishL1ContextPolicy::identityLimit);
    if (const auto* external = delivery.resultTimeExternal()) {
        const std::optional<VoiceSourceContextSnapshot>& snapshot = external->sourceContext;
        if (requiresKnownSourceContext && (!snapshot || snapshot->isSensitiveInput))
            return std::nullopt;
        if (snapshot && snapshot->isSensitiveInput)
            return std::nullopt;
        FirebaseExpressionPolishContext record;
        record.identity = identity;
        if (snapshot && snapshot->appName)
            record.appName = ExpressionPolishL1ContextPolicy::boundedNonEmpty(
                *snapshot->appName, ExpressionPolishL1ContextPolicy::appNameLimit);
        record.recentOutputs = ExpressionPolishL1ContextPolicy::recentOutputs(inputs.history,
            snapshot ? snapshot->appBundleIdentifier : std::nullopt, inputs.now,
            ExpressionPolishSourceContextPolicy::builtInDictationAgentID());
        if (record.isEmpty())
            return std::nullopt;
        return record;
    }
    if (!identity)
        return std::nullopt;
    return FirebaseExpressionPolishContext { identity, std::nullopt, {} };
}

QString ExpressionPolishContextBuilder::regionVariant(
    ExpressionInputLanguage language, const QString& localLocale, InterfaceLanguage interfaceLanguage)
{
    const QString locale = localLocale.trimmed();
    if (language == ExpressionInputLanguage::automatic) {
        if (!locale.isEmpty())
            return locale;
        return interface_language::regionDefaultLocale(interfaceLanguage);
    }
    if (!locale.isEmpty()) {
        const auto matched = interface_language::matchedSystemLanguage(locale);
        if (matched && rawValue(*matched) == rawValue(language))
            return locale;
    }
    static const char* const defaults[] = { "en-US", "en-US", "es-ES", "de-DE", "fr-FR", "pt-PT", "it-IT", "nl-NL",
        "pl-PL", "tr-TR", "ru-RU", "sv-SE", "zh-CN", "ja-JP", "ko-KR" };
    return QLatin1String(defaults[std::size_t(language)]);
}

} // namespace venkal
