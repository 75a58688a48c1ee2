#pragma once

namespace venkal {

// The pages of the main window, in the sidebar's order.
enum class TarvoPage { dashboard, agents, input, about, diagnostics, benchmark };

} // namespace venkal
