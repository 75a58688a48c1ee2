// The one mapping from a caught error to the text the user reads.

#include "app/errors/localized_error_message.h"

#include "account/backend/server_display_text.h"
#include "account/backend/update/venkal_update_info.h"
#include "app/errors/caught_error.h"
#include "app/localization/venkal_copy.h"

#include <QSet>

namespace venkal::error_texts {

namespace {

struct ErrorTextContext {
    InterfaceLanguage language;
    LocalizedTextLookup catalog;

    VenkalCopy copy() const { return VenkalCopy(language, catalog); }
    QString pair(const char* chinese, const char* english) const
    {
        return copy().text(QString::fromUtf8(chinese), QString::fromUtf8(english));
    }
    QString filled(const char* chinese, const char* english, const QStringList& values) const
    {
        return copy().templateText(QString::fromUtf8(chinese), QString::fromUtf8(english), values);
    }
};

QString errorTextAdmission(const RuntimeAdmissionServiceError& error, const ErrorTextContext& context)
{
    return error.message(context.language);
}

QString errorTextOfficialParameter(OfficialParameterError error, const ErrorTextContext& context)
{
    if (error == OfficialParameterError::unavailable)
        return context.pair("这个操作不可用，请在 Discover 中选择其他操作。", "This action is unavailable. Choose another in Discover.");
    return context.pair("这个操作的选项已过期。请在 Studio 中更新后重试。",
        "This action's options are out of date. Update them in Studio, then try again.");
}

QString errorTextPolishAudio(const ExpressionPolishAudioServiceError& error, const ErrorTextContext& context)
{
    // The server's message is shown as it came, but as plain, bounded text: a hostile or
    // broken answer must not put control characters or a whole body into the HUD.
    if (error.errorCase() == ExpressionPolishAudioServiceError::Case::serverError)
        return ServerDisplayText::message(error.serverMessage());
    return error.message(context.language);
}

QString errorTextAuthService(const FirebaseAuthServiceError& error, const ErrorTextContext& context)
{
    using Script = FirebaseAuthServiceError::Language::Script;
    FirebaseAuthServiceError::Language language;
    if (context.language == InterfaceLanguage::chinese) {
        language.script = Script::chinese;
    } else if (context.language != InterfaceLanguage::english) {
        language.script = Script::catalog;
        const ErrorTextContext copyContext = context;
        language.exactEntry = [copyContext](const QString& english) -> std::optional<QString> {
            return copyContext.copy().text(english, english);
        };
    }
    return error.message(language);
}

// The kinds of a planning failure, from its code first and its status when no code matches.
enum class PlanFailureKind { authenticationRequired, accessDenied, rateLimited, safetyRejected, planningUnavailable, unavailable };

std::optional<PlanFailureKind> planFailureKindOfCode(const QString& rawCode)
{
    const QString code = rawCode.trimmed().toLower();
    static const QSet<QString> authentication { "unauthorized", "authentication_required", "invalid_auth_token" };
    static const QSet<QString> access { "device_access_denied", "internal_test_access_denied", "access_denied" };
    static const QSet<QString> rate { "voice_workflow_rate_limited", "rate_limited", "too_many_requests" };
    static const QSet<QString> safety { "voice_workflow_plan_contract_shape_invalid", "voice_workflow_plan_evidence_invalid",
        "voice_workflow_plan_contract_invalid" };
    static const QSet<QString> planning { "voice_workflow_plan_parse_failed", "voice_command_preview_discovery_failed",
        "voice_workflow_plan_configuration_unavailable", "voice_workflow_plan_structured_output_unsupported",
        "voice_workflow_plan_failed" };
    if (authentication.contains(code))
        return PlanFailureKind::authenticationRequired;
    if (access.contains(code))
        return PlanFailureKind::accessDenied;
    if (rate.contains(code))
        return PlanFailureKind::rateLimited;
    if (safety.contains(code))
        return PlanFailureKind::safetyRejected;
    if (planning.contains(code))
        return PlanFailureKind::planningUnavailable;
    return std::nullopt;
}

std::optional<PlanFailureKind> planFailureKindOfStatus(int statusCode)
{
    switch (statusCode) {
    case 401:
        return PlanFailureKind::authenticationRequired;
    case 403:
        return PlanFailureKind::accessDenied;
    case 429:
        return PlanFailureKind::rateLimited;
    default:
        return std::nullopt;
    }
}

QString planFailureText(PlanFailureKind kind, const ErrorTextContext& context)
{
    switch (kind) {
    case PlanFailureKind::authenticationRequired:
        return context.pair("登录已过期，请重新登录后重试。", "Your sign-in has expired. Sign in again and retry.");
    case PlanFailureKind::accessDenied:
        return context.pair("这个账户或这台电脑无法使用 Vozudi Ridi。请检查账户和设备权限。",
            "This account or computer can’t access Vozudi Ridi. Check the account and device access.");
    case PlanFailureKind::rateLimited:
        return context.pair("请求过于频繁，请稍等片刻再试。", "Too many requests were made. Wait a moment and retry.");
    case PlanFailureKind::safetyRejected:
        return context.pair("Venkal 无法安全地核实这次 Vozudi Ridi 请求，因此没有创建任何内容。请稍后再试。",
            "Venkal couldn’t safely verify this Vozudi Ridi request, so nothing was created. Try again in a moment.");
    case PlanFailureKind::planningUnavailable:
        return context.pair("Vozudi Ridi 规划服务暂时不可用。你的指令并不缺少信息，请再运行一次 Vozudi Ridi。",
            "The Vozudi Ridi planning service is temporarily unavailable. Your instruction is not missing "
            "information; run Vozudi Ridi again.");
    case PlanFailureKind::unavailable:
        break;
    }
    return context.pair("Vozudi Ridi 无法继续，请重试。", "Vozudi Ridi could not continue. Please try again.");
}

QString errorTextPlanService(const VoiceWorkflowPlanServiceError& error, const ErrorTextContext& context)
{
    const auto kind = planFailureKindOfCode(error.code);
    return planFailureText(
        kind ? *kind : planFailureKindOfStatus(error.statusCode).value_or(PlanFailureKind::unavailable), context);
}

QString errorTextResolution(const VoiceWorkflowResolutionServiceError& error, const ErrorTextContext& context)
{
    const QString code = error.code.trimmed().toLower();
    const int status = error.statusCode;
    if (code == QStringLiteral("voice_workflow_resolution_invalid_custom_value"))
        return context.pair("这个回答不符合该字段。请选择一个建议，或输入更具体的回答。",
            "That answer doesn’t fit this field. Choose a suggestion or enter a more specific answer.");
    if (code == QStringLiteral("voice_workflow_resolution_stale"))
        return context.pair("你回答时指令已发生变化，请重新运行指令。",
            "The command changed while you were answering. Run the command again.");
    if (code == QStringLiteral("voice_workflow_resolution_integrity_expired"))
        return context.pair("回答窗口已过期，你最后的回答没有被应用。已完成的项目不会重复创建；请为未完成的项目再次运行 Vozudi Ridi。",
            "This answer window expired, so your last answer was not applied. Completed items will not be created "
            "again; run Vozudi Ridi again for the unfinished item.");
    if (code == QStringLiteral("voice_workflow_resolution_catalog_changed"))
        return context.pair("可用的 App 已发生变化，请检查连接后重试。", "Available apps changed. Check the connection and try again.");
    if (code == QStringLiteral("voice_workflow_resolution_invalid_binding")
        || code == QStringLiteral("voice_workflow_resolution_integrity_invalid")
        || (status == 409 && code.startsWith(QStringLiteral("voice_workflow_resolution_"))))
        return context.pair("无法应用这条指令当前的计划，请重新运行指令。",
            "The current plan for this command could not be applied. Run the command again.");
    if (code == QStringLiteral("voice_workflow_resolution_invalid_event"))
        return context.pair("无法应用这个回答，请重新运行指令。", "That answer could not be applied. Run the command again.");
    const auto codeKind = planFailureKindOfCode(code);
    if (code == QStringLiteral("voice_workflow_resolution_integrity_unavailable")
        || codeKind == PlanFailureKind::safetyRejected || codeKind == PlanFailureKind::planningUnavailable
        || status == 408 || (status >= 500 && status <= 599))
        return planFailureText(PlanFailureKind::planningUnavailable, context);
    const auto kind = codeKind ? codeKind : planFailureKindOfStatus(status);
    if (kind == PlanFailureKind::authenticationRequired || kind == PlanFailureKind::accessDenied
        || kind == PlanFailureKind::rateLimited)
        return planFailureText(*kind, context);
    return planFailureText(PlanFailureKind::unavailable, context);
}

QString errorTextWorkflowClient(const VoiceWorkflowClientError& error, const ErrorTextContext& context)
{
    using Case = VoiceWorkflowClientError::Case;
    switch (error.errorCase) {
    case Case::connectorUnavailable:
        return context.filled("{0} 已不可用。请选择其他 App 或重新连接。",
            "{0} is no longer available. Choose another app or reconnect it.", { error.name });
    case Case::invalidDestinationBinding:
        return context.filled("无法核实 {0} 中的确切目标位置，没有写入任何内容。请重新运行指令。",
            "The exact destination in {0} could not be verified. Nothing was written. Run the command again.",
            { error.name });
    case Case::catalogChanged:
        return context.filled("{0} 的连接或可用的创建工具已变化。为避免写错位置，没有写入任何内容。",
            "{0}'s connection or available create tools changed. Nothing was written to avoid using the wrong "
            "destination.",
            { error.name });
    case Case::autoWriteDisabled:
        return context.filled("{0} 已关闭自动写入，请再次确认目标位置。",
            "{0} has auto-write turned off. Confirm the destination again.", { error.name });
    case Case::outcomeUnknown:
        return context.filled("请求已发送到 {0}，但无法确认结果。重试前请先检查目标 App，以免重复。",
            "The request was sent to {0}, but its result could not be confirmed. Check the destination app before "
            "retrying to avoid duplicates.",
            { error.name });
    case Case::partialWorkflowFailure:
        return context.filled("已完成 {0}/{1} 步；后续步骤失败：{2} 已完成的步骤不会回滚，重试前请先检查，以免重复。",
            "{0} of {1} steps completed; a later step failed: {2} Completed steps are not rolled back — check them "
            "before retrying to avoid duplicates.",
            { QString::number(error.completedSteps), QString::number(error.total), error.underlyingMessage });
    case Case::noConnectors:
        return context.pair("请先在更新基础设定里连接 Flomo 或其他 App。", "Connect Flomo or another app in Basic Settings first.");
    case Case::noTools:
        return context.pair("已配置的连接器没有返回可写入的工具，请检查连接器设置。",
            "The configured connector did not return writable tools. Check the connector settings.");
    case Case::noCandidates:
        return context.pair("没有与这段语音输入匹配的目标位置。", "No suitable destination matched this voice input.");
    }
    return {};
}

QString errorTextLedger(ContentActionEffectLedgerError error, const ErrorTextContext& context)
{
    switch (error) {
    case ContentActionEffectLedgerError::invalidScope:
        return context.pair("这个 Zuviz Arazer 已过期，请重新开始操作。", "This Zuviz Arazer expired. Start the action again.");
    case ContentActionEffectLedgerError::duplicateOrReplay:
        return context.pair("这次写入已经开始或完成，Venkal 不会再次创建。",
            "This write already started or finished. Venkal will not create it again.");
    case ContentActionEffectLedgerError::unavailable:
        return context.pair("安全写入记录不可用，没有创建任何内容。", "The safe-write record is unavailable. Nothing was created.");
    case ContentActionEffectLedgerError::terminalPersistenceFailed:
        return context.pair("请求已完成，但 Venkal 无法安全地记录结果。请检查目标 App。",
            "The request finished, but Venkal could not safely record its result. Check the destination app.");
    }
    return {};
}

QString errorTextCredential(const VoiceWorkflowCredentialError& error, const ErrorTextContext& context)
{
    const QStringList status { QString::number(error.status) };
    if (error.errorCase == VoiceWorkflowCredentialError::Case::saveFailed)
        return context.filled("无法保存连接器凭据，请确认桌面密钥环已解锁后重试。（{0}）",
            "Could not save the connector credential. Check that the desktop keyring is unlocked and try again. ({0})",
            status);
    return context.filled("无法删除连接器凭据，请确认桌面密钥环已解锁后重试。（{0}）",
        "Could not delete the connector credential. Check that the desktop keyring is unlocked and try again. ({0})",
        status);
}

QString errorTextOwn(const CaughtError& error, const ErrorTextContext& context)
{
    const ErrorTextContext& c = context;
    return std::visit(
        [&c](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, RuntimeAdmissionServiceError>)
                return errorTextAdmission(value, c);
            else if constexpr (std::is_same_v<T, OfficialCapabilityUnconfirmedError>)
                return c.pair("无法与 Venkal 确认这个操作。请检查网络连接后重试。",
                    "Couldn't confirm this action with Venkal. Check your connection and try again.");
            else if constexpr (std::is_same_v<T, OfficialParameterError>)
                return errorTextOfficialParameter(value, c);
            else if constexpr (std::is_same_v<T, VoiceInputPipelineError>)
                return value.message(c.language, c.catalog);
            else if constexpr (std::is_same_v<T, AudioRecorderError>) {
                static const char* const codes[] = { "en", "es", "de", "fr", "pt", "zh-Hans", "ja", "ko" };
                const ErrorTextContext copyContext = c;
                return audioRecorderErrorMessage(value, QString::fromLatin1(codes[int(c.language)]),
                    [copyContext](const QString& english, const QString&) -> std::optional<QString> {
                        return copyContext.copy().text(english, english);
                    });
            } else if constexpr (std::is_same_v<T, ExpressionPolishAudioServiceError>)
                return errorTextPolishAudio(value, c);
            else if constexpr (std::is_same_v<T, FirebaseBuiltinAgentServiceError>
                || std::is_same_v<T, FirebaseAuthenticatedServiceError>)
                return value.message(c.language);
            else if constexpr (std::is_same_v<T, VoiceWorkflowPlanServiceError>)
                return errorTextPlanService(value, c);
            else if constexpr (std::is_same_v<T, VoiceWorkflowResolutionServiceError>)
                return errorTextResolution(value, c);
            else if constexpr (std::is_same_v<T, VoiceWorkflowClientError>)
                return errorTextWorkflowClient(value, c);
            else if constexpr (std::is_same_v<T, ContentActionEffectLedgerError>)
                return errorTextLedger(value, c);
            else if constexpr (std::is_same_v<T, ReportedFeatureError>)
                return value.error ? value.error->message(c.language) : QString();
            else if constexpr (std::is_same_v<T, VoiceWorkflowCredentialError>)
                return errorTextCredential(value, c);
            else if constexpr (std::is_same_v<T, FirebaseAuthServiceError>)
                return errorTextAuthService(value, c);
            else if constexpr (std::is_same_v<T, AzureRewriteError>)
                return c.pair("文本模型返回了空内容。", "The text model returned empty content.");
            else if constexpr (std::is_same_v<T, IdentityOperationError>) {
                // The sign-in service's own failures have their texts in every language.
                if (value.serviceError())
                    return errorTextAuthService(*value.serviceError(), c);
                return value.localizedDescription();
            }
            else if constexpr (std::is_same_v<T, PlatformErrorDescription>)
                return value.description;
            else
                return QString(); // the mail and retry errors never get here
        },
        error.value());
}

} // namespace

