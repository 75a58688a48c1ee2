// The one mapping from a caught error to the text the user reads.

#include "app/errors/localized_error_message.h"

#include "account/backend/text/server_display_text.h"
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
        return context.pair("这个操作不可用，请在「发现」中选择其他操作。", "This action is unavailable. Choose another in Discover.");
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
                return value.message(c.language);
            else if constexpr (std::is_same_v<T, VoiceWorkflowResolutionServiceError>)
                return value.message(c.language);
            else if constexpr (std::is_same_v<T, VoiceWorkflowClientError>)
                return value.message(c.language);
            else if constexpr (std::is_same_v<T, ContentActionEffectLedgerError>)
                return errorTextLedger(value, c);
            else if constexpr (std::is_same_v<T, ReportedFeatureError>)
                return value.error ? value.error->message(c.language) : QString();
            else if constexpr (std::is_same_v<T, VoiceWorkflowCredentialError>)
                return value.message(c.language);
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
    if (const auto* polish = error.as<ExpressionPolishAudioServiceError>();
        polish && polish->errorCase() == ExpressionPolishAudioServiceError::Case::serverError)
        return VenkalUpdateInfo::parse(VenkalUpdateInfo::ServerPayload { polish->statusCode(),
            polish->message(InterfaceLanguage::english), VenkalUpdateInfo::jsonObject(polish->detail()) });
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
        return VoiceWorkflowPlanServiceError {}.message(language);
    }
    if (applyRequiredUpdate && applyRequiredUpdate(error))
        return context.pair("当前版本已不再支持，请更新 Venkal 后继续使用。",
            "This version is no longer supported. Update Venkal to continue.");
    return errorTextOwn(error, context);
}

} // namespace venkal::error_texts
