#include "content-actions/content_action_source_processor.h"

#include "content-actions/content_readers_library.h"
#include "app/localization/text_characters.h"
#include "platform/system/tasks/program_pool.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace venkal {

namespace {

using Error = ContentActionSourceProcessingError;
using Outcome = Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError>;

Error sourceError(Error::Case kind, qint64 bytes = 0, qint64 pixels = 0)
{
    return Error { kind, bytes, pixels };
}

// The file's bytes, at most the limit and one more. A path that is not a regular file once
// opened (a FIFO, a device, a folder) is refused before anything is read, and opening never
// waits for a writer.
Result<QByteArray, Error> boundedFileBytes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Unexpected { sourceError(Error::Case::unreadableFile) };
    const auto closing = std::unique_ptr<int, void (*)(int*)>(new int(fd), [](int* held) {
        ::close(*held);
        delete held;
    });
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return Unexpected { sourceError(Error::Case::unreadableFile) };
    if (!S_ISREG(status.st_mode))
        return Unexpected { sourceError(Error::Case::unsupportedFileType) };
    if (status.st_size > ContentActionSourceProcessor::maximumFileBytes)
        return Unexpected { sourceError(Error::Case::fileTooLarge, qint64(status.st_size)) };
    // The size can grow between the check and the read: the read itself stops one byte past
    // the limit.
    QByteArray bytes;
    const qint64 cap = ContentActionSourceProcessor::maximumFileBytes + 1;
    bytes.resize(cap);
    qint64 filled = 0;
    while (filled < cap) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(cap - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Unexpected { sourceError(Error::Case::unreadableFile) };
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > ContentActionSourceProcessor::maximumFileBytes)
        return Unexpected { sourceError(Error::Case::fileTooLarge, filled) };
    bytes.truncate(filled);
    return bytes;
}

ContentActionSourceSnapshot snapshotOf(const QString& path, const QString& text, qint64 bytes, ContentActionSourceKind kind,
    ContentActionExtractionMode mode, std::optional<ContentActionSourceWarning> warning)
{
    ContentActionSourceSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.text = text.trimmed();
    snapshot.representation.rawText = text;
    snapshot.representation.sourceKind = kind;
    snapshot.characterCount = TextCharacters::count(snapshot.text);
    snapshot.byteCount = bytes;
    snapshot.extractionMode = mode;
    snapshot.warning = warning;
    const QString name = QFileInfo(path).fileName();
    if (!name.isEmpty())
        snapshot.displayName = name;
    return snapshot;
}

Outcome plainText(const QString& path, const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return Unexpected { sourceError(Error::Case::binaryTextFile) };
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Unexpected { sourceError(Error::Case::binaryTextFile) };
    if (text.trimmed().isEmpty())
        return Unexpected { sourceError(Error::Case::emptyContent) };
    return snapshotOf(path, text, bytes.size(), ContentActionSourceKind::textFile,
        ContentActionExtractionMode::directText, std::nullopt);
}

Outcome pdfText(const QString& path, const QByteArray& bytes, const CancellationToken& cancellation)
{
    QStringList pages;
    int pagesWithoutText = 0;
    const ContentReadersLibrary::PdfReading reading
        = ContentReadersLibrary::shared().pdfPages(bytes, [&](const QString& text) {
              if (text.trimmed().isEmpty())
                  ++pagesWithoutText;
              else
                  pages << text;
              return !cancellation.isCancelled();
          });
    if (reading == ContentReadersLibrary::PdfReading::stopped)
        return Unexpected { sourceError(Error::Case::cancelled) };
    if (reading == ContentReadersLibrary::PdfReading::unreadable)
        return Unexpected { sourceError(Error::Case::unreadableFile) };
    // Scanned pages have no text layer; they are not recognised here.
    if (pages.isEmpty())
        return Unexpected { sourceError(Error::Case::emptyContent) };
    return snapshotOf(path, pages.join(QStringLiteral("\n\n")), bytes.size(), ContentActionSourceKind::pdfText,
        ContentActionExtractionMode::pdfTextLayer,
        pagesWithoutText > 0 ? std::optional(ContentActionSourceWarning::partialPDFText) : std::nullopt);
}

Outcome imageText(const QString& path, const QByteArray& bytes, const CancellationToken& cancellation)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size decides before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid())
        return Unexpected { sourceError(Error::Case::unreadableFile) };
    const qint64 pixels = qint64(size.width()) * qint64(size.height());
    if (pixels > ContentActionSourceProcessor::maximumImagePixels)
        return Unexpected { sourceError(Error::Case::imageTooLarge, 0, pixels) };
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return Unexpected { sourceError(Error::Case::unreadableFile) };
    if (cancellation.isCancelled())
        return Unexpected { sourceError(Error::Case::cancelled) };
    const QImage gray = decoded.convertToFormat(QImage::Format_Grayscale8);
    // The English model's absence (or the readers') leaves the image unreadable.
    const std::optional<ContentReadersLibrary::Recognition> recognised = ContentReadersLibrary::shared().recognise(
        gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine()));
    if (!recognised)
        return Unexpected { sourceError(Error::Case::unreadableFile) };
    const QString& text = recognised->text;
    const int confidence = recognised->meanConfidence;
    if (text.trimmed().isEmpty())
        return Unexpected { sourceError(Error::Case::emptyContent) };
    return snapshotOf(path, text, bytes.size(), ContentActionSourceKind::imageOCR, ContentActionExtractionMode::localOCR,
        confidence < ContentActionSourceProcessor::lowConfidenceThreshold
            ? std::optional(ContentActionSourceWarning::lowOCRConfidence)
            : std::nullopt);
}

} // namespace

QStringList ContentActionSourceProcessor::supportedNameFilters()
{
    return { QStringLiteral("*.pdf *.txt *.md *.markdown *.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp") };
}

Outcome ContentActionSourceProcessor::processFileNow(const QString& path, const CancellationToken& cancellation)
{
    if (cancellation.isCancelled())
        return Unexpected { sourceError(Error::Case::cancelled) };
    const Result<QByteArray, Error> read = boundedFileBytes(path);
    if (!read)
        return Unexpected { read.error() };
    const QByteArray& bytes = *read;
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(path, bytes);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (type.inherits(QStringLiteral("application/pdf")))
        return pdfText(path, bytes, cancellation);
    if (type.name().startsWith(QLatin1String("image/")))
        return imageText(path, bytes, cancellation);
    if (type.inherits(QStringLiteral("text/plain")) || suffix == u"txt" || suffix == u"md" || suffix == u"markdown")
        return plainText(path, bytes);
    if (type.inherits(QStringLiteral("application/octet-stream")) && bytes.isEmpty())
        return Unexpected { sourceError(Error::Case::emptyContent) };
    return Unexpected { sourceError(Error::Case::unsupportedFileType) };
}

QCoro::Task<Outcome> ContentActionSourceProcessor::processFile(QString path, CancellationToken cancellation)
{
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    programPool()->start([promise, path, cancellation] {
        promise->addResult(processFileNow(path, cancellation));
        promise->finish();
    });
    co_return co_await future;
}

} // namespace venkal
