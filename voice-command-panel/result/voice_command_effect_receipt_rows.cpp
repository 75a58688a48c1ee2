#include "voice-command-panel/result/voice_command_effect_receipt_rows.h"

#include "app/localization/venkal_copy.h"
#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"

#include <algorithm>
#include <array>

namespace venkal::VoiceCommandEffectReceiptRows {

namespace {

using ReceiptTextRow = std::array<const char*, 8>;
using Copy = VoiceCommandPreviewCopy;
using Key = Copy::Key;

// English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
constexpr ReceiptTextRow kConfirmationExpired { "Confirmation expired", "Confirmación caducada", "Bestätigung abgelaufen",
    "Confirmation expirée", "Confirmação expirada", "确认已过期", "確認の期限切れ", "확인 만료" };
constexpr ReceiptTextRow kChecking { "Checking…", "Comprobando…", "Wird geprüft…", "Vérification…", "Verificando…", "核对中…",
    "確認中…", "확인 중…" };
constexpr ReceiptTextRow kCreating { "Creating…", "Creando…", "Wird erstellt…", "Création…", "Criando…", "创建中…", "作成中…",
    "생성 중…" };
constexpr ReceiptTextRow kCreated { "Created", "Creado", "Erstellt", "Créé", "Criado", "已创建", "作成済み", "생성됨" };
constexpr ReceiptTextRow kNotCreated { "Not created", "No creado", "Nicht erstellt", "Non créé", "Não criado", "未创建", "未作成",
    "생성되지 않음" };
constexpr ReceiptTextRow kCreationFailed { "Creation failed", "Error al crear", "Erstellung fehlgeschlagen", "Échec de la création",
    "Falha ao criar", "创建失败", "作成に失敗しました", "생성 실패" };
constexpr ReceiptTextRow kRetry { "Retry", "Reintentar", "Erneut versuchen", "Réessayer", "Tentar novamente", "重试", "再試行",
    "다시 시도" };
constexpr ReceiptTextRow kNotCreatingThisTime { "Not creating this time", "No se creará esta vez", "Diesmal nicht erstellen",
    "Pas de création cette fois", "Não criar desta vez", "本次不创建", "今回は作成しない", "이번에는 만들지 않음" };

const VoiceCommandConfirmedOutcome* planOutcome(const QString& outcomeID, const VoiceCommandConfirmedPlan& plan)
{
    const auto found = std::find_if(plan.outcomes.cbegin(), plan.outcomes.cend(),
        [&](const VoiceCommandConfirmedOutcome& outcome) { return outcome.outcomeID == outcomeID; });
    return found == plan.outcomes.cend() ? nullptr : &*found;
}

bool belongsToMail(const QString& outcomeID, const VoiceCommandConfirmedPlan& plan)
{
    return std::any_of(plan.outcomes.cbegin(), plan.outcomes.cend(), [&](const VoiceCommandConfirmedOutcome& outcome) {
        return outcome.outcomeID == outcomeID && outcome.connectorID == QLatin1String("apple_mail");
    });
}

} // namespace

QString inlineText(InlineText text, InterfaceLanguage language)
{
    switch (text) {
    case InlineText::confirmationExpired:
        return interface_language::textInRow(language, kConfirmationExpired);
    case InlineText::checking:
        return interface_language::textInRow(language, kChecking);
    case InlineText::creating:
        return interface_language::textInRow(language, kCreating);
    case InlineText::created:
        return interface_language::textInRow(language, kCreated);
    case InlineText::notCreated:
        return interface_language::textInRow(language, kNotCreated);
    case InlineText::creationFailed:
        return interface_language::textInRow(language, kCreationFailed);
    case InlineText::retry:
        return interface_language::textInRow(language, kRetry);
    case InlineText::notCreatingThisTime:
        return interface_language::textInRow(language, kNotCreatingThisTime);
    }
    return QString();
}

QString failureReasonText(const VoiceCommandEffectReceipt& receipt, InterfaceLanguage language)
{
    const bool refused = receipt.state == VoiceCommandEffectState::failedBeforeWrite || receipt.state == VoiceCommandEffectState::failed;
    if (!refused || !receipt.failureReason)
        return QString();
    if (std::optional<QString> mail = AppleMailNativeError::refusalText(*receipt.failureReason, language))
        return *mail;
    return MCPClientManagerError::refusalText(*receipt.failureReason, language).value_or(QString());
}

QString savedAsText(const VoiceCommandEffectReceipt& receipt, InterfaceLanguage language)
{
    if (receipt.state != VoiceCommandEffectState::created || !receipt.providerTitle || receipt.providerTitle->isEmpty())
        return QString();
    // The same words a content action's saved note is told by.
    return VenkalCopy(language).templateText(QStringLiteral("已保存为“{0}”。"), QStringLiteral("Saved as “{0}”."), { *receipt.providerTitle });
}

QString statusSymbol(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan)
{
    switch (receipt.state) {
    case VoiceCommandEffectState::prepared:
    case VoiceCommandEffectState::dispatching:
        return QStringLiteral("ellipsis.circle");
    case VoiceCommandEffectState::created:
        return QStringLiteral("checkmark.circle.fill");
    case VoiceCommandEffectState::accepted:
        return belongsToMail(receipt.outcomeID, plan) ? QStringLiteral("doc.circle") : QStringLiteral("paperplane.circle.fill");
    case VoiceCommandEffectState::failedBeforeWrite:
    case VoiceCommandEffectState::failed:
        return QStringLiteral("exclamationmark.circle");
    case VoiceCommandEffectState::outcomeUnknown:
        return QStringLiteral("questionmark.circle");
    case VoiceCommandEffectState::cancelled:
        return QStringLiteral("xmark.circle");
    }
    return QStringLiteral("ellipsis.circle");
}

Tone statusTone(VoiceCommandEffectState state)
{
    switch (state) {
    case VoiceCommandEffectState::prepared:
    case VoiceCommandEffectState::dispatching:
    case VoiceCommandEffectState::cancelled:
        return Tone::secondary;
    case VoiceCommandEffectState::created:
    case VoiceCommandEffectState::accepted:
        return Tone::success;
    case VoiceCommandEffectState::failedBeforeWrite:
    case VoiceCommandEffectState::failed:
    case VoiceCommandEffectState::outcomeUnknown:
        return Tone::warning;
    }
    return Tone::secondary;
}

QString statusText(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan, const StoreState& store,
    InterfaceLanguage language)
{
    if (receipt.state == VoiceCommandEffectState::failedBeforeWrite && store.retryUnavailable)
        return inlineText(InlineText::confirmationExpired, language);
    if (receipt.state == VoiceCommandEffectState::outcomeUnknown && store.checkingOutcomeID == receipt.outcomeID)
        return inlineText(InlineText::checking, language);
    switch (receipt.state) {
    case VoiceCommandEffectState::prepared: {
        const bool unknownBefore = std::any_of(store.receipts.cbegin(), store.receipts.cend(),
            [](const VoiceCommandEffectReceipt& other) { return other.state == VoiceCommandEffectState::outcomeUnknown; });
        return Copy::text(unknownBefore ? Key::waitingForCheck : Key::waiting, language);
    }
    case VoiceCommandEffectState::dispatching:
        return inlineText(InlineText::creating, language);
    case VoiceCommandEffectState::created:
        return inlineText(InlineText::created, language);
    case VoiceCommandEffectState::accepted: {
        const VoiceCommandConfirmedOutcome* outcome = planOutcome(receipt.outcomeID, plan);
        return Copy::acceptedStatus(outcome ? outcome->connectorID : QString(), receipt.evidenceKind, language);
    }
    case VoiceCommandEffectState::failedBeforeWrite:
        return inlineText(InlineText::notCreated, language);
    case VoiceCommandEffectState::failed:
        return inlineText(InlineText::creationFailed, language);
    case VoiceCommandEffectState::outcomeUnknown:
        if (belongsToMail(receipt.outcomeID, plan))
            return Copy::text(Key::mailNeedsReview, language);
        return Copy::text(VoiceCommandEffectResultPresentation::canReconcile(receipt, plan) ? Key::outcomeUnknown
                                                                                            : Key::outcomeUnknownCheckApp,
            language);
    case VoiceCommandEffectState::cancelled:
        return Copy::text(receipt.evidenceKind == QLatin1String("confirmation_expired") ? Key::confirmationExpired : Key::cancelled,
            language);
    }
    return QString();
}

QString outcomeLabel(const QString& outcomeID, const VoiceCommandConfirmedPlan& plan, InterfaceLanguage language)
{
    const VoiceCommandConfirmedOutcome* outcome = planOutcome(outcomeID, plan);
    return outcome ? Copy::outcomeType(outcome->kind, language) : outcomeID;
}

Action action(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan, const StoreState& store,
    InterfaceLanguage language)
{
    if (receipt.state == VoiceCommandEffectState::failedBeforeWrite && receipt.retryAllowed)
        return { Action::Kind::retry, inlineText(InlineText::retry, language), !store.isPerformingAction && !store.retryUnavailable };
    const bool checkable = VoiceCommandEffectResultPresentation::canReconcile(receipt, plan);
    if (checkable && !store.checkedOutcomeIDs.contains(receipt.outcomeID)) {
        return { Action::Kind::check, Copy::text(store.reconciliationMayContinue ? Key::checkAndContinue : Key::verifyInApp, language),
            !store.isPerformingAction };
    }
    if (receipt.state == VoiceCommandEffectState::outcomeUnknown && store.answerOffered && !belongsToMail(receipt.outcomeID, plan)) {
        // The same answer a single content action's unverified write asks for.
        const VenkalCopy copy(language);
        return { Action::Kind::answer, copy.text(QStringLiteral("已创建"), QStringLiteral("It was created")), !store.isPerformingAction,
            copy.text(QStringLiteral("未创建"), QStringLiteral("Not created")) };
    }
    if (checkable) {
        return { Action::Kind::check, Copy::text(store.reconciliationMayContinue ? Key::checkAndContinue : Key::verifyInApp, language),
            !store.isPerformingAction };
    }
    return {};
}

bool showsMailButton(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan, const StoreState& store)
{
    if (VoiceCommandEffectResultPresentation::usesMailFooter(store.receipts, plan))
        return false;
    if (receipt.state != VoiceCommandEffectState::accepted && receipt.state != VoiceCommandEffectState::created
        && receipt.state != VoiceCommandEffectState::outcomeUnknown)
        return false;
    return VoiceCommandEffectResultPresentation::isMailDraftReceipt(receipt, plan);
}

} // namespace venkal::VoiceCommandEffectReceiptRows
