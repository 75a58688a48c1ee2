#include "app/shell/root/tarvo_root_view_widget.h"

#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/feedback/venkal_toast_model.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/theme/venkal_theme_background_widget.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/account/account_action_layout.h"
#include "app/shell/about/about_page_widget.h"
#include "app/shell/account/settings_account_model.h"
#include "app/shell/account/settings_account_widgets.h"
#include "app/shell/account/venkal_contained_account_panel_widget.h"
#include "app/shell/chrome/venkal_sidebar_metrics.h"
#include "app/shell/root/page_scroll_restoration.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/settings/settings_page_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_divider_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_model.h"
#include "app/shell/sidebar/tarvo_sidebar_widget.h"
#include "app/shell/update/required_update_overlay_widget.h"
#include "ui-kit/access/accessible_text.h"
#include "ui-kit/layout/once_on_screen.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>

namespace venkal {

namespace {

double targetSidebarWidth(bool isCollapsed)
{
    return isCollapsed ? VenkalSidebarMetrics::collapsedWidth : VenkalSidebarMetrics::expandedWidth;
}

// The account popover's frame: its content stacked with spacing 16 and padded by 18.
QWidget* accountPopoverFrame(QWidget* content)
{
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("settings-account-popover"));
    auto* stack = new QVBoxLayout(frame);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(16);
    if (content)
        stack->addWidget(content);
    return frame;
}

QMessageBox* makeRootDialog(QWidget* parent, const QString& name)
{
    auto* dialog = new PlainMessageBox(parent);
    dialog->setObjectName(name);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setIcon(QMessageBox::NoIcon);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// The maker of a page that another feature fills (the page slot of the makers that
// `TarvoSheetFactories::withoutPages` leaves out), or nullptr where this build gives none.
const TarvoSheetFactories::PageMaker* featurePageMaker(const TarvoSheetFactories& factories, TarvoPage page)
{
    const TarvoSheetFactories::PageMaker* maker = page == TarvoPage::dashboard ? &factories.dashboardPage
        : page == TarvoPage::agents                                            ? &factories.agentsPage
        : page == TarvoPage::benchmark                                         ? &factories.benchmarkPage
        : page == TarvoPage::diagnostics                                       ? &factories.diagnosticsPage
                                                                               : nullptr;
    return maker && *maker ? maker : nullptr;
}

}  // namespace

TarvoRootViewWidget::TarvoRootViewWidget(TarvoRootViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_liveModel(&model)
    , m_sidebarWidth(targetSidebarWidth(model.isSidebarCollapsed()))
{
    setObjectName(QStringLiteral("root-view"));
    m_background = new VenkalThemeBackgroundWidget(
        model.resolvedLookMode(), VenkalThemeBackgroundStyle::canvas, true, this);
    m_background->setObjectName(QStringLiteral("theme-background"));

    m_shell = new QWidget(this);
    m_shell->setObjectName(QStringLiteral("shell"));
    m_sidebar = new TarvoSidebarWidget(model, m_shell);
    m_column = new QWidget(m_shell);
    m_column->setObjectName(QStringLiteral("page-column"));
    m_header = new TarvoPageHeaderWidget(m_column);
    m_pageScroll = new QScrollArea(m_column);
    m_pageScroll->setObjectName(QStringLiteral("page-scroll"));
    m_pageScroll->setFrameShape(QFrame::NoFrame);
    m_pageScroll->setWidgetResizable(true);
    m_pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolls by wheel and keyboard without showing an indicator. Tab passes over the area to
    // the page's controls (it scrolls each into view as it takes the focus): as a stop of its
    // own it would hold the focus with nothing to show it; a click on the page still gives it
    // the arrow keys.
    m_pageScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageScroll->setFocusPolicy(Qt::ClickFocus);
    m_pageScroll->viewport()->setAutoFillBackground(false);
    m_pageScroll->setAutoFillBackground(false);
    m_divider = new TarvoSidebarDividerWidget(m_shell);
    m_divider->onHoverChanged = [this](bool hovering) { m_model.setSidebarDividerHovering(hovering); };
    m_divider->onGestureEnded = [this](QPointF translation) { m_model.dividerGestureEnded(translation); };

    m_foldTicker = new QTimer(this);
    m_foldTicker->setInterval(16);
    connect(m_foldTicker, &QTimer::timeout, this, [this] {
        layoutShell();
        if (!m_sidebarWidth.isAnimating())
            m_foldTicker->stop();
    });

    // The Settings page's account popover, until a caller gives another.
    m_accountPopoverFactory = [this] { return new SettingsAccountPopoverWidget(m_model); };
    connect(&m_model, &TarvoRootViewModel::stateChanged, this, &TarvoRootViewWidget::refresh);
    connect(&m_model, &TarvoRootViewModel::sidebarCollapsedChanged, this, &TarvoRootViewWidget::sidebarCollapsedChanged);
    connect(&m_model, &TarvoRootViewModel::pageChanged, this, &TarvoRootViewWidget::rebuildPageSlot);
    connect(&m_model.state(), &AppState::assistantSyncNoticeAdded, this, &TarvoRootViewWidget::showAssistantSyncNotices);
    rebuildPageSlot(m_model.page());
    refresh();
    orderTabStops();
}

void TarvoRootViewWidget::orderTabStops()
{
    // The order Tab takes is a ring: the sidebar's rows, its account entry, the divider, then
    // the page, which is last and so where the controls a page makes later join.
    m_sidebar->orderTabStops();
    QWidget::setTabOrder(m_sidebar->accountEntry(), m_divider);
    QWidget::setTabOrder(m_divider, m_pageScroll);
}

TarvoRootViewWidget::~TarvoRootViewWidget()
{
    // Whatever the scroll area does while it goes is no move of the user's (and the positions
    // it would record may have gone with the model).
    if (m_scrollRestoration)
        m_scrollRestoration->detach();
    // A model that went first (an owner of both deletes its children in the order they were
    // made) took its connections and its sheets' records with it: nothing of it is reached.
    if (m_liveModel) {
        // A model that outlives this view: what it reports from here on must not reach a view
        // that is being taken apart (its slots would run on a widget whose own part is gone).
        disconnect(&m_model, nullptr, this, nullptr);
        // The onboarding is a window of its own over this one and goes with it, closed first,
        // as the user would close it, so its exit is recorded while everything it reports to
        // is whole.
        if (auto* onboarding = qobject_cast<QWidget*>(m_model.onboardingSheet());
            onboarding && onboarding->parent() == window()) {
            m_model.setOnboardingSheet(nullptr);
            onboarding->close();
            delete onboarding;
        }
    }
    // The dialogs belong to this view's window; they close with it.
    if (m_signInDialog)
        delete m_signInDialog.data();
    if (m_resetDialog)
        delete m_resetDialog.data();
}

VenkalContainedAccountPanelWidget* TarvoRootViewWidget::accountPanel() const
{
    return m_accountPanel;
}

RequiredUpdateOverlayWidget* TarvoRootViewWidget::requiredUpdateOverlay() const
{
    return m_overlay;
}

VenkalChoiceDialogWidget* TarvoRootViewWidget::signInChoiceDialog() const
{
    return m_signInDialog;
}

QMessageBox* TarvoRootViewWidget::onboardingResetDialog() const
{
    return m_resetDialog;
}

QWidget* TarvoRootViewWidget::pageSlot() const
{
    return m_pageScroll->widget();
}

void TarvoRootViewWidget::setAccountPopoverFactory(std::function<QWidget*()> factory)
{
    m_accountPopoverFactory = std::move(factory);
}

void TarvoRootViewWidget::setSheetFactories(TarvoSheetFactories factories)
{
    m_sheetFactories = std::move(factories);
    // A page slot left empty for want of its maker is filled now.
    if (!m_pageContent && featurePageMaker(m_sheetFactories, m_slotPage))
        rebuildPageSlot(m_slotPage);
    syncSheets();
}

void TarvoRootViewWidget::rebuildPageSlot(TarvoPage page)
{
    // A new scroll content per page: each page starts from its own place. The old page's
    // probe lets go first, so replacing the content does not record the old page at the top.
    if (m_scrollRestoration) {
        m_scrollRestoration->detach();
        m_scrollRestoration->deleteLater();
    }
    m_slotPage = page;
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("page-slot-") + rawValue(page));
    slot->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(slot);
    stack->setContentsMargins(0, 0, 0, 26);
    stack->setSpacing(page == TarvoPage::about ? 24 : page == TarvoPage::diagnostics ? 18 : 30);
    // The pages of this build fill their slots; the others stay empty until their features come.
    const TarvoSheetFactories::PageMaker* featurePage = featurePageMaker(m_sheetFactories, page);
    m_pageContent = page == TarvoPage::input ? static_cast<QWidget*>(new SettingsPageWidget(m_model, slot))
        : page == TarvoPage::about           ? static_cast<QWidget*>(new AboutPageWidget(m_model, slot))
        : featurePage                        ? (*featurePage)(m_model, slot)
                                             : nullptr;
    if (m_pageContent)
        stack->addWidget(m_pageContent);
    if (page == TarvoPage::input && m_sheetFactories.connectionSettingsSection)
        stack->addWidget(m_sheetFactories.connectionSettingsSection(m_model, slot));
    stack->addStretch(1);
    // The area sizes its content to its own width; a content it takes without a size of its own
    // is first measured at its natural width, every line of a page unwrapped, for nothing.
    slot->resize(m_pageScroll->viewport()->size());
    m_pageScroll->setWidget(slot);
    // Made without a parent, the slot joined the window's Tab order at its end, which the
    // sidebar's rows had reached before the account entry: the order is made again.
    orderTabStops();
    // QScrollArea fills its widget's background; the theme background shows through instead.
    slot->setAutoFillBackground(false);
    m_scrollRestoration = new PageScrollRestoration(*m_pageScroll, rawValue(page), m_model.pageScrollPositions());
}

void TarvoRootViewWidget::refresh()
{
    m_background->setMode(m_model.resolvedLookMode());
    m_sidebar->refresh();
    // Run on every change of the window's state: only a changed name is told to a screen reader.
    AccessibleText::setName(
        *m_divider, TarvoSidebarRules::dividerAccessibilityLabel(m_model.isSidebarCollapsed(), m_model.language()));
    m_divider->setHovering(m_model.isSidebarDividerHovering());
    m_header->setVisible(m_model.hasPageHeader());
    m_header->setTitle(m_model.pageHeaderTitle());
    if (m_slotPage != m_model.page())
        rebuildPageSlot(m_model.page());
    layoutShell();
    syncAccountPanel();
    syncSignInDialog();
    syncResetDialog();
    syncSheets();
    syncRequiredUpdateOverlay();
}

void TarvoRootViewWidget::sidebarCollapsedChanged(bool isCollapsed)
{
    m_sidebarWidth.animateTo(targetSidebarWidth(isCollapsed), VenkalSidebarMetrics::foldAnimation);
    m_sidebar->setCollapsed(isCollapsed, true);
    m_foldTicker->start();
    layoutShell();
}

void TarvoRootViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_model.setSheetWindowSize(QSizeF(size()));
    layoutShell();
    m_model.shellWidthChanged(m_shell->width());
}

void TarvoRootViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.setSheetWindowSize(QSizeF(size()));
    m_model.shellWidthChanged(m_shell->width());
    // Said while the window was closed: said now that the person is here.
    QMetaObject::invokeMethod(this, &TarvoRootViewWidget::showAssistantSyncNotices, Qt::QueuedConnection);
}

void TarvoRootViewWidget::showAssistantSyncNotices()
{
    // Held for the window's next showing while nobody can see it.
    if (!isVisible() || window()->isMinimized())
        return;
    const QStringList notices = m_model.state().takeAssistantSyncNotices();
    if (notices.isEmpty())
        return;
    VenkalToastPresenter::present(*this,
        VenkalToastModel::answer(VenkalToastModel::Kind::success, notices.join(u'\n'), m_model.language()));
}

void TarvoRootViewWidget::layoutShell()
{
    m_background->setGeometry(rect());
    const QRectF shell(0, shellTopInset, std::max(0.0, width() - shellTrailingInset),
        std::max(0.0, height() - shellTopInset - shellBottomInset));
    m_shell->setGeometry(shell.toRect());
    const qreal sidebarWidth = m_sidebarWidth.value();
    m_sidebar->setGeometry(QRectF(0, 0, sidebarWidth, shell.height()).toRect());
    const qreal dividerX = sidebarWidth;
    m_divider->setGeometry(QRectF(dividerX - TarvoSidebarRules::dividerHitOutset, 0, m_divider->width(), shell.height())
                               .toRect());
    const qreal columnX = dividerX + 1 + pageColumnLeadingPadding;
    const QRectF column(columnX, 0, std::max(0.0, shell.width() - columnX), shell.height());
    m_column->setGeometry(column.toRect());
    qreal y = pageColumnTopPadding;
    if (m_header->isVisibleTo(m_column)) {
        const int headerHeight = m_header->sizeHint().height();
        m_header->setGeometry(0, int(y), int(column.width()), headerHeight);
        y += headerHeight + pageColumnSpacing;
    }
    m_pageScroll->setGeometry(QRectF(0, y, column.width(), std::max(0.0, column.height() - y)).toRect());
    if (m_accountPanel)
        placeAccountPanel();
    if (m_overlay)
        m_overlay->setGeometry(rect());
    m_divider->raise();
}

