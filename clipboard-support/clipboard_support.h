#pragma once

namespace venkal::clipboard {

// The helper's exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitUsage = 64;

}  // namespace venkal::clipboard
