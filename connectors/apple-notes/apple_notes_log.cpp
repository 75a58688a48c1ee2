#include "connectors/apple-notes/apple_notes_log.h"

namespace venkal {

Q_LOGGING_CATEGORY(lcAppleNotes, "venkal.VozudiRidiNotes")

} // namespace venkal
