#pragma once

#include "platform/system/tasks/result.h"
#include "insertion/selection/content_action_source_representation.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

enum class ContentActionExtractionMode { directText, pdfTextLayer, localOCR };
enum class ContentActionSourceWarning { partialPDFText, lowOCRConfidence };

// Why a picked file gives no text. The payloads are for logs, never shown.
struct ContentActionSourceProcessingError {
    enum class Case { fileTooLarge, imageTooLarge, unreadableFile, unsupportedFileType, binaryTextFile, emptyContent, cancelled };
    Case kind = Case::unreadableFile;
    qint64 actualBytes = 0;
    qint64 pixelCount = 0;

    bool operator==(const ContentActionSourceProcessingError&) const = default;
};

// The text of a picked file and how it was obtained.
struct ContentActionSourceSnapshot {
    ContentActionSourceKind kind = ContentActionSourceKind::textFile;
    QString text;
    ContentActionSourceRepresentation representation;
    int characterCount = 0;
    qint64 byteCount = 0;
    ContentActionExtractionMode extractionMode = ContentActionExtractionMode::directText;
    std::optional<ContentActionSourceWarning> warning;
    std::optional<QString> displayName;
};

// Turns a picked file (PDF, plain text or Markdown, or an image) into text: a PDF's text
// layer, a text file's UTF-8, an image's text recognised on this computer with the English
// model. The file is opened without blocking and without following it into a FIFO or a
// device, its type and size are judged on the opened descriptor, and no more than the limit
// and one byte is ever read.
class ContentActionSourceProcessor {
public:
    static constexpr qint64 maximumFileBytes = 5 * 1024 * 1024;
    static constexpr qint64 maximumImagePixels = 20'000'000;
    // Below this mean recognition confidence (0 to 100) an image's text carries a warning.
    static constexpr int lowConfidenceThreshold = 60;

    // The types the file picker offers, as name filters ("*.pdf *.txt ...").
    static QStringList supportedNameFilters();

    // Reads and recognises the file on the calling thread; stops between steps once the
    // token is cancelled.
    static Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError> processFileNow(
        const QString& path, const CancellationToken& cancellation = {});
    // The same on a worker thread, resumed on the calling thread.
    static QCoro::Task<Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError>> processFile(
        QString path, CancellationToken cancellation = {});
};

} // namespace venkal
