// The hub's snippet actions: the palette opened by the common-text shortcut, bound to the field
// it was opened from, and the add, update, delete and copy of the manager sheet and the Home
// page.

#include "app/hub/app_state.h"

#include "app/analytics/analytics_values.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/home/common_text_palette_presentation.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/hub/hub_services.h"
#include "insertion/focus/common_text_reader.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/voice_delivery_feedback.h"
#include "insertion/writer/common_text_insertion.h"
#include "platform/input/pasteboard.h"
#include "platform/session/desktop_session.h"
#include "platform/session/screen_environment.h"
#include "platform/system/time/monotonic_clock.h"
#include "platform/system/process/info_dictionary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <mutex>

Q_LOGGING_CATEGORY(lcCommonTexts, "venkal.common-texts")

namespace venkal {

namespace {

const QString paletteSurface = QStringLiteral("common_text_palette");

std::optional<qsizetype> snippetIndex(const QList<CommonTextSnippet>& snippets, const QUuid& id)
{
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        if (snippets.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

// Another application than this one: a snippet can be written into its field.
// An application that names itself and is not this one: only such a source is written into.
bool isOtherApplication(const RunningApplication& application)
{
    if (application.processIdentifier == QCoreApplication::applicationPid())
        return false;
    if (!application.bundleIdentifier || application.bundleIdentifier->isEmpty())
        return false;
    const std::optional<QString> own = InfoDictionary::main().bundleIdentifier();
    return !own || *application.bundleIdentifier != *own;
}

} // namespace

CommonTextPaletteController& AppState::commonTextPalette() const
{
    if (!m_commonTextPalette)
        m_commonTextPalette = std::make_unique<CommonTextPaletteController>();
    return *m_commonTextPalette;
}

bool AppState::isCommonTextPaletteOpen() const
{
    return m_commonTextPalette && m_commonTextPalette->isVisible();
}

void AppState::toggleCommonTextPalette(const QString& entrySource)
{
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;
    if (isRecording()) {
        const QString refusal = VenkalCopy(language).text(QStringLiteral("请先结束当前录音，再打开常用文本。"),
            QStringLiteral("Finish the current recording before opening snippets."));
        m_runtimeStatus->setStatusMessage(refusal);
        // Said where the person pressed it, not only in the tray menu's header: on the recording's
        // own panel, which stays; a panel of its own when none is shown. An open palette stays
        // as it is: the press changes nothing there.
        if (!isCommonTextPaletteOpen() && !statusHUD().showToast(refusal, 2.6)) {
            StatusHUDController::Presentation presentation;
            presentation.kind = StatusHUDController::Kind::error;
            presentation.title = common_text_palette::title(language);
            presentation.detail = refusal;
            presentation.showsDetail = true;
            statusHUD().show(std::move(presentation), 2.6, true);
        }
        return;
    }
    if (isCommonTextPaletteOpen()) {
        dismissCommonTextPalette();
        return;
    }
    if (m_userData->workspace().commonTexts.isEmpty()) {
        const QString hint = common_text_palette::noSnippetHint(language);
        m_runtimeStatus->setStatusMessage(hint);
        // The shortcut was pressed in another application, where no window of ours is: the
        // answer goes beside the field as a panel, not only into the tray menu's header, which
        // a desktop without a tray never shows.
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = common_text_palette::emptyTitle(language);
        presentation.detail = hint;
        presentation.showsDetail = true;
        statusHUD().show(std::move(presentation), 5);
        return;
    }
    if (const std::optional<HubTaskHandle>& running = m_panels->commonTextCaptureTask())
        running->cancel();
    const QUuid captureID = QUuid::createUuid();
    m_panels->setCommonTextCaptureID(captureID);
    commonTextPalette().setPlacementContext(
        VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system()));
    // This desktop tells the frontmost application only asynchronously: the capture learns it
    // together with the field, for this opening alone.
    m_panels->setCommonTextSourceApp(std::nullopt);
    m_panels->setCommonTextSourceBinding(std::nullopt);
    presentCommonTextPalette(entrySource);
    const HubTaskHandle handle = HubTaskHandle::start();
    m_panels->setCommonTextCaptureTask(handle);
    captureCommonTextSource(QPointer<AppState>(this), captureID, handle);
}

QCoro::Task<void> AppState::captureCommonTextSource(QPointer<AppState> self, QUuid captureID, HubTaskHandle handle)
{
    // Whether what the capture learnt still belongs to the palette as it is now open.
    const auto stillCurrent = [&] {
        return self && !handle.isCancelled() && self->m_panels->commonTextCaptureID() == captureID
            && self->isCommonTextPaletteOpen();
    };
    DesktopSession* session = self->desktopSession();
    if (session) {
        auto lookup = session->frontmostApplication();
        const std::optional<RunningApplication> frontmost = co_await lookup;
        if (!stillCurrent())
            co_return;
        self->m_panels->setCommonTextSourceApp(frontmost);
    }
    std::optional<CommonTextSourceBinding> binding;
    if (CommonTextReader* reader = self->commonTextReader()) {
        auto admitting = reader->captureCommonTextReadAdmission();
        const std::optional<CommonTextReadAdmission> admission = co_await admitting;
        if (!stillCurrent())
            co_return;
        auto reading = self->commonTextReader()->readCommonTextObservation(admission, handle.token());
        const std::optional<CommonTextObservation> observation = co_await reading;
        if (observation)
            binding = observation->binding;
    }
    if (!stillCurrent())
        co_return;
    self->m_panels->setCommonTextSourceBinding(binding);
    self->m_panels->setCommonTextCaptureTask(std::nullopt);
}

void AppState::presentCommonTextPalette(const QString& entrySource)
{
    m_analytics->logEvent(
        QStringLiteral("common_text_palette_opened"), { { QStringLiteral("entry_source"), AnalyticsValue(entrySource) } });
    m_analyticsTrackers->trackModalOpened(paletteSurface, entrySource);
    m_analytics->logScreenView(paletteSurface, paletteSurface, entrySource);

    CommonTextPaletteController::Presentation presentation = common_text_palette::presentation(
        m_userData->workspace().orderedCommonTexts(), m_settingsModel->value().interfaceLanguage);
    const QPointer<AppState> weakSelf(this);
    presentation.onSelect = [weakSelf](const CommonTextPaletteController::Entry& entry) {
        if (weakSelf)
            weakSelf->handleCommonTextSelection(entry);
    };
    presentation.onCopy = [weakSelf](const CommonTextPaletteController::Entry& entry) {
        if (weakSelf)
            weakSelf->handleCommonTextCopy(entry);
    };
    presentation.onClose = [weakSelf] {
        if (weakSelf)
            weakSelf->dismissCommonTextPalette();
    };
    commonTextPalette().show(std::move(presentation));
}

void AppState::dismissCommonTextPalette()
{
    if (const std::optional<HubTaskHandle>& running = m_panels->commonTextCaptureTask())
        running->cancel();
    m_panels->setCommonTextCaptureTask(std::nullopt);
    m_panels->setCommonTextCaptureID(std::nullopt);
    if (isCommonTextPaletteOpen())
        m_analyticsTrackers->trackModalClosed(paletteSurface, QStringLiteral("dismiss"));
    if (m_commonTextPalette)
        m_commonTextPalette->hide();
    m_panels->setCommonTextSourceApp(std::nullopt);
    m_panels->setCommonTextSourceBinding(std::nullopt);
}

qint64 AppState::nextCommonTextSortOrder(const QList<CommonTextSnippet>& snippets)
{
    if (snippets.isEmpty())
        return 0;
    return std::max_element(snippets.cbegin(), snippets.cend(), [](const auto& a, const auto& b) {
        return a.sortOrder < b.sortOrder;
    })->sortOrder + 1;
}

bool AppState::addCommonTextSnippet(const QString& title, const QString& body, const QString& surface)
{
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    ExpressionWorkspace workspace = m_userData->workspace();
    CommonTextSnippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.title = title.trimmed();
    snippet.body = body.trimmed();
    snippet.createdAt = m_environment.now();
    snippet.updatedAt = snippet.createdAt;
    snippet.sortOrder = nextCommonTextSortOrder(workspace.commonTexts);
    if (!snippet.isValid()) {
        m_runtimeStatus->setStatusMessage(
            copy.text(QStringLiteral("请填写标题和正文。"), QStringLiteral("Please fill in both title and body.")));
        return false;
    }
    workspace.commonTexts.append(snippet);
    m_userData->setWorkspace(workspace);
    m_analyticsTrackers->trackCommonTextSaved(QStringLiteral("create"), surface);
    m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("常用文本已新增。"), QStringLiteral("Snippet added.")));
    return true;
}

