#include "learning/views/correction_learning_hud_view_model.h"

#include "app/localization/venkal_copy.h"

#include <array>

namespace venkal {

namespace {

// The four button titles the card writes out itself, in the order of the interface languages.
constexpr std::array<const char*, 8> kCardTurnOnTitles { "Turn on", "Activar", "Aktivieren", "Activer", "Ativar",
    "开启", "有効にする", "켜기" };
constexpr std::array<const char*, 8> kCardNotNowTitles { "Not now", "Ahora no", "Nicht jetzt", "Pas maintenant",
    "Agora não", "暂不开启", "今はしない", "나중에" };
constexpr std::array<const char*, 8> kCardRememberTitles { "Remember", "Recordar", "Merken", "Mémoriser",
    "Memorizar", "记住", "記憶する", "기억하기" };
constexpr std::array<const char*, 8> kCardUndoTitles { "Undo", "Deshacer", "Rückgängig", "Annuler", "Anular",
    "撤销", "元に戻す", "실행 취소" };

void runCardAction(const std::function<void()>& action)
{
    if (action) {
        // A copy: the action may replace the presentation that holds it.
        const std::function<void()> held = action;
        held();
    }
}

} // namespace

CorrectionLearningHUDViewModel::CorrectionLearningHUDViewModel(
    CorrectionLearningHUDPresentation presentation, InterfaceLanguage language, QUuid presentationID)
    : m_presentation(std::move(presentation))
    , m_language(language)
    , m_presentationID(presentationID)
{
}

CorrectionLearningHUDViewModel::State CorrectionLearningHUDViewModel::state() const
{
    return static_cast<State>(m_presentation.index());
}

int CorrectionLearningHUDViewModel::panelHeight(State state)
{
    switch (state) {
    case State::consent: return 260;
    case State::candidate: return 338;
    case State::updated: return 112;
    case State::promoted: return 132;
    }
    return 260;
}

const CorrectionCandidate* CorrectionLearningHUDViewModel::candidate() const
{
    if (const auto* shown = std::get_if<correction_learning_card::Candidate>(&m_presentation))
        return &shown->candidate;
    if (const auto* shown = std::get_if<correction_learning_card::Updated>(&m_presentation))
        return &shown->candidate;
    if (const auto* shown = std::get_if<correction_learning_card::Promoted>(&m_presentation))
        return &shown->candidate;
    return nullptr;
}

QString CorrectionLearningHUDViewModel::observed() const
{
    const CorrectionCandidate* shown = candidate();
    return shown ? shown->observed : QString();
}

QString CorrectionLearningHUDViewModel::preferred() const
{
    const CorrectionCandidate* shown = candidate();
    return shown ? shown->preferred : QString();
}

QString CorrectionLearningHUDViewModel::title() const
{
    const VenkalCopy copy(m_language);
    switch (state()) {
    case State::consent: return copy.correctionLearningConsentTitle();
    case State::candidate: return copy.correctionLearningCandidateTitle();
    case State::updated: return copy.correctionLearningUpdatedTitle();
    case State::promoted: return copy.correctionLearningPromotedTitle(observed(), preferred());
    }
    return {};
}

QString CorrectionLearningHUDViewModel::consentDetail() const
{
    return VenkalCopy(m_language).correctionLearningConsentDetail();
}

QString CorrectionLearningHUDViewModel::stageText() const
{
    const auto* shown = std::get_if<correction_learning_card::Candidate>(&m_presentation);
    return VenkalCopy(m_language).correctionLearningConfirmationStage(shown ? shown->stage : 1);
}

std::optional<QString> CorrectionLearningHUDViewModel::destinationText() const
{
    const auto* shown = std::get_if<correction_learning_card::Candidate>(&m_presentation);
    if (!shown || !shown->destinationAppDisplayName || shown->destinationAppDisplayName->trimmed().isEmpty())
        return std::nullopt;
    return VenkalCopy(m_language).correctionLearningDestinationApp(*shown->destinationAppDisplayName);
}

QString CorrectionLearningHUDViewModel::candidateDetail() const
{
    return VenkalCopy(m_language).correctionLearningCandidateDetail();
}

std::optional<QString> CorrectionLearningHUDViewModel::additionalPendingText() const
{
    const auto* shown = std::get_if<correction_learning_card::Candidate>(&m_presentation);
    if (!shown || shown->additionalPendingCount < 1)
        return std::nullopt;
    return VenkalCopy(m_language).correctionLearningAdditionalPending(shown->additionalPendingCount);
}

QString CorrectionLearningHUDViewModel::phraseAccessibilityLabel() const
{
    return observed() + QStringLiteral(", ") + preferred();
}

QString CorrectionLearningHUDViewModel::updatedLine() const
{
    return observed() + QStringLiteral(" \u2192 ") + preferred();
}

QString CorrectionLearningHUDViewModel::turnOnTitle() const
{
    return interface_language::textInRow(m_language, kCardTurnOnTitles);
}

QString CorrectionLearningHUDViewModel::notNowTitle() const
{
    return interface_language::textInRow(m_language, kCardNotNowTitles);
}

QString CorrectionLearningHUDViewModel::rememberTitle() const
{
    return interface_language::textInRow(m_language, kCardRememberTitles);
}

QString CorrectionLearningHUDViewModel::undoTitle() const
{
    return interface_language::textInRow(m_language, kCardUndoTitles);
}

QString CorrectionLearningHUDViewModel::turnOffTitle() const
{
    return VenkalCopy(m_language).correctionLearningTurnOff();
}

QString CorrectionLearningHUDViewModel::dontSuggestTitle() const
{
    return VenkalCopy(m_language).correctionLearningDontSuggest();
}

void CorrectionLearningHUDViewModel::enable() const
{
    if (const auto* shown = std::get_if<correction_learning_card::Consent>(&m_presentation))
        runCardAction(shown->onEnable);
}

void CorrectionLearningHUDViewModel::notNow() const
{
    if (const auto* shown = std::get_if<correction_learning_card::Consent>(&m_presentation))
        runCardAction(shown->onNotNow);
}

void CorrectionLearningHUDViewModel::remember() const
{
    if (const auto* shown = std::get_if<correction_learning_card::Candidate>(&m_presentation))
        runCardAction(shown->onRemember);
}

void CorrectionLearningHUDViewModel::reject() const
{
    if (const auto* shown = std::get_if<correction_learning_card::Candidate>(&m_presentation))
        runCardAction(shown->onReject);
}

void CorrectionLearningHUDViewModel::disable() const
{
    if (const auto* shown = std::get_if<correction_learning_card::Candidate>(&m_presentation))
        runCardAction(shown->onDisable);
}

void CorrectionLearningHUDViewModel::undo() const
{
    if (const auto* shown = std::get_if<correction_learning_card::Updated>(&m_presentation))
        runCardAction(shown->onUndo);
    else if (const auto* shown = std::get_if<correction_learning_card::Promoted>(&m_presentation))
        runCardAction(shown->onUndo);
}

} // namespace venkal
