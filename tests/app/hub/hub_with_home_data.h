#pragma once

#include "app/hub/app_state.h"
#include "home/home_data_service.h"

#include <memory>

namespace venkal::testing {

// The hub with the program's Home data over the environment's defaults, attached as the
// program attaches it.
struct HubWithHomeData {
    std::unique_ptr<AppState> hub;
    HomeDataService* home = nullptr;
};

inline HubWithHomeData hubWithHomeData(AppState::Environment environment)
{
    HubServices services;
    auto homeService = std::make_unique<HomeDataService>(environment.defaults);
    HomeDataService* home = homeService.get();
    services.home = std::move(homeService);
    auto hub = std::make_unique<AppState>(std::move(environment), std::move(services));
    home->attach(*hub);
    return { std::move(hub), home };
}

} // namespace venkal::testing