bool AppState::updateCommonTextSnippet(const QUuid& id, const QString& title, const QString& body, const QString& surface)
{
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    ExpressionWorkspace workspace = m_userData->workspace();
    const std::optional<qsizetype> index = snippetIndex(workspace.commonTexts, id);
    if (!index) {
        m_runtimeStatus->setStatusMessage(
            copy.text(QStringLiteral("没有找到这条常用文本。"), QStringLiteral("Couldn't find that snippet.")));
        return false;
    }
    CommonTextSnippet replacement = workspace.commonTexts.at(*index);
    replacement.title = title.trimmed();
    replacement.body = body.trimmed();
    replacement.updatedAt = m_environment.now();
    if (!replacement.isValid()) {
        m_runtimeStatus->setStatusMessage(
            copy.text(QStringLiteral("请填写标题和正文。"), QStringLiteral("Please fill in both title and body.")));
        return false;
    }
    workspace.commonTexts[*index] = replacement;
    m_userData->setWorkspace(workspace);
    m_analyticsTrackers->trackCommonTextSaved(QStringLiteral("update"), surface);
    m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("常用文本已更新。"), QStringLiteral("Snippet updated.")));
    return true;
}

void AppState::deleteCommonTextSnippet(const QUuid& id, const QString& surface)
{
    ExpressionWorkspace workspace = m_userData->workspace();
    if (!snippetIndex(workspace.commonTexts, id))
        return;
    workspace.commonTexts.removeIf([&](const CommonTextSnippet& snippet) { return snippet.id == id; });
    m_userData->setWorkspace(workspace);
    m_analytics->logEvent(QStringLiteral("common_text_deleted"), { { QStringLiteral("surface"), AnalyticsValue(surface) } });
    m_runtimeStatus->setStatusMessage(VenkalCopy(m_settingsModel->value().interfaceLanguage)
                                          .text(QStringLiteral("常用文本已删除。"), QStringLiteral("Snippet deleted.")));
    // An open palette must not offer the deleted entry.
    if (isCommonTextPaletteOpen()) {
        if (m_userData->workspace().commonTexts.isEmpty())
            dismissCommonTextPalette();
        else
            presentCommonTextPalette(QStringLiteral("refresh"));
    }
}

