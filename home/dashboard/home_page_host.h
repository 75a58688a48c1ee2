#pragma once

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/design/feedback/venkal_dashboard_prompt_card_widget.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "home/dashboard/home_dashboard_view.h"
#include "home/dashboard/home_parked_work_card.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace venkal {

class AppState;
class HomeDashboardWidget;
class TarvoRootViewModel;
struct ExpressionAgent;
struct ExpressionWorkspace;

// The Home page's host: builds the dashboard's inputs afresh from the hub and the root view at
// every reading, turns the dashboard's callbacks into hub operations, root view state and
// analytics, and keeps the tutorial card and the page's toast. One per root view, owned by it.
// GUI thread.
class HomePageHostModel : public QObject {
    Q_OBJECT
public:
    static constexpr int toastMilliseconds = 3000;

    // What the host does outside the hub and the root view, replaceable in tests.
    struct Hooks {
        // Runs `action` on the GUI thread after `milliseconds` (a single-shot timer unless given).
        std::function<void(int milliseconds, std::function<void()> action)> schedule;
        // The time of the day windows and of the savings summary (the system clock unless given).
        std::function<QDateTime()> clock;
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    HomePageHostModel(TarvoRootViewModel& root, Hooks hooks, QObject* parent = nullptr);
    ~HomePageHostModel() override;

    // The root view's host, made on first use as its child.
    static HomePageHostModel& of(TarvoRootViewModel& root);

    TarvoRootViewModel& root() const { return m_root; }
    AppState& state() const;

    // ---- The page's inputs, read now

    HomeDashboardView dashboardView();
    bool showsTutorialCard() const;
    VenkalDashboardPromptCardModel tutorialCard();
    // The toast on screen, with its close action; none without a message.
    std::optional<VenkalToastModel> toast();
    // The parked voice commands and casts, read as the tray's menu reads them (a desktop without
    // a tray shows no menu): a section per kind that has any, each task named by what it holds
    // and enabled when it may be resumed now.
    QList<HomeParkedWorkCard::Section> parkedWork() const;

    // ---- The page's actions

    // A parked task's button: resumed as the tray's entry resumes it.
    void resumeParkedWork(const QString& kind, const QUuid& id);
    void acceptTutorial();
    void dismissTutorial();
    // Shows the message for three seconds; a newer toast replaces it and gets its own three.
    void showDashboardToast(const QString& message);
    void dismissToast();
    // Saves the AI Dictation assistant with the mode; logs "dictation_mode_changed" only for a
    // saved change. Nothing without that assistant.
    void setDictationMode(DictationMode mode);
    // A card's edit button: "feature_settings_opened" for the feature, then the assistant
    // editor on the kind's assistant (its default one when the workspace has none; for voice
    // commands the built-in one the root view finds).
    void openFeatureSettings(BuiltInExpressionAgentKind kind, const QString& feature);

    // The first assistant of the workspace with the kind's fixed identifier.
    std::optional<ExpressionAgent> builtInAgent(BuiltInExpressionAgentKind kind) const;
    static std::optional<ExpressionAgent> builtInAgent(const ExpressionWorkspace& workspace, BuiltInExpressionAgentKind kind);
    // The inputs the workspace's assistants give: identifiers, shortcuts, usage counts, the
    // dictation mode, the translation target and the snippets, with their fallbacks.
    static void fillAssistantInputs(HomeDashboardView& view, const ExpressionWorkspace& workspace, InterfaceLanguage language);

signals:
    // Something the page shows may have changed.
    void changed();

private:
    void armMidnight();
    void rootChanged();
    InterfaceLanguage language() const;
    QString text(const QString& chinese, const QString& english) const;

    TarvoRootViewModel& m_root;
    Hooks m_hooks;
    // What of the root view the page shows, to ignore the root's other changes.
    TarvoTrendWindow m_lastTrendWindow;
    std::optional<QString> m_lastToast;
    QList<HomeParkedWorkCard::Section> m_lastParkedWork;
    QUuid m_lastToastID;
};

// The Home page: the tutorial card while it shows, then the dashboard, and the toast over the
// bottom of the page. Redraws on the host's changes, once per turn of the event loop, the
// dashboard's changed parts one per turn.
class HomePageWidget : public QWidget {
    Q_OBJECT
public:
    explicit HomePageWidget(HomePageHostModel& host, QWidget* parent = nullptr);

    HomeDashboardWidget* dashboard() const { return m_dashboard; }
    VenkalDashboardPromptCardWidget* tutorialCard() const { return m_tutorialCard; }
    HomeParkedWorkCard* parkedWorkCard() const { return m_parkedWork; }
    VenkalToastWidget* toast() const { return m_toast; }
    // Redraws now rather than on the next turn, the dashboard whole.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRefresh();
    void redraw(bool inSteps);
    void placeToast();

    HomePageHostModel& m_host;
    HomeDashboardWidget* m_dashboard = nullptr;
    QPointer<VenkalDashboardPromptCardWidget> m_tutorialCard;
    QPointer<HomeParkedWorkCard> m_parkedWork;
    QPointer<VenkalToastWidget> m_toast;
    bool m_refreshQueued = false;
};

namespace home_page_host {

// The maker the program hands the main window for the Home page.
TarvoSheetFactories::PageMaker pageMaker();

} // namespace home_page_host

} // namespace venkal
