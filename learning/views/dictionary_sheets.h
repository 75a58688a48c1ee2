#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"
#include "learning/views/dictionary_bootstrap_sheet_model.h"
#include "learning/views/personal_dictionary_manager_model.h"

#include <functional>

namespace venkal {

class AppState;
class CorrectionLearningOperations;

// The makers the program hands the main window for the two dictionary sheets, each presented
// window-modal from the root view's flags and reporting its end back to the root view.
namespace dictionary_sheets {

using ManagerActionsMaker = std::function<PersonalDictionaryManagerActions(AppState&)>;
using BootstrapActionsMaker = std::function<DictionaryBootstrapActions(AppState&)>;

// The manager for the root view's entry point, at ideal width 760 and at least 620 high.
TarvoSheetFactories::Maker manager(ManagerActionsMaker actions);
// The glossary builder, at ideal width 760 and at least 720 high.
TarvoSheetFactories::Maker glossary(BootstrapActionsMaker actions);

// The manager's operations: correction learning's changes of the dictionary, each one call.
PersonalDictionaryManagerActions managerActions(CorrectionLearningOperations& operations);

// The glossary's operations: correction learning's local generation (no request leaves the
// machine) and the hub's import.
DictionaryBootstrapActions bootstrapActions(CorrectionLearningOperations& operations, AppState& state);

} // namespace dictionary_sheets

} // namespace venkal
