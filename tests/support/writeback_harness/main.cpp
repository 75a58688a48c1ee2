// venkal-writeback-harness: delivers one result into the focused field of the desktop
// ($DISPLAY, the session bus's accessibility bus) with the real coordinator, injector, writer
// and file ledger, and prints the receipt as one JSON line.
//
//   venkal-writeback-harness TEXT [--request UUID] [--generation N] [--ledger FILE] [--linger MS]
//
// --linger keeps the harness (and the clipboard it may own after a paste) for MS milliseconds
// after the receipt, so a test can read the clipboard from outside.
//
// The same request and generation twice write at most once: the ledger remembers the key.
// (Not "--session": Qt takes that argument for session management.)
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/text_injector.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "insertion/writeback/coordinator/writeback_diagnostic_record.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writer/text_writer_roles.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/linux/x_input_focus_process.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

using namespace venkal;

namespace {

QJsonObject harnessReceiptJson(const DeliveryReceipt& receipt)
{
    QJsonArray negative;
    for (ConfirmationNegativeSignal signal : receipt.confirmationNegativeSignals)
        negative.append(writebackRawValue(signal));
    // The attempt's diagnostic record (strategy, stages, rejections), for a test's failure message.
    const QJsonValue diagnostic
        = receipt.diagnosticContext ? QJsonValue(receipt.diagnosticContext->baseRecord().toJson()) : QJsonValue();
    return { { "diagnostic", diagnostic },
        { "sessionID", receipt.requestKey.sessionID.toString(QUuid::WithoutBraces).toUpper() },
        { "generation", qint64(receipt.requestKey.generation) }, { "outcome", receipt.outcome.toJson() },
        { "writeState", writebackRawValue(receipt.writeState) },
        { "writeCount", receipt.writeCount ? QJsonValue(*receipt.writeCount) : QJsonValue() },
        { "confirmation", writebackRawValue(receipt.confirmation) },
        { "destinationAppIdentifier",
            receipt.destinationAppIdentifier ? QJsonValue(*receipt.destinationAppIdentifier) : QJsonValue() },
        { "clipboardDisposition", writebackRawValue(receipt.clipboardDisposition) },
        { "transportState", writebackRawValue(receipt.transportState) }, { "confirmationNegativeSignals", negative },
        { "durationMilliseconds", receipt.durationMilliseconds } };
}

QCoro::Task<int> harnessDeliver(std::shared_ptr<ExpressionWritebackCoordinator> coordinator, ExpressionWritebackRequest request)
{
    auto delivering = coordinator->deliver(std::move(request));
    const DeliveryReceipt receipt = co_await delivering;
    std::printf("%s\n", QJsonDocument(harnessReceiptJson(receipt)).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    ExpressionWritebackRequest request;
    request.sessionID = QUuid::createUuid();
    QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    QStringList texts;
    int lingerMilliseconds = 0;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QStringLiteral("--request") && i + 1 < arguments.size())
            request.sessionID = QUuid::fromString(arguments.at(++i));
        else if (argument == QStringLiteral("--generation") && i + 1 < arguments.size())
            request.lifecycleGeneration = arguments.at(++i).toULongLong();
        else if (argument == QStringLiteral("--ledger") && i + 1 < arguments.size())
            ledgerPath = arguments.at(++i);
        else if (argument == QStringLiteral("--linger") && i + 1 < arguments.size())
            lingerMilliseconds = arguments.at(++i).toInt();
        else
            texts << argument;
    }
    if (texts.isEmpty() || request.sessionID.isNull()) {
        std::fprintf(stderr, "usage: venkal-writeback-harness TEXT [--request UUID] [--generation N] [--ledger FILE]\n");
        return 2;
    }
    const QByteArray display = qgetenv("DISPLAY");
    auto focus = std::make_shared<XInputFocusProcess>(display);
    AtspiAccessibilityClient::Options options;
    options.focusedProcessId = [focus] { return focus->processId(); };
    std::shared_ptr<AtspiAccessibilityClient> client = AtspiAccessibilityClient::connectToDesktop(options);
    if (!client) {
        std::printf("{\"error\":\"no accessibility bus on this desktop's session bus\"}\n");
        return 1;
    }
    auto workspace = std::make_shared<DesktopFocusWorkspace>(
        DesktopFocusWorkspace::Options { display, [] { return true; }, [] { return false; } });
    auto keyboard = std::make_shared<XTestSyntheticKeyboard>(
        XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
    // As the program's: a dead key the person left pending holds a typing back.
    keyboard->watchPersonKeys(XRawInputStream::shared(display));

    TextInjector::Dependencies injectorDependencies;
    injectorDependencies.accessibilityClient = client;
    injectorDependencies.workspace = workspace;
    injectorDependencies.inputTransport = InputTransportTransactionCoordinator::shared();
    auto injector = std::make_shared<TextInjector>(std::move(injectorDependencies));

    ExpressionWritebackCoordinatorDependencies dependencies;
    dependencies.clock = std::make_shared<SystemExpressionWritebackClock>();
    dependencies.lifecycle = std::make_shared<ClosureExpressionWritebackLifecycleValidator>(
        [](const WritebackEffectKey&) { return ExpressionWritebackLifecycleStatus::active; });
    dependencies.resolver = std::make_shared<DefaultDeliveryTargetResolverRole>();
    dependencies.classifier = std::make_shared<DefaultInputCapabilityClassifier>();
    dependencies.effectLedger = std::make_shared<FileWritebackEffectLedger>(ledgerPath);
    dependencies.emergencyStopIsActive = [] { return false; };
    makeTextWriterRoles(injector, keyboard).fill(dependencies);
    auto coordinator = ExpressionWritebackCoordinator::create(std::move(dependencies));

    request.resultText = texts.join(QLatin1Char(' '));
    // What a recording start does: the focus guard of the field the dictation began in.
    injector->beginExpressionWriteback(request.sessionID, std::nullopt);
    if (const auto guard = injector->prepareSystemPasteFocusGuard(request.sessionID, std::nullopt))
        injector->applySystemPasteFocusGuard(injector->acquireSystemPasteFocusGuard(*guard), *guard, std::nullopt, false);
    injector->prepareExpressionWriteback(request.sessionID, std::nullopt);

    int exitCode = 1;
    QTimer::singleShot(0, &application, [&] {
        // The result is ready now: the delivery's window starts here, after the recording start.
        request.resultReadyAt = QDateTime::currentDateTimeUtc();
        request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(writebackMonotonicUptimeNanoseconds());
        auto run = [](std::shared_ptr<ExpressionWritebackCoordinator> c, ExpressionWritebackRequest r, int* code, int linger) -> QCoro::Task<void> {
            auto delivering = harnessDeliver(std::move(c), std::move(r));
            *code = co_await delivering;
            QTimer::singleShot(linger, qApp, &QCoreApplication::quit);
        };
        run(coordinator, request, &exitCode, lingerMilliseconds);
    });
    application.exec();
    injector->finishExpressionWriteback(request.sessionID);
    return exitCode;
}