void TarvoRootViewWidget::placeAccountPanel()
{
    // The backdrop dims the whole window; the card keeps to the page column.
    m_accountPanel->setGeometry(rect());
    m_accountPanel->setCardArea(QRect(m_column->mapTo(this, QPoint(0, 0)), m_column->size()));
}

QWidget* TarvoRootViewWidget::makeAccountPopover()
{
    return accountPopoverFrame(m_accountPopoverFactory ? m_accountPopoverFactory() : nullptr);
}

void TarvoRootViewWidget::syncAccountPanel()
{
    const bool wanted = m_model.isAccountPopoverPresented();
    if (wanted && !m_accountPanel) {
        m_accountPanel = new VenkalContainedAccountPanelWidget(SettingsAccountModel::accountLabel(m_model.language()),
            m_model.text(QStringLiteral("关闭"), QStringLiteral("Close")), [this] { m_model.closeAccountPanel(); },
            makeAccountPopover(), m_column);
        // Over the whole window rather than the column it is made for.
        m_accountPanel->setParent(this);
        placeAccountPanel();
        m_accountPanel->show();
        m_accountPanel->raise();
        if (m_overlay)
            m_overlay->raise();
    } else if (!wanted && m_accountPanel) {
        m_accountPanel->hide();
        m_accountPanel->deleteLater();
        m_accountPanel = nullptr;
    }
}