bool AppState::restoreCommonTextSnippet(const CommonTextSnippet& snippet, qsizetype position, const QString& surface)
{
    ExpressionWorkspace workspace = m_userData->workspace();
    if (snippetIndex(workspace.commonTexts, snippet.id) || !snippet.isValid())
        return false;
    // The listed order is the sort order: the snippet goes back to its place in it, and the
    // places are numbered again as the workspace numbers them.
    QList<CommonTextSnippet> listed = workspace.orderedCommonTexts();
    listed.insert(std::clamp<qsizetype>(position, 0, listed.size()), snippet);
    for (qsizetype index = 0; index < listed.size(); ++index)
        listed[index].sortOrder = index;
    workspace.commonTexts = listed;
    m_userData->setWorkspace(workspace);
    Q_UNUSED(surface);
    m_runtimeStatus->setStatusMessage(VenkalCopy(m_settingsModel->value().interfaceLanguage)
                                          .text(QStringLiteral("常用文本已恢复。"), QStringLiteral("Snippet restored.")));
    // An open palette offers the snippet again.
    if (isCommonTextPaletteOpen())
        presentCommonTextPalette(QStringLiteral("refresh"));
    return true;
}

void AppState::copyCommonTextSnippet(const QUuid& id, const QString& surface)
{
    const ExpressionWorkspace& workspace = m_userData->workspace();
    const std::optional<qsizetype> index = snippetIndex(workspace.commonTexts, id);
    if (!index)
        return;
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    if (copyTextToPasteboard(workspace.commonTexts.at(*index).body)) {
        m_analytics->logEvent(QStringLiteral("common_text_copied"), { { QStringLiteral("surface"), AnalyticsValue(surface) } });
        m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("常用文本已复制。"), QStringLiteral("Snippet copied.")));
    } else {
        m_runtimeStatus->setStatusMessage(common_text_palette::copyFailed(copy.language()));
    }
}

