// A picked file as the draft's source: the picker, the reading on a worker with its upload
// panel, and the texts of what went wrong.

#include "smart-actions/flow/smart_actions_flow.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "dictation/recording/recording_clock.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/desktop_session.h"
#include "platform/session/screen_environment.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/flow/smart_processing_file_picker_host.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "ui-kit/text/plain_text.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

namespace venkal {

Q_DECLARE_LOGGING_CATEGORY(smartActionsFlowLog)

namespace {

QString smartActionsImportLifecycleID(const QUuid& importID)
{
    return QStringLiteral("content-import:") + importID.toString(QUuid::WithoutBraces).toUpper();
}

QString smartActionsSourceKindWord(ContentActionSourceKind kind)
{
    switch (kind) {
    case ContentActionSourceKind::selectedText:
        return QStringLiteral("selected_text");
    case ContentActionSourceKind::manualText:
        return QStringLiteral("manual_text");
    case ContentActionSourceKind::textFile:
        return QStringLiteral("text_file");
    case ContentActionSourceKind::pdfText:
        return QStringLiteral("pdf_text");
    case ContentActionSourceKind::imageOCR:
        return QStringLiteral("image_ocr");
    }
    return QString();
}

QString smartActionsSourceErrorCode(const ContentActionSourceProcessingError& error)
{
    static const char* const codes[] = { "file_too_large", "image_too_large", "unreadable_file", "unsupported_file_type",
        "binary_text_file", "empty_content", "cancelled" };
    return QString::fromLatin1(codes[int(error.kind)]);
}

} // namespace

std::optional<QString> SmartActionsFlow::contentActionSourceWarningMessage(
    const std::optional<ContentActionSourceWarning>& warning) const
{
    if (!warning)
        return std::nullopt;
    return *warning == ContentActionSourceWarning::partialPDFText ? smart_actions_texts::partialPDFText(language())
                                                                 : smart_actions_texts::lowOCRConfidence(language());
}

QString SmartActionsFlow::contentActionSourceErrorMessage(const ContentActionSourceProcessingError& error) const
{
    using Case = ContentActionSourceProcessingError::Case;
    switch (error.kind) {
    case Case::fileTooLarge:
        return smart_actions_texts::fileTooLarge(language());
    case Case::imageTooLarge:
        return smart_actions_texts::imageTooLarge(language());
    case Case::unsupportedFileType:
        return smart_actions_texts::unsupportedFileType(language());
    case Case::binaryTextFile:
        return smart_actions_texts::binaryTextFile(language());
    case Case::emptyContent:
        return smart_actions_texts::emptyContent(language());
    case Case::unreadableFile:
    case Case::cancelled:
        break;
    }
    return smart_actions_texts::fileParsingFailed(language());
}

void SmartActionsFlow::presentSmartProcessingFileWarning(const QString& message, const QUuid& agentID)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID)
        return;
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    draft->warningMessage = message;
    m_hub->panels().setSmartTranslateDraft(draft);
    setStatusMessage(message);
    presentSmartTranslateDraftHUD(true, std::nullopt, message);
}

QCoro::Task<std::optional<QString>> SmartActionsFlow::presentSmartProcessingFilePicker()
{
    if (m_dependencies.pickFile) {
        QCoro::Task<std::optional<QString>> picking = m_dependencies.pickFile();
        co_return co_await std::move(picking);
    }
    const InterfaceLanguage lang = language();
    // Over a nearly invisible window on the screen under the pointer, so the dialog opens
    // there. Not modal: the event loop and every other panel keep running while the user chooses.
    QPointer<QWidget> host = makeSmartProcessingFilePickerHostWindow(ScreenEnvironment::system());
    host->show();
    QPointer<QFileDialog> dialog = new QFileDialog(host, smart_actions_texts::pickerTitle(lang));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, smart_actions_texts::pickerPrompt(lang));
    dialog->setNameFilters(ContentActionSourceProcessor::supportedNameFilters());
    dialog->setObjectName(QStringLiteral("venkal-smart-actions-file-picker"));
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setPlainToolTip(*dialog, smart_actions_texts::pickerMessage(lang));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().first();
    if (dialog)
        dialog->deleteLater();
    if (host) {
        host->hide();
        host->close();
        host->deleteLater();
    }
    co_return chosen;
}

QCoro::Task<void> SmartActionsFlow::selectSmartProcessingInputFile(QUuid agentID)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub)
        co_return;
    HubPanelState& panels = m_hub->panels();
    const std::optional<SmartTranslateDraftState>& draft = panels.smartTranslateDraft();
    if (!draft || draft->agentID != agentID || !draft->isPhaseReady || draft->isRecordingCommand
        || draft->isResolvingSelection)
        co_return;
    if (panels.isSmartProcessingFilePickerPresented())
        co_return;
    panels.setIsSmartProcessingFilePickerPresented(true);
    cancelActionClickTask();
    uninstallSmartTranslateSubmitHotkeysIfNeeded();
    if (m_dependencies.panel)
        m_dependencies.panel->hide();
    std::optional<RunningApplication> frontmost;
    if (DesktopSession* session = m_hub->desktopSession()) {
        QCoro::Task<std::optional<RunningApplication>> looking = session->frontmostApplication();
        frontmost = co_await std::move(looking);
        if (!self || !m_hub)
            co_return;
    }
    QCoro::Task<std::optional<QString>> picking = presentSmartProcessingFilePicker();
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!self || !m_hub)
        co_return;
    m_hub->panels().setIsSmartProcessingFilePickerPresented(false);
    // The dialog took the keyboard from the application the user was in: hand it back.
    if (frontmost && frontmost->processIdentifier != QCoreApplication::applicationPid()) {
        if (DesktopSession* session = m_hub->desktopSession()) {
            QCoro::Task<bool> activating = session->activateApplication(*frontmost);
            const bool activated = co_await std::move(activating);
            if (!self || !m_hub)
                co_return;
            if (!activated)
                qCInfo(smartActionsFlowLog) << "the application in front before the file dialog was not activated again";
        }
    }
    const std::optional<SmartTranslateDraftState>& after = m_hub->panels().smartTranslateDraft();
    if (!after || after->agentID != agentID)
        co_return;
    if (!chosen) {
        presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
        co_return;
    }
    QCoro::Task<void> loading = loadSmartProcessingInputFile(*chosen, agentID);
    co_await std::move(loading);
}