void TarvoRootViewWidget::syncRequiredUpdateOverlay()
{
    const auto& verdict = m_model.state().userData().requiredUpdateInfo();
    if (verdict) {
        const RequiredUpdateOverlayModel overlay { m_model.language(), *verdict, m_model.requiredUpdateOffersDownload(),
            m_model.requiredUpdateOffersClearPreview() };
        const bool isNew = !m_overlay;
        if (isNew) {
            m_overlay = new RequiredUpdateOverlayWidget(
                overlay, [this] { m_model.openRequiredUpdateDownload(); }, [this] { m_model.quitForRequiredUpdate(); },
                this, [this] { m_model.clearRequiredUpdatePreview(); });
            m_overlay->setGeometry(rect());
            m_overlay->show();
            // The keyboard starts on the overlay, since nothing under it can take it.
            m_overlay->setFocus(Qt::OtherFocusReason);
        } else if (!(m_overlay->model() == overlay)) {
            m_overlay->setModel(overlay);
        }
        m_overlay->raise();
        // Nothing under the overlay can be reached, by pointer or keyboard.
        m_shell->setEnabled(false);
        if (isNew || isVisible())
            m_model.requiredUpdateOverlayShown();
    } else if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
        m_shell->setEnabled(true);
    }
}

void TarvoRootViewWidget::syncSignInDialog()
{
    const bool wanted = m_model.isFirebaseSignInChoicePresented();
    if (wanted && !m_signInDialog) {
        // In the window's own look, over the whole window: a separate message box came with the
        // desktop's light style and a title bar too narrow for its title.
        QList<VenkalChoiceDialogWidget::Choice> choices;
        for (const TarvoRootViewModel::SignInChoice choice : m_model.signInChoices()) {
            VenkalChoiceDialogWidget::Choice entry;
            entry.title = m_model.signInChoiceTitle(choice);
            switch (choice) {
            case TarvoRootViewModel::SignInChoice::google:
                entry.role = VenkalChoiceDialogWidget::Role::primary;
                entry.name = QStringLiteral("sign-in-google");
                break;
            case TarvoRootViewModel::SignInChoice::apple:
                entry.role = VenkalChoiceDialogWidget::Role::secondary;
                entry.name = QStringLiteral("sign-in-apple");
                break;
            case TarvoRootViewModel::SignInChoice::cancel:
                entry.role = VenkalChoiceDialogWidget::Role::cancel;
                entry.name = QStringLiteral("sign-in-cancel");
                break;
            }
            entry.action = [this, choice] { m_model.chooseSignIn(choice); };
            choices.append(entry);
        }
        m_signInDialog = new VenkalChoiceDialogWidget(
            m_model.signInChoiceTitle(), m_model.signInChoiceMessage(), choices, this);
        m_signInDialog->setObjectName(QStringLiteral("sign-in-choice-dialog"));
        m_signInDialog->present();
        if (m_overlay)
            m_overlay->raise();
    } else if (!wanted && m_signInDialog) {
        VenkalChoiceDialogWidget* dialog = m_signInDialog;
        m_signInDialog = nullptr;
        dialog->hide();
        dialog->deleteLater();
    }
}

