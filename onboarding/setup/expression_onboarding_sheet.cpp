#include "onboarding/setup/expression_onboarding_sheet.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/onboarding_session_preparation.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/chrome/onboarding_sheet_placement.h"
#include "onboarding/flow/venkal_onboarding_hub_host.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_model.h"
#include "onboarding/setup/expression_onboarding_sheet_hub_host.h"
#include "onboarding/setup/expression_onboarding_sheet_widget.h"
#include "platform/linux/x11/keyboard/ansi_key_table.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace venkal {

namespace {

using SheetLayout = ExpressionOnboardingSheetLayout;

ExpressionOnboardingSheetModel::EntryMode sheetEntryMode(const TarvoRootViewModel& root)
{
    return root.onboardingEntryMode() == TarvoRootViewModel::OnboardingEntryMode::preview
        ? ExpressionOnboardingSheetModel::EntryMode::preview
        : ExpressionOnboardingSheetModel::EntryMode::initialSetup;
}

} // namespace

QWidget* ExpressionOnboardingSheet::present(TarvoRootViewModel& root, QWidget* window)
{
    auto* sheet = new ExpressionOnboardingSheet(root, sheetEntryMode(root), window);
    OnboardingSheetPlacement::open(*sheet);
    return sheet;
}

ExpressionOnboardingSheet::ExpressionOnboardingSheet(TarvoRootViewModel& root, ExpressionOnboardingSheetModel::EntryMode mode, QWidget* window)
    : QDialog(window)
    , m_root(&root)
    , m_host(&ExpressionOnboardingSheetHubHost::of(root))
    , m_preparation(std::make_unique<OnboardingSessionPreparation>())
{
    setObjectName(QStringLiteral("expression-onboarding-sheet"));
    setWindowRole(QString::fromLatin1(windowRole));
    setWindowTitle(QStringLiteral("Venkal"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // A monotonic clock of this presentation, in seconds.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_model = std::make_unique<ExpressionOnboardingSheetModel>(
        *m_host, mode, *m_preparation, [clock] { return double(clock->nsecsElapsed()) / 1e9; });
    const QPointer<ExpressionOnboardingSheet> self(this);
    m_host->setDismissSheet([self] {
        if (self)
            self->dismissed();
    });

    // Over the main window and whole on the screen, frame included: the steps scroll in
    // whatever height is left.
    setMinimumSize(SheetLayout::minimumWidth, SheetLayout::minimumHeight);
    OnboardingSheetPlacement::follow(*this, QSize(SheetLayout::idealWidth, SheetLayout::idealHeight));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    ExpressionOnboardingSheetHubHost* host = m_host;
    m_card = new ExpressionOnboardingSheetWidget(*m_model, [host] { return host->interfaceLanguage(); }, this);
    stack->addWidget(m_card);

    connect(m_host, &ExpressionOnboardingSheetHubHost::permissionsChanged, m_model.get(),
        [this] { m_model->livePermissionsRead(); });
    connect(m_host, &ExpressionOnboardingSheetHubHost::accountChanged, m_model.get(), [this] { m_model->signInStateChanged(); });
    connect(m_host, &ExpressionOnboardingSheetHubHost::settingsChanged, m_card, &ExpressionOnboardingSheetWidget::rebuild);
    // The real dictation the live practice follows, by token: two equal presses are two events.
    AppState& state = root.state();
    connect(m_host, &ExpressionOnboardingSheetHubHost::hotkeyInvocationChanged, m_model.get(),
        [this, &state] { m_model->handleHotkeyInvocationChanged(state.userData().lastHotkeyInvocation()); });
    connect(m_host, &ExpressionOnboardingSheetHubHost::voiceCaptureFeedbackChanged, m_model.get(),
        [this, &state] { m_model->handleVoiceCaptureFeedbackChanged(state.userData().lastVoiceCaptureFeedback()); });
    connect(m_host, &ExpressionOnboardingSheetHubHost::recordingChanged, m_model.get(),
        [this, &state] { m_model->handleRecordingStateChanged(state.isRecording()); });
    connect(m_host, &ExpressionOnboardingSheetHubHost::liveDemoAccessChanged, m_model.get(), [this] { m_model->signInStateChanged(); });
    // The key monitor: the key events of the sheet's own windows.
    qApp->installEventFilter(this);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, m_card, &ExpressionOnboardingSheetWidget::rebuild);
}

ExpressionOnboardingSheet::~ExpressionOnboardingSheet()
{
    m_model->disappear();
    if (m_host)
        m_host->setDismissSheet({});
    if (!m_dismissed && m_root)
        m_root->setOnboardingPresented(false);
}

void ExpressionOnboardingSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_model->handleOnAppear();
    // The window would hand the focus to the first control of its chain without the keyboard's
    // ring: the page's first control takes it instead (unless the page chose one, a field to
    // type into), with its ring, so the keyboard is seen to work at once.
    QWidget* chosen = focusWidget();
    if (!chosen || !m_card->page() || !m_card->page()->isAncestorOf(chosen)) {
        if (QWidget* first = m_card->firstPageControl())
            KeyboardFocus::giveFocus(*first, true);
    }
}

void ExpressionOnboardingSheet::dismissed()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    if (m_root)
        m_root->setOnboardingPresented(false);
    // Queued: the button whose handler ended the sheet returns first.
    QMetaObject::invokeMethod(this, [this] { QDialog::reject(); }, Qt::QueuedConnection);
}

void ExpressionOnboardingSheet::closeByUser()
{
    // A completion under way closes the window from the root view (the workspace now says the
    // onboarding is done) before the sheet itself asks to go: no dismissal then.
    if (!m_dismissed && !m_model->isFinishing())
        m_model->closeOnboarding();
    m_dismissed = true;
}

void ExpressionOnboardingSheet::reject()
{
    // Escape closes the onboarding as the red light does, but for one meant for a panel of ours
    // a shortcut opened (it takes no keyboard of its own while this window holds it).
    if (m_dismissed)
        QDialog::reject();
    else if (!m_root || !m_root->state().takeEscape(AppState::EscapeRoad::windowThatClosesOnEscape))
        closeByUser();
}

void ExpressionOnboardingSheet::closeEvent(QCloseEvent* event)
{
    // The title bar's close button, the root view, or the application quitting: recorded as the
    // red light's.
    closeByUser();
    QDialog::closeEvent(event);
}

bool ExpressionOnboardingSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_model->hasPracticeKeyMonitor())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Once per key: its first receiver (the focused widget, else the window), not each widget
    // it is handed on to.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (!widget || widget != receiver || widget->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return false;
    ExpressionOnboardingSheetModel::PracticeKeyEvent read;
    switch (key->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
        // A modifier's own press changes the modifiers; it is no key-down.
        read.isModifierChange = true;
        break;
    default:
        read.keyCode = ansi_key_table::keyCodeForKeysym(key->nativeVirtualKey());
        break;
    }
    read.modifiers = Hotkey::carbonModifiers(key->modifiers());
    m_model->handlePracticeKeyEvent(read);
    return false;
}

void ExpressionOnboardingSheet::keyPressEvent(QKeyEvent* event)
{
    // Return presses the page's primary button; a text field keeps its own Return, and a focused
    // button is pressed itself ("Set it later" skips, it never connects).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !qobject_cast<QLineEdit*>(focusWidget())) {
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        QAbstractButton* pressed = focused && m_card->isAncestorOf(focused) ? focused : m_card->primaryButton();
        if (pressed && pressed->isEnabled())
            pressed->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace venkal

#include "moc_expression_onboarding_sheet.cpp"
