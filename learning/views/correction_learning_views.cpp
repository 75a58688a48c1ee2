#include "learning/views/correction_learning_views.h"

#include "learning/hud/correction_learning_hud_controller.h"
#include "learning/hud/correction_learning_hud_panel.h"
#include "learning/views/personal_dictionary_manager_window_controller.h"

namespace venkal {

CorrectionLearningViews::CorrectionLearningViews(
    AppState& state, std::function<PersonalDictionaryManagerActions()> actions, Options options)
    : m_state(state)
    , m_actions(std::move(actions))
    , m_card(std::make_unique<CorrectionLearningHUDController>(options.screens, options.scheduler))
{
    if (options.showsPanels)
        m_card->setPanelHost(std::make_unique<CorrectionLearningHUDPanel>(options.screens));
}

CorrectionLearningViews::~CorrectionLearningViews() = default;

void CorrectionLearningViews::show(const CorrectionLearningHUDPresentation& presentation, InterfaceLanguage language)
{
    m_card->show(presentation, language);
}

void CorrectionLearningViews::hide()
{
    m_card->hide();
}

void CorrectionLearningViews::setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context)
{
    m_card->setPlacementContext(std::move(context));
}

void CorrectionLearningViews::openPersonalDictionaryManager(InterfaceLanguage language)
{
    if (!m_managerWindow) {
        m_managerWindow = std::make_unique<PersonalDictionaryManagerWindowController>(
            m_state, m_actions ? m_actions() : PersonalDictionaryManagerActions {});
    }
    m_managerWindow->open(language);
}

} // namespace venkal
