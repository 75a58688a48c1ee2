#pragma once

#include "learning/correction_learning_presenter.h"
#include "learning/views/personal_dictionary_manager_model.h"

#include <functional>
#include <memory>

namespace venkal {

class AppState;
class CorrectionLearningHUDController;
class HUDScheduler;
class PersonalDictionaryManagerWindowController;
class ScreenEnvironment;

// What correction learning shows, for real: the floating card and the personal dictionary
// manager's own window (made on first opening, one for the life of the views). The program
// hands one to the learning service. GUI thread.
class CorrectionLearningViews final : public CorrectionLearningPresenter {
public:
    struct Options {
        // Whether the card draws a real floating panel; without one it keeps its state only.
        bool showsPanels = true;
        ScreenEnvironment* screens = nullptr;
        HUDScheduler* scheduler = nullptr;
    };

    // `actions` makes the manager's operations when its window is first made.
    CorrectionLearningViews(AppState& state, std::function<PersonalDictionaryManagerActions()> actions, Options options);
    ~CorrectionLearningViews() override;

    void show(const CorrectionLearningHUDPresentation& presentation, InterfaceLanguage language) override;
    void hide() override;
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context) override;
    void openPersonalDictionaryManager(InterfaceLanguage language) override;

    CorrectionLearningHUDController& card() const { return *m_card; }
    // None before the first opening.
    PersonalDictionaryManagerWindowController* managerWindow() const { return m_managerWindow.get(); }

private:
    AppState& m_state;
    std::function<PersonalDictionaryManagerActions()> m_actions;
    std::unique_ptr<CorrectionLearningHUDController> m_card;
    std::unique_ptr<PersonalDictionaryManagerWindowController> m_managerWindow;
};

} // namespace venkal
