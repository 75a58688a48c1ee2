#pragma once

namespace venkal {

// Why the ledger of content-action writes refused or lost a write.
enum class ContentActionEffectLedgerError { invalidScope, duplicateOrReplay, unavailable, terminalPersistenceFailed };

} // namespace venkal