bool AppState::copyTextToPasteboard(const QString& text)
{
    const QString trimmed = text.trimmed();
    SystemPasteboard* pasteboard = m_environment.pasteboard.get();
    if (trimmed.isEmpty() || !pasteboard)
        return false;
    pasteboard->clear();
    return pasteboard->writeItem({ { QStringLiteral("text/plain"), trimmed.toUtf8() } }).has_value();
}

void AppState::handleCommonTextSelection(const CommonTextPaletteController::Entry& entry)
{
    if (m_services.learning)
        m_services.learning->stopLearningCardSpeech();
    if (m_panels->smartReplyIntentLifecycle().session)
        m_panels->cancelSmartReplyIntent();
    const std::optional<RunningApplication> source = m_panels->commonTextSourceApp();
    const std::optional<CommonTextSourceBinding> binding = m_panels->commonTextSourceBinding();
    // Chosen before the field was read, the snippet has no field proven for it yet.
    const bool fieldRead = !m_panels->commonTextCaptureTask();
    m_panels->setCommonTextSourceApp(std::nullopt);
    m_panels->setCommonTextSourceBinding(std::nullopt);
    dismissCommonTextPalette();
    const QString text = entry.fullText.trimmed();
    if (text.isEmpty())
        return;
    // The palette never takes the focus on this desktop, so the source application is still
    // the active one: the text goes straight back into it. A terminal offers no field to bind
    // (its read ends without one); it is written as a dictation writes into it.
    if (source && isOtherApplication(*source) && fieldRead && textInjector()) {
        // The source gets the keyboard back as the user's own choice; the writer's checks
        // after the pause decide whether the text may go in.
        if (DesktopSession* session = desktopSession())
            QCoro::connect(session->activateApplication(*source), this, [](bool) { });
        insertCommonTextIntoSource(QPointer<AppState>(this), text, *source, binding);
        return;
    }
    copyCommonTextToPasteboard(text);
}

// Its own coordinator over the dictation's writer, with a lifecycle of its own: a snippet
// delivery stays wanted until a newer choice replaces it or it ends.
struct AppState::CommonTextWriteback {
    class Lifecycle final : public ExpressionWritebackLifecycleValidating {
    public:
        ExpressionWritebackLifecycleStatus lifecycleStatus(const WritebackEffectKey& key) const override
        {
            std::lock_guard lock(m_lock);
            return m_current == key ? ExpressionWritebackLifecycleStatus::active : ExpressionWritebackLifecycleStatus::superseded;
        }
        void setCurrent(std::optional<WritebackEffectKey> key)
        {
            std::lock_guard lock(m_lock);
            m_current = std::move(key);
        }
        void endIfCurrent(const WritebackEffectKey& key)
        {
            std::lock_guard lock(m_lock);
            if (m_current == key)
                m_current.reset();
        }

    private:
        mutable std::mutex m_lock;
        std::optional<WritebackEffectKey> m_current;
    };

    std::shared_ptr<Lifecycle> lifecycle = std::make_shared<Lifecycle>();
    std::shared_ptr<ExpressionWritebackCoordinating> coordinator;
};