void TarvoRootViewWidget::syncSheets()
{
    // The sheets live in windows of their own over this one, so they are looked up in the model.
    QObject* shown = m_model.starterPackRegenerationSheet();
    if (m_model.isStarterPackRegenerationPresented()) {
        if (!shown && m_sheetFactories.starterPackRegeneration && window())
            m_model.setStarterPackRegenerationSheet(m_sheetFactories.starterPackRegeneration(m_model, window()));
    } else if (shown) {
        m_model.setStarterPackRegenerationSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(shown))
            sheet->close();
    }

    // A new presentation (the About page's re-launch) replaces the onboarding shown.
    const QString presentation = m_model.onboardingPresentationID().toString();
    QObject* onboarding = m_model.onboardingSheet();
    if (onboarding && (!m_model.isOnboardingPresented() || onboarding->property("presentationID").toString() != presentation)) {
        m_model.setOnboardingSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(onboarding))
            sheet->close();
        onboarding = nullptr;
    }
    const TarvoSheetFactories::Maker& onboardingMaker = m_model.onboardingSheetKind() == TarvoRootViewModel::OnboardingSheetKind::setupSheet
        ? m_sheetFactories.setupSheet
        : m_sheetFactories.onboarding;
    if (m_model.isOnboardingPresented() && !onboarding && onboardingMaker && window() && !m_makingOnboarding
        && window()->isVisible() && !isOnScreen(*window())) {
        // The sheet opens over the window once the window is on the screen, not before: made
        // then, after the window's first frame, its making does not hold up the window's map.
        if (!m_onboardingAwaitsWindow) {
            m_onboardingAwaitsWindow = true;
            onceOnScreen(*window(), *this, [this] {
                m_onboardingAwaitsWindow = false;
                syncSheets();
            });
        }
    } else if (m_model.isOnboardingPresented() && !onboarding && onboardingMaker && window() && !m_makingOnboarding) {
        // One sheet for the presentation, not a second one made from inside the first's appearance.
        const QScopedValueRollback making(m_makingOnboarding, true);
        if (QWidget* sheet = onboardingMaker(m_model, window())) {
            sheet->setProperty("presentationID", presentation);
            m_model.setOnboardingSheet(sheet);
        }
    }

    // The manager is made afresh whenever its entry point changes.
    const int entryPoint = static_cast<int>(m_model.dictionaryManagerEntryPoint());
    QObject* manager = m_model.dictionaryManagerSheet();
    if (manager && (!m_model.isDictionaryManagerPresented() || manager->property("entryPoint").toInt() != entryPoint)) {
        m_model.setDictionaryManagerSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(manager))
            sheet->close();
        manager = nullptr;
    }
    if (m_model.isDictionaryManagerPresented() && !manager && m_sheetFactories.dictionaryManager && window()) {
        if (QWidget* sheet = m_sheetFactories.dictionaryManager(m_model, window())) {
            sheet->setProperty("entryPoint", entryPoint);
            m_model.setDictionaryManagerSheet(sheet);
        }
    }

    // The full history is made afresh for each tab the Home page asks for.
    QObject* history = m_model.homeActivityDetailSheet();
    const std::optional<HomeHistoryCategory> tab = m_model.homeActivityDetailTab();
    if (history && (!tab || history->property("historyTab").toInt() != int(*tab))) {
        m_model.setHomeActivityDetailSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(history))
            sheet->close();
        history = nullptr;
    }
    if (tab && !history && m_sheetFactories.homeActivityDetail && window()) {
        if (QWidget* sheet = m_sheetFactories.homeActivityDetail(m_model, window())) {
            sheet->setProperty("historyTab", int(*tab));
            m_model.setHomeActivityDetailSheet(sheet);
        }
    }

    // The snippet manager is made afresh for each composer flag and entry source it is asked with.
    const QString snippetRequest = QString::number(m_model.startsCommonTextComposer()) + m_model.commonTextEntrySource();
    QObject* snippets = m_model.commonTextManagerSheet();
    if (snippets && (!m_model.isCommonTextManagerPresented() || snippets->property("snippetRequest").toString() != snippetRequest)) {
        m_model.setCommonTextManagerSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(snippets))
            sheet->close();
        snippets = nullptr;
    }
    if (m_model.isCommonTextManagerPresented() && !snippets && m_sheetFactories.commonTextManager && window()) {
        if (QWidget* sheet = m_sheetFactories.commonTextManager(m_model, window())) {
            sheet->setProperty("snippetRequest", snippetRequest);
            m_model.setCommonTextManagerSheet(sheet);
        }
    }

    // The assistant editor is made afresh for each assistant it is asked to edit.
    QObject* agentEditor = m_model.agentEditorSheet();
    const std::optional<ExpressionAgent>& editing = m_model.editingAgent();
    if (agentEditor && (!editing || agentEditor->property("agentID").toUuid() != editing->id)) {
        m_model.setAgentEditorSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(agentEditor))
            sheet->close();
        agentEditor = nullptr;
    }
    if (editing && !agentEditor && m_sheetFactories.agentEditor && window()) {
        if (QWidget* sheet = m_sheetFactories.agentEditor(m_model, window())) {
            sheet->setProperty("agentID", editing->id);
            m_model.setAgentEditorSheet(sheet);
        }
    }

    QObject* connections = m_model.studioAppConnectionsSheet();
    if (m_model.isStudioAppConnectionsPresented()) {
        if (!connections && m_sheetFactories.studioAppConnections && window())
            m_model.setStudioAppConnectionsSheet(m_sheetFactories.studioAppConnections(m_model, window()));
    } else if (connections) {
        m_model.setStudioAppConnectionsSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(connections))
            sheet->close();
    }

    QObject* installer = m_model.installDMGPreviewSheet();
    if (m_model.isInstallDMGPreviewPresented()) {
        if (!installer && m_sheetFactories.installPreview && window())
            m_model.setInstallDMGPreviewSheet(m_sheetFactories.installPreview(m_model, window()));
    } else if (installer) {
        m_model.setInstallDMGPreviewSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(installer))
            sheet->close();
    }

    QObject* glossary = m_model.dictionaryBootstrapSheet();
    if (m_model.isDictionaryBootstrapPresented()) {
        if (!glossary && m_sheetFactories.dictionaryBootstrap && window())
            m_model.setDictionaryBootstrapSheet(m_sheetFactories.dictionaryBootstrap(m_model, window()));
    } else if (glossary) {
        m_model.setDictionaryBootstrapSheet(nullptr);
        if (auto* sheet = qobject_cast<QWidget*>(glossary))
            sheet->close();
    }
}