QCoro::Task<void> SmartActionsFlow::loadSmartProcessingInputFile(QString path, QUuid agentID)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub)
        co_return;
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID)
        co_return;
    const QUuid snapshot = draft->sourceSnapshotID;
    cancelSmartProcessingFileImport();
    const QUuid importID = QUuid::createUuid();
    const QDateTime startedAt = m_clock->now();
    const HubTaskHandle handle = HubTaskHandle::start();
    m_hub->panels().setSmartProcessingFileImportID(importID);
    m_hub->panels().setSmartProcessingFileImportTask(handle);
    presentSmartProcessingFileUploadHUD(QFileInfo(path).fileName(), importID);
    qCInfo(smartActionsFlowLog) << "file import started";

    QCoro::Task<Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError>> reading
        = m_dependencies.processFile ? m_dependencies.processFile(path, handle.token())
                                     : ContentActionSourceProcessor::processFile(path, handle.token());
    const Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError> outcome = co_await std::move(reading);
    if (!self || !m_hub)
        co_return;
    const auto finishImport = [&] {
        if (m_hub->panels().smartProcessingFileImportID() == importID)
            cancelSmartProcessingFileImport();
    };
    const bool cancelled = handle.isCancelled()
        || (!outcome && outcome.error().kind == ContentActionSourceProcessingError::Case::cancelled);
    const std::optional<StatusHUDController::Presentation>& shown = m_hub->statusHUD().currentPresentation();
    std::optional<SmartTranslateDraftState> current = m_hub->panels().smartTranslateDraft();
    // Closing the upload panel, another import or another source ends this one's say.
    const bool stillOurs = m_hub->panels().smartProcessingFileImportID() == importID && shown
        && shown->lifecycleID == smartActionsImportLifecycleID(importID) && current && current->agentID == agentID
        && current->sourceSnapshotID == snapshot;
    if (cancelled || !stillOurs) {
        finishImport();
        co_return;
    }
    const qint64 duration = std::max<qint64>(0, startedAt.msecsTo(m_clock->now()));
    if (!outcome) {
        m_hub->analytics().logEvent(QStringLiteral("content_source_prepared"),
            AnalyticsParameters { { QStringLiteral("source_kind"), AnalyticsValue(QStringLiteral("file")) },
                { QStringLiteral("status"), AnalyticsValue(QStringLiteral("failed")) },
                { QStringLiteral("error_code"), AnalyticsValue(smartActionsSourceErrorCode(outcome.error())) },
                { QStringLiteral("duration_ms"), AnalyticsValue(duration) } });
        qCInfo(smartActionsFlowLog) << "file import failed" << smartActionsSourceErrorCode(outcome.error());
        presentSmartProcessingFileWarning(contentActionSourceErrorMessage(outcome.error()), agentID);
        finishImport();
        co_return;
    }
    const ContentActionSourceSnapshot& loaded = *outcome;
    smart_actions_draft::applySourceRepresentation(*current, loaded.representation, loaded.text);
    current->textSource = AgentDraftTextSource::manual;
    current->isResolvingSelection = false;
    current->attachmentLabel = loaded.displayName;
    current->warningMessage = contentActionSourceWarningMessage(loaded.warning);
    current->isInputExpanded = false;
    m_hub->panels().setSmartTranslateDraft(current);
    static const char* const modes[] = { "direct_text", "pdf_text_layer", "local_ocr" };
    m_hub->analytics().logEvent(QStringLiteral("content_source_prepared"),
        AnalyticsParameters {
            { QStringLiteral("source_kind"), AnalyticsValue(smartActionsSourceKindWord(loaded.kind)) },
            { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
            { QStringLiteral("character_count"), AnalyticsValue(qint64(loaded.characterCount)) },
            { QStringLiteral("byte_count"), AnalyticsValue(loaded.byteCount) },
            { QStringLiteral("extraction_mode"), AnalyticsValue(QString::fromLatin1(modes[int(loaded.extractionMode)])) },
            { QStringLiteral("warning_kind"),
                AnalyticsValue(!loaded.warning ? QStringLiteral("none")
                        : *loaded.warning == ContentActionSourceWarning::partialPDFText
                        ? QStringLiteral("partial_pdf_text")
                        : QStringLiteral("low_ocr_confidence")) },
            { QStringLiteral("duration_ms"), AnalyticsValue(duration) },
        });
    qCInfo(smartActionsFlowLog) << "file import finished, characters" << loaded.characterCount << "bytes"
                                << loaded.byteCount;
    setStatusMessage(smart_actions_texts::fileContentPrepared(language()));
    cancelSmartProcessingFileImport();
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

} // namespace venkal
