#include "tools/desktop-probe/desktop_probe_writer.h"

#include "insertion/focus/common_text_reader.h"
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/text_injector.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writer/common_text_insertion.h"
#include "insertion/writer/text_write_core.h"
#include "insertion/writer/text_writer_roles.h"
#include "insertion/writer/unicode_typing.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/input/pasteboard.h"
#include "platform/linux/x_input_focus_process.h"
#include "tools/desktop-probe/desktop_probe_clipboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <cstdio>

namespace venkal {

namespace {

void writerProbePrint(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

struct WriterProbeDesk {
    std::shared_ptr<AtspiAccessibilityClient> client;
    std::shared_ptr<DesktopFocusWorkspace> workspace;
    std::shared_ptr<XTestSyntheticKeyboard> keyboard;
    std::shared_ptr<TextInjector> injector;
};

std::optional<WriterProbeDesk> writerProbeConnect(const QByteArray& display)
{
    auto focus = std::make_shared<XInputFocusProcess>(display);
    AtspiAccessibilityClient::Options options;
    options.focusedProcessId = [focus] { return focus->processId(); };
    WriterProbeDesk desk;
    desk.client = AtspiAccessibilityClient::connectToDesktop(options);
    if (!desk.client) {
        writerProbePrint({ { "error", "no accessibility bus on this desktop's session bus" } });
        return std::nullopt;
    }
    desk.workspace = std::make_shared<DesktopFocusWorkspace>(
        DesktopFocusWorkspace::Options { display, [] { return true; }, [] { return false; } });
    desk.keyboard = std::make_shared<XTestSyntheticKeyboard>(
        XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
    TextInjector::Dependencies dependencies;
    dependencies.accessibilityClient = desk.client;
    dependencies.workspace = desk.workspace;
    dependencies.inputTransport = InputTransportTransactionCoordinator::shared();
    desk.injector = std::make_shared<TextInjector>(std::move(dependencies));
    return desk;
}

// Runs a task on the event loop until it ends.
template <class T> T writerProbeWait(QCoro::Task<T> task)
{
    std::optional<T> value;
    auto run = [](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<void> {
        *out = co_await t;
        QCoreApplication::quit();
    };
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { run(std::move(task), &value); });
    QCoreApplication::exec();
    return *value;
}

// Every field of the native paste writer's diagnostics; an absent one is null.
QJsonObject writerProbeDiagnosticsJson(const NativePasteWriterDiagnostics& d)
{
    const auto raw = [](const auto& value) { return value ? QJsonValue(writebackRawValue(*value)) : QJsonValue(); };
    const auto number = [](const std::optional<qint64>& value) { return value ? QJsonValue(*value) : QJsonValue(); };
    return { { "rejectionPoint", raw(d.rejectionPoint) }, { "clipboardSnapshot", raw(d.clipboardSnapshot) },
        { "typingFallbackReason", raw(d.typingFallbackReason) }, { "pasteReceiptLatencyMilliseconds", number(d.pasteReceiptLatencyMilliseconds) },
        { "eagerReaderObserved", d.eagerReaderObserved ? QJsonValue(*d.eagerReaderObserved) : QJsonValue() },
        { "clipboardHoldMilliseconds", number(d.clipboardHoldMilliseconds) },
        { "clipboardPublish", d.clipboardPublish ? QJsonValue(*d.clipboardPublish) : QJsonValue() },
        { "clipboardCountDelta", number(d.clipboardCountDelta) }, { "receiverRole", raw(d.receiverRole) } };
}

const char* snippetProbeReasonText(ManualCopyReason reason)
{
    switch (reason) {
    case ManualCopyReason::noAccessibilityPermission:
        return "noAccessibilityPermission";
    case ManualCopyReason::noFocusedEditableElement:
        return "noFocusedEditableElement";
    case ManualCopyReason::inputTargetChanged:
        return "inputTargetChanged";
    case ManualCopyReason::writeFailed:
        return "writeFailed";
    default:
        return "other";
    }
}

} // namespace

// The writeback as the application has it: the paste road (this command runs on the xcb
// platform) with its clipboard kept here, for whatever the write gives back must outlive the
// probe, and a ledger of its own.
struct WriterProbeDelivery {
    QTemporaryDir ledgerFolder;
    std::shared_ptr<SystemPasteboard> pasteboard;
    std::optional<TextWriterRoles> roles;
    std::shared_ptr<ExpressionWritebackCoordinator> coordinator;

    WriterProbeDelivery(const WriterProbeDesk& desk, const QByteArray& displayName)
    {
        TextWriteCore::Dependencies writer;
        writer.keyboard = desk.keyboard;
        addX11PasteRoad(writer, *desk.injector, displayName);
        pasteboard = writer.pasteboard;
        roles = makeTextWriterRoles(desk.injector, std::move(writer));
        ExpressionWritebackCoordinatorDependencies dependencies;
        dependencies.clock = std::make_shared<SystemExpressionWritebackClock>();
        dependencies.lifecycle = std::make_shared<ClosureExpressionWritebackLifecycleValidator>(
            [](const WritebackEffectKey&) { return ExpressionWritebackLifecycleStatus::active; });
        dependencies.resolver = std::make_shared<DefaultDeliveryTargetResolverRole>();
        dependencies.classifier = std::make_shared<DefaultInputCapabilityClassifier>();
        dependencies.effectLedger = std::make_shared<FileWritebackEffectLedger>(
            ledgerFolder.filePath(QStringLiteral("Venkal/writeback-effect-ledger-v1.json")));
        dependencies.emergencyStopIsActive = [] { return false; };
        roles->fill(dependencies);
        coordinator = ExpressionWritebackCoordinator::create(std::move(dependencies));
    }

    // One request begun, delivered and finished as the application's are.
    QCoro::Task<DeliveryReceipt> deliver(const WriterProbeDesk& desk, ExpressionWritebackRequest request)
    {
        desk.injector->beginExpressionWriteback(request.sessionID, std::nullopt);
        if (const auto guard = desk.injector->prepareSystemPasteFocusGuard(request.sessionID, std::nullopt))
            desk.injector->applySystemPasteFocusGuard(desk.injector->acquireSystemPasteFocusGuard(*guard), *guard, std::nullopt, false);
        desk.injector->prepareExpressionWriteback(request.sessionID, std::nullopt);
        request.resultReadyAt = QDateTime::currentDateTimeUtc();
        request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(writebackMonotonicUptimeNanoseconds());
        auto delivering = coordinator->deliver(request);
        const DeliveryReceipt receipt = co_await std::move(delivering);
        desk.injector->finishExpressionWriteback(request.sessionID);
        co_return receipt;
    }
};

int probeWrite(const QByteArray& display, const QStringList& arguments)
{
    const std::optional<WriterProbeDesk> desk = writerProbeConnect(display);
    if (!desk)
        return 1;
    const QByteArray displayName = display.isEmpty() ? qgetenv("DISPLAY") : display;
    WriterProbeDelivery delivery(*desk, displayName);
    ExpressionWritebackRequest request;
    request.sessionID = QUuid::createUuid();
    request.resultText = arguments.join(QLatin1Char(' '));
    const DeliveryReceipt receipt = writerProbeWait(delivery.deliver(*desk, request));

    QJsonArray negative;
    for (ConfirmationNegativeSignal signal : receipt.confirmationNegativeSignals)
        negative.append(writebackRawValue(signal));
    QJsonObject json { { "outcome", receipt.outcome.toJson() }, { "writeState", writebackRawValue(receipt.writeState) },
        { "writeCount", receipt.writeCount ? QJsonValue(*receipt.writeCount) : QJsonValue() },
        { "confirmation", writebackRawValue(receipt.confirmation) },
        { "transportState", writebackRawValue(receipt.transportState) },
        { "clipboardDisposition", writebackRawValue(receipt.clipboardDisposition) }, { "negativeSignals", negative },
        { "durationMilliseconds", receipt.durationMilliseconds } };
    if (const auto record = delivery.roles->core->executionRecord(request.sessionID))
        json.insert(QStringLiteral("record"),
            QJsonObject { { "sameTarget", record->sameTarget }, { "identity", writebackRawValue(record->targetIdentityResult) } });
    json.insert(QStringLiteral("diagnostics"),
        writerProbeDiagnosticsJson(desk->injector->requestRecords().nativePasteWriterDiagnostics.value(request.sessionID)));
    if (receipt.diagnosticContext)
        json.insert(QStringLiteral("diagnosticRecord"), receipt.diagnosticContext->baseRecord().toJson());
    writerProbePrint(json);
    probeKeepClipboardAfterExit(*delivery.pasteboard, displayName);
    return receipt.writeCount == 1 ? 0 : 1;
}

int probeTypeChecked(const QByteArray& display, const QStringList& arguments)
{
    const std::optional<WriterProbeDesk> desk = writerProbeConnect(display);
    if (!desk)
        return 1;
    UnicodeTypingWriter::Dependencies dependencies;
    dependencies.search = &desk->injector->search();
    dependencies.workspace = desk->workspace.get();
    dependencies.keyboard = desk->keyboard;
    dependencies.inputTransport = InputTransportTransactionCoordinator::shared();
    dependencies.releaseKeyFocus = [] { return false; };
    UnicodeTypingWriter writer(std::move(dependencies));
    const QString text = arguments.join(QLatin1Char(' '));
    const bool external = writerProbeWait(writer.awaitExternalKeyboardFocus(300));
    const Result<Done, TextInjectorError> typed = writerProbeWait(writer.simulateTyping(text));
    writerProbePrint({ { "externalFocus", external }, { "typed", bool(typed) },
        { "pieces", qint64(unicodeTypingSegments(text).size()) },
        { "error", typed ? QJsonValue() : QJsonValue(rawText(typed.error())) } });
    return typed ? 0 : 1;
}

int probeSnippet(const QByteArray& display, const QStringList& arguments)
{
    QStringList words = arguments;
    int waitMilliseconds = 180;
    if (words.size() >= 2 && words.first() == QStringLiteral("--wait")) {
        waitMilliseconds = std::max(0, words.at(1).toInt());
        words = words.mid(2);
    }
    const std::optional<WriterProbeDesk> desk = writerProbeConnect(display);
    if (!desk)
        return 1;
    X11DesktopSession session(display);
    if (!session.isAvailable()) {
        writerProbePrint({ { "error", session.unavailableReason() } });
        return 1;
    }
    CommonTextReader::Dependencies dependencies;
    dependencies.session = &session;
    FocusWorkspace* workspace = desk->workspace.get();
    dependencies.accessibilityTrusted = [workspace] { return workspace->isAccessibilityTrusted(); };
    dependencies.secureEventInput = [workspace] { return workspace->isSecureEventInputEnabled(); };
    dependencies.run = CommonTextReader::standardRun();
    dependencies.observe = makeCommonTextObserver(desk->client, desk->workspace, std::make_shared<RoleProtectionAssessor>());
    dependencies.mainSearch = &desk->injector->search();
    const auto reader = std::make_shared<CommonTextReader>(std::move(dependencies));
    CommonTextInserter inserter(reader);

    // As the palette opens: the field it was opened from.
    const auto bind = [&reader]() -> QCoro::Task<std::optional<CommonTextSourceBinding>> {
        auto admitting = reader->captureCommonTextReadAdmission();
        const std::optional<CommonTextReadAdmission> admission = co_await admitting;
        auto reading = reader->readCommonTextObservation(admission);
        const std::optional<CommonTextObservation> observation = co_await reading;
        co_return observation ? std::optional(observation->binding) : std::nullopt;
    };
    const std::optional<CommonTextSourceBinding> binding = writerProbeWait(bind());
    const auto pause = [](int milliseconds) -> QCoro::Task<bool> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(milliseconds);
        co_await timer;
        co_return true;
    };
    writerProbeWait(pause(waitMilliseconds));
    QElapsedTimer elapsed;
    elapsed.start();
    const QByteArray displayName = display.isEmpty() ? qgetenv("DISPLAY") : display;
    WriterProbeDelivery delivery(*desk, displayName);
    const WriterProbeDesk& writing = *desk;
    const auto deliver = [&delivery, &writing](QString text) {
        ExpressionWritebackRequest request;
        request.sessionID = QUuid::createUuid();
        request.resultText = std::move(text);
        return delivery.deliver(writing, std::move(request));
    };
    const CommonTextInsertionAttempt attempt
        = writerProbeWait(inserter.insertCommonText(words.join(QLatin1Char(' ')), binding, deliver));
    static const char* const kinds[] = { "inserted", "emptyText", "fallback", "unconfirmed", "sentUnverified", "canceled" };
    QJsonObject json { { "binding",
                           binding ? QJsonValue(QJsonObject { { "processIdentity", binding->processIdentity.toJson() },
                                         { "windowToken", binding->windowToken.rawValue }, { "surfaceToken", binding->surfaceToken.rawValue } })
                                   : QJsonValue() },
        { "attempt", kinds[int(attempt.kind)] }, { "insertMilliseconds", qint64(elapsed.elapsed()) } };
    if (attempt.kind == CommonTextInsertionAttempt::Kind::fallback)
        json.insert(QStringLiteral("reason"), snippetProbeReasonText(attempt.reason));
    writerProbePrint(json);
    probeKeepClipboardAfterExit(*delivery.pasteboard, displayName);
    return attempt.kind == CommonTextInsertionAttempt::Kind::inserted ? 0 : 1;
}

} // namespace venkal
