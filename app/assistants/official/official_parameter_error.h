#pragma once

namespace venkal {

// An official action's saved options that no longer fit it, or an action that is gone.
enum class OfficialParameterError { invalidSelection, unavailable };

} // namespace venkal
