#pragma once

#include <functional>

class QWidget;

namespace venkal {

class TarvoRootViewModel;

// The sheets of other features that the main window presents. The program hands the window
// the makers of the features it contains; a sheet without a maker is not part of this build and
// its flag presents nothing.
//
// A maker builds its sheet as a window of its own over `window` (modal to it) and shows it; the
// sheet reports its end to the root view's model (for the profile sheet,
// `starterPackRegenerationDismissed`). The sheet belongs to the model's presentation, not to one
// drawing of the view: a rebuild of the view after an appearance change leaves it open.
struct TarvoSheetFactories {
    using Maker = std::function<QWidget*(TarvoRootViewModel& model, QWidget* window)>;
    // Makes a page's content into its slot (`parent`); the page stays empty without one.
    using PageMaker = std::function<QWidget*(TarvoRootViewModel& model, QWidget* parent)>;
    Maker starterPackRegeneration;
    // The personal dictionary manager for the model's entry point; its end calls
    // `dictionaryManagerDismissed`.
    Maker dictionaryManager;
    // The glossary builder; its end calls `dictionaryBootstrapDismissed`.
    Maker dictionaryBootstrap;
    // The full history on the model's `homeActivityDetailTab`; its end calls
    // `homeActivityDetailDismissed`.
    Maker homeActivityDetail;
    // The Home page's content.
    PageMaker dashboardPage;
    // The Studio page's content (Discover, Mine, the hero panel and the resources).
    PageMaker agentsPage;
    // The snippet manager for the model's composer flag and entry source; its end calls
    // `commonTextManagerDismissed`.
    Maker commonTextManager;
    // The first-run onboarding, on a first run and from the About page; its end calls
    // `setOnboardingPresented(false)`.
    Maker onboarding;
    // The step-by-step setup sheet, in the model's onboarding entry mode; its end calls
    // `setOnboardingPresented(false)`.
    Maker setupSheet;
    // The assistant editor for the model's `editingAgent`; its end calls `agentEditorDismissed`.
    Maker agentEditor;
    // The App Connections sheet while `isStudioAppConnectionsPresented`; its end calls
    // `studioAppConnectionsDismissed`.
    Maker studioAppConnections;
    // The Settings page's connections section ("Connected Apps & MCP"), below its own sections.
    PageMaker connectionSettingsSection;
    // The internal Diagnostics page's content.
    PageMaker diagnosticsPage;
    // The internal voice testing workspace's content.
    PageMaker benchmarkPage;
    // The installer preview while `isInstallDMGPreviewPresented`; its end calls
    // `installDMGPreviewDismissed`.
    Maker installPreview;

    // The same makers without those of the pages that fill the window's page slot: a window given
    // these shows its frame and sheets at once and makes its page once given the rest.
    TarvoSheetFactories withoutPages() const
    {
        TarvoSheetFactories sheets = *this;
        sheets.dashboardPage = nullptr;
        sheets.agentsPage = nullptr;
        sheets.diagnosticsPage = nullptr;
        sheets.benchmarkPage = nullptr;
        return sheets;
    }
};

}  // namespace venkal