QCoro::Task<void> AppState::insertCommonTextIntoSource(
    QPointer<AppState> self, QString text, RunningApplication source, std::optional<CommonTextSourceBinding> binding)
{
    const std::shared_ptr<CommonTextReader> reader = self ? self->m_environment.commonTextReader : nullptr;
    DesktopSession* session = self ? self->desktopSession() : nullptr;
    if (!reader || !session) {
        if (self)
            self->copyCommonTextToPasteboard(text);
        co_return;
    }
    // The palette's panel was hidden with the choice and never held the keyboard; what the
    // write waits for is the keyboard back at the source (the activation asked for as the
    // palette closed): the frontmost application is asked again until it is the source, for
    // at most a moment, however long the desktop takes on a busy machine. A fixed pause was
    // too short there and needlessly long everywhere else.
    constexpr auto focusBackLimit = std::chrono::milliseconds(600);
    constexpr auto focusBackRetry = std::chrono::milliseconds(10);
    const QDeadlineTimer focusBackDeadline(focusBackLimit);
    bool sourceFrontmost = false;
    while (true) {
        auto looking = session->frontmostApplication();
        const std::optional<RunningApplication> frontmost = co_await std::move(looking);
        if (!self)
            co_return;
        sourceFrontmost = frontmost && frontmost->processIdentifier == source.processIdentifier;
        if (sourceFrontmost || focusBackDeadline.hasExpired())
            break;
        auto retry = QCoro::sleepFor(focusBackRetry);
        co_await retry;
        if (!self)
            co_return;
        session = self->desktopSession();
        if (!session)
            break;
    }
    // Without a field to check, the application the palette was opened over must still be
    // the one the keys go to; with one, the writer's own checks decide.
    if (!binding && !sourceFrontmost) {
        self->copyCommonTextToPasteboard(text);
        co_return;
    }
    CommonTextInserter inserter(reader);
    auto inserting = inserter.insertCommonText(
        text, binding, [self](QString snippet) { return deliverCommonText(self, std::move(snippet)); });
    const CommonTextInsertionAttempt attempt = co_await std::move(inserting);
    if (!self)
        co_return;
    switch (attempt.kind) {
    case CommonTextInsertionAttempt::Kind::inserted:
        self->m_analyticsTrackers->trackCommonTextInserted(QStringLiteral("auto_insert"), paletteSurface);
        self->m_runtimeStatus->setStatusMessage(VenkalCopy(self->m_settingsModel->value().interfaceLanguage)
                                                    .text(QStringLiteral("常用文本已插入。"), QStringLiteral("Snippet inserted.")));
        break;
    // The text may be in the field, whole or in part: never copied over the user's clipboard
    // unasked.
    case CommonTextInsertionAttempt::Kind::unconfirmed:
        self->offerCommonTextInPanel(text, VoiceDeliveryFeedback::unconfirmed(self->m_settingsModel->value().interfaceLanguage));
        break;
    // Only the start is in the field: how much, and what did not go in to copy (a typing stopped
    // on the way offers the rest, which pasted does not repeat the start; a field that kept only
    // the start of the whole offers the whole).
    case CommonTextInsertionAttempt::Kind::partial:
        qCInfo(lcCommonTexts).noquote() << "snippet partial:"
                                        << attempt.partial->causeName()
                                        << attempt.partial->deliveredUnits << "of" << attempt.partial->totalUnits
                                        << "uncertain" << attempt.partial->uncertainUnits;
        self->offerCommonTextInPanel(attempt.partial->rest.isEmpty() ? text : attempt.partial->rest,
            VoiceDeliveryFeedback::partial(*attempt.partial, self->m_settingsModel->value().interfaceLanguage),
            attempt.offeredForTerminal());
        break;
    case CommonTextInsertionAttempt::Kind::fallback:
        // Typed into a terminal, its line breaks would run commands: the person is told why,
        // and copies it when they choose.
        if (attempt.reason == ManualCopyReason::terminalLineBreak) {
            self->offerCommonTextInPanel(text,
                VoiceDeliveryFeedback::terminalLineBreak(self->m_settingsModel->value().interfaceLanguage),
                attempt.offeredForTerminal());
            break;
        }
        self->copyCommonTextToPasteboard(text);
        break;
    // Sent where nothing can be read back (a terminal): as a dictation there, no claim either
    // way and nothing copied.
    case CommonTextInsertionAttempt::Kind::sentUnverified:
    // A newer choice took over.
    case CommonTextInsertionAttempt::Kind::canceled:
    case CommonTextInsertionAttempt::Kind::emptyText:
        break;
    }
}

