#pragma once

#include <QStringList>

namespace venkal {

class AppState;

// The start-up's acceptance-catalog export: in internal test mode, when the launch arguments
// ask for it, the voice-command tool catalog of the enabled connectors written with the
// build's provenance (or the failure envelope). Without the option nothing is read or made.
void exportVoiceCommandAcceptanceCatalogIfRequested(AppState& state, const QStringList& arguments);

} // namespace venkal