void TarvoRootViewWidget::syncResetDialog()
{
    const bool wanted = m_model.isOnboardingResetConfirmationPresented();
    if (wanted && !m_resetDialog) {
        m_resetDialog = makeRootDialog(this, QStringLiteral("onboarding-reset-dialog"));
        const QString title = m_model.text(QStringLiteral("重置引导进度？"), QStringLiteral("Reset onboarding progress?"));
        m_resetDialog->setWindowTitle(title);
        m_resetDialog->setText(title);
        m_resetDialog->setInformativeText(m_model.text(
            QStringLiteral("这会清除引导记录，并从第一屏重新开始。已连接的 app 和已授予的权限不受影响。"),
            QStringLiteral("This clears what onboarding recorded and starts again from the first screen. Connected apps "
                           "and granted permissions are untouched.")));
        QPushButton* reset = m_resetDialog->addButton(
            m_model.text(QStringLiteral("重置并重新开始"), QStringLiteral("Reset and start over")), QMessageBox::DestructiveRole);
        reset->setObjectName(QStringLiteral("onboarding-reset-confirm"));
        QPushButton* cancel
            = m_resetDialog->addButton(m_model.text(QStringLiteral("取消"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("onboarding-reset-cancel"));
        m_resetDialog->setEscapeButton(cancel);
        connect(reset, &QPushButton::clicked, this, [this] { m_model.confirmOnboardingReset(); });
        connect(m_resetDialog, &QDialog::finished, this, [this] {
            m_model.setOnboardingResetConfirmationPresented(false);
        });
        m_resetDialog->open();
    } else if (!wanted && m_resetDialog) {
        QMessageBox* dialog = m_resetDialog;
        m_resetDialog = nullptr;
        dialog->close();
    }
}

}  // namespace venkal

#include "moc_tarvo_root_view_widget.cpp"
