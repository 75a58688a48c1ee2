// A typing longer than a moment (a long snippet or dictation typed into a terminal, at a few
// thousand characters a second) shows how far it got in the status HUD, and Escape stops it:
// what was typed stays, and the writer tells the person the rest is there to copy.
#include "app/hub/app_state.h"

#include "app/hub/hub_services.h"
#include "app/localization/interface_locale.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shortcuts/hotkey_center.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/writer/typing_runs.h"

#include <QLocale>
#include <QTimer>

namespace venkal {

namespace {

// What "longer than a moment" is: a typing still running after it shows its progress.
constexpr auto kTypingProgressAfter = std::chrono::milliseconds(500);
constexpr int kTypingProgressRefreshMilliseconds = 100;
// Escape, in the stored key codes.
constexpr quint32 kTypingEscapeKeyCode = 53;
const QString kTypingProgressLifecycle = QStringLiteral("typing-progress");

} // namespace

void AppState::watchTypingProgress()
{
    m_typingProgressTimer = new QTimer(this);
    m_typingProgressTimer->setInterval(kTypingProgressRefreshMilliseconds);
    connect(m_typingProgressTimer, &QTimer::timeout, this, &AppState::showTypingProgress);
    TypingRuns& runs = TypingRuns::instance();
    connect(&runs, &TypingRuns::runStarted, this, [this] { m_typingProgressTimer->start(); });
    connect(&runs, &TypingRuns::runEnded, this, &AppState::endTypingProgress);
}

void AppState::showTypingProgress()
{
    const std::shared_ptr<TypingRun> run = TypingRuns::instance().current();
    if (!run) {
        endTypingProgress();
        return;
    }
    if (std::chrono::steady_clock::now() - run->startedAt() < kTypingProgressAfter)
        return;
    if (!m_typingEscapeHotkey) {
        if (HotkeyCenter* hotkeys = m_services.hotkeys.get()) {
            // Told before the grab is made: from the grab's first moment, a piece typed while
            // Escape is down (its keys would go to the grab, not to the field) is not posted.
            run->setStopKey(kTypingEscapeKeyCode);
            m_typingEscapeHotkey = hotkeys->registerTransientHotkey(kTypingEscapeKeyCode, 0, [] {
                QMetaObject::invokeMethod(&TypingRuns::instance(), [] { TypingRuns::instance().stopCurrent(); }, Qt::QueuedConnection);
            });
            if (!m_typingEscapeHotkey)
                run->setStopKey(std::nullopt);
        }
    }
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;
    const VenkalCopy copy(language);
    const QLocale locale = interface_language::displayLocale(language);
    const qsizetype total = std::max<qsizetype>(1, run->totalUnits());
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::polishing;
    presentation.title = run->stopRequested()
        ? copy.text(QStringLiteral("正在停止输入…"), QStringLiteral("Stopping the typing…"))
        : copy.text(QStringLiteral("正在输入 %1 / %2 · 按 Esc 停止"), QStringLiteral("Typing %1 of %2 · Esc stops"))
              .arg(locale.toString(qlonglong(run->typedUnits())), locale.toString(qlonglong(run->totalUnits())));
    presentation.progressOverride = double(run->typedUnits()) / double(total);
    presentation.lifecycleID = kTypingProgressLifecycle;
    presentation.entrance = m_typingProgressShown ? StatusHUDController::Entrance::immediate : StatusHUDController::Entrance::animated;
    statusHUD().show(std::move(presentation));
    m_typingProgressShown = true;
}

void AppState::endTypingProgress()
{
    m_typingProgressTimer->stop();
    if (m_typingEscapeHotkey) {
        if (HotkeyCenter* hotkeys = m_services.hotkeys.get())
            hotkeys->removeTransientHotkey(*m_typingEscapeHotkey);
        m_typingEscapeHotkey.reset();
    }
    // Only the HUD this showed goes; whatever the writer's receipt shows next takes its place.
    if (m_typingProgressShown)
        statusHUD().hide(StatusHUDController::DismissReason::manual);
    m_typingProgressShown = false;
}

} // namespace venkal