std::optional<VenkalUpdateInfo> requiredUpdateVerdict(const CaughtError& error)
{
    if (const auto* builtin = error.as<FirebaseBuiltinAgentServiceError>())
        return VenkalUpdateInfo::parse(*builtin);
    if (const auto* authenticated = error.as<FirebaseAuthenticatedServiceError>())
        return VenkalUpdateInfo::parse(*authenticated);
    if (const auto* admission = error.as<RuntimeAdmissionServiceError>())
        return admission->updateInfo();
    return std::nullopt;
}

QString localizedErrorMessage(const CaughtError& error, InterfaceLanguage language,
    const std::function<bool(const CaughtError&)>& applyRequiredUpdate, const LocalizedTextLookup& catalog)
{
    const ErrorTextContext context { language, catalog };
    if (const auto* retry = error.as<VoiceWorkflowPlanRetryError>()) {
        // The wrapper only says the plan may be retried: the user reads why it failed.
        if (retry->underlying)
            return localizedErrorMessage(*retry->underlying, language, applyRequiredUpdate, catalog);
        return errorTextPlanService(VoiceWorkflowPlanServiceError {}, context);
    }
    if (applyRequiredUpdate && applyRequiredUpdate(error))
        return context.pair("当前版本已不再支持，请更新 Venkal 后继续使用。",
            "This version is no longer supported. Update Venkal to continue.");
    return errorTextOwn(error, context);
}

} // namespace venkal::error_texts
