#pragma once

#include "learning/correction_learning_presenter.h"

#include <QList>

namespace venkal {

// Records what correction learning showed, hid and opened, and keeps the last presentation so
// that a test can press its buttons.
class RecordingCorrectionLearningPresenter final : public CorrectionLearningPresenter {
public:
    void show(const CorrectionLearningHUDPresentation& presentation, InterfaceLanguage language) override
    {
        shown.append(presentation);
        lastLanguage = language;
        visible = true;
    }
    void hide() override
    {
        ++hideCount;
        visible = false;
    }
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context) override
    {
        placementContexts.append(std::move(context));
    }
    void openPersonalDictionaryManager(InterfaceLanguage language) override
    {
        ++managerOpenCount;
        lastLanguage = language;
    }

    template <typename State> const State* last() const
    {
        return shown.isEmpty() ? nullptr : std::get_if<State>(&shown.last());
    }

    QList<CorrectionLearningHUDPresentation> shown;
    QList<std::shared_ptr<VenkalHUDScreenContext>> placementContexts;
    InterfaceLanguage lastLanguage = InterfaceLanguage::english;
    int hideCount = 0;
    int managerOpenCount = 0;
    bool visible = false;
};

} // namespace venkal