QCoro::Task<DeliveryReceipt> AppState::deliverCommonText(QPointer<AppState> self, QString text)
{
    DeliveryReceipt refused;
    refused.outcome = DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::unifiedDeliveryDisabled);
    if (!self)
        co_return refused;
    if (!self->m_commonTextWriteback)
        self->m_commonTextWriteback = std::make_shared<CommonTextWriteback>();
    const std::shared_ptr<CommonTextWriteback> writeback = self->m_commonTextWriteback;
    if (!writeback->coordinator && self->m_services.pipeline) {
        writeback->coordinator = self->m_services.pipeline->makeExpressionWritebackCoordinator(*self, writeback->lifecycle);
        // Before the focus is read and the delivery's window begins.
        if (writeback->coordinator)
            writeback->coordinator->prepareForDeliveries();
    }
    const std::shared_ptr<ExpressionWritebackCoordinating> coordinator = writeback->coordinator;
    SystemPasteFocusCaptureCoordinator* capture = self->systemPasteFocusCaptureCoordinator();
    if (!coordinator || !capture || !self->textInjector())
        co_return refused;

    // The focus the delivery is for, read now, as at a recording's start.
    const WritebackEffectKey key { QUuid::createUuid(), 1 };
    writeback->lifecycle->setCurrent(key);
    self->textInjector()->beginExpressionWriteback(key.sessionID, std::nullopt);
    if (const std::optional<SystemPasteFocusCaptureRequest> guard
        = self->textInjector()->prepareSystemPasteFocusGuard(key.sessionID, std::nullopt)) {
        auto capturing = capture->captureReportingOutcome(*guard);
        const SystemPasteFocusCaptureReport report = co_await std::move(capturing);
        if (!self) {
            writeback->lifecycle->endIfCurrent(key);
            co_return refused;
        }
        if (TextInjector* injector = self->textInjector())
            injector->applySystemPasteFocusGuard(report.observation, *guard, std::nullopt, false);
    }
    if (TextInjector* injector = self->textInjector())
        injector->prepareExpressionWriteback(key.sessionID, std::nullopt);

    ExpressionWritebackRequest request;
    request.sessionID = key.sessionID;
    request.lifecycleGeneration = key.generation;
    request.resultText = text;
    request.resultReadyAt = QDateTime::currentDateTimeUtc();
    request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(MonotonicClock::uptimeNanoseconds());
    auto delivering = coordinator->deliver(request);
    const DeliveryReceipt receipt = co_await std::move(delivering);
    writeback->lifecycle->endIfCurrent(key);
    qCInfo(lcCommonTexts).noquote() << "snippet delivery:" << writebackRawValue(receipt.outcome.kind)
                                    << writebackRawValue(receipt.writeState)
                                    << (receipt.outcome.reason ? writebackRawValue(*receipt.outcome.reason) : QString());
    if (self) {
        if (TextInjector* injector = self->textInjector())
            injector->finishExpressionWriteback(key.sessionID);
    }
    co_return receipt;
}

void AppState::offerCommonTextInPanel(const QString& text, const VoiceDeliveryFeedbackPresentation& told, bool forTerminal)
{
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;
    m_runtimeStatus->setStatusMessage(told.statusMessage);
    // Each action runs a loop turn later, out of the panel's own click.
    const QPointer<AppState> self(this);
    const auto later = [self](std::function<void(AppState&)> action) {
        return [self, action] {
            QTimer::singleShot(0, self, [self, action] {
                if (self)
                    action(*self);
            });
        };
    };
    VoiceInsertFallbackHUDController::Presentation presentation;
    presentation.interfaceLanguage = language;
    presentation.title = told.title;
    presentation.detail = told.detail;
    presentation.text = text;
    // The field may hold part of the snippet: the whole of it, to compare.
    presentation.showsExpandedPreview = true;
    presentation.onCopy = later([text, forTerminal](AppState& hub) {
        hub.voiceInsertFallbackHUD().hide();
        if (forTerminal)
            setPrimarySelectionText(text);
        hub.copyCommonTextToPasteboard(text);
    });
    presentation.onClose = later([](AppState& hub) { hub.voiceInsertFallbackHUD().hide(); });
    voiceInsertFallbackHUD().show(std::move(presentation));
}

void AppState::handleCommonTextCopy(const CommonTextPaletteController::Entry& entry)
{
    m_panels->setCommonTextSourceApp(std::nullopt);
    m_panels->setCommonTextSourceBinding(std::nullopt);
    dismissCommonTextPalette();
    const QString text = entry.fullText.trimmed();
    if (!text.isEmpty())
        copyCommonTextToPasteboard(text);
}

void AppState::copyCommonTextToPasteboard(const QString& text)
{
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    const bool copied = copyTextToPasteboard(text);
    if (copied)
        m_analytics->logEvent(
            QStringLiteral("common_text_copied"), { { QStringLiteral("surface"), AnalyticsValue(paletteSurface) } });
    const QString message = copied
        ? copy.text(QStringLiteral("常用文本已复制，可直接粘贴。"), QStringLiteral("Snippet copied. Paste it where you need."))
        : copy.text(QStringLiteral("复制失败，请重试。"), QStringLiteral("Couldn't copy the result. Please try again."));
    m_runtimeStatus->setStatusMessage(message);
    // The palette is gone by now: the message goes where the person is, beside the field.
    StatusHUDController::Presentation presentation;
    presentation.kind = copied ? StatusHUDController::Kind::success : StatusHUDController::Kind::error;
    presentation.title = message;
    statusHUD().show(std::move(presentation), 2.4);
}

} // namespace venkal
