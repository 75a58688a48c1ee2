// Picked files as text: the fixtures are made here (a PDF through QPdfWriter, images painted
// with QPainter), so the reading, the limits and the refusals are checked on real files.

#include "content-actions/content_action_source_processor.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>

namespace venkal {
namespace {

using Case = ContentActionSourceProcessingError::Case;

class ContentActionSourceProcessorTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A PDF with one page of text per entry; an empty entry is a page without a text layer.
    QString pdf(const QString& name, const QStringList& pages)
    {
        const QString path = folder.filePath(name);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(24);
        painter.setFont(font);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            if (!pages.at(i).isEmpty())
                painter.drawText(QRect(200, 200, 8000, 2000), pages.at(i));
            else
                painter.fillRect(QRect(200, 200, 2000, 2000), Qt::black);
        }
        painter.end();
        return path;
    }
    QString image(const QString& name, const QSize& size, const QString& text)
    {
        QImage canvas(size, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        if (!text.isEmpty()) {
            QPainter painter(&canvas);
            QFont font = painter.font();
            font.setPixelSize(48);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(QPoint(20, 20), size - QSize(40, 40)), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        const QString path = folder.filePath(name);
        EXPECT_TRUE(canvas.save(path, "PNG"));
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(ContentActionSourceProcessorTest, TextFilesAndTheirRefusals)
{
    const auto text = ContentActionSourceProcessor::processFileNow(write("notes.md", "  # Title\nBody text.\n"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, ContentActionSourceKind::textFile);
    EXPECT_EQ(text->text, QStringLiteral("# Title\nBody text."));
    EXPECT_EQ(text->representation.rawText, QStringLiteral("  # Title\nBody text.\n"));
    EXPECT_EQ(text->displayName, QStringLiteral("notes.md"));
    EXPECT_EQ(text->extractionMode, ContentActionExtractionMode::directText);

    struct Refusal {
        const char* name;
        QByteArray bytes;
        Case expected;
    };
    const Refusal refusals[] = {
        { "nul.txt", QByteArray("abc\0def", 7), Case::binaryTextFile },
        { "latin.txt", QByteArray("caf\xe9 au lait"), Case::binaryTextFile },
        { "blank.txt", QByteArray(" \n\t "), Case::emptyContent },
        { "archive.zip", QByteArray("PK\x03\x04") + QByteArray(64, '\x01'), Case::unsupportedFileType },
    };
    for (const Refusal& r : refusals) {
        const auto refused = ContentActionSourceProcessor::processFileNow(write(r.name, r.bytes));
        ASSERT_FALSE(refused) << r.name;
        EXPECT_EQ(refused.error().kind, r.expected) << r.name;
    }
}

TEST_F(ContentActionSourceProcessorTest, TheSizeLimitIsExactAndJudgedOnTheOpenedFile)
{
    const QByteArray limit(int(ContentActionSourceProcessor::maximumFileBytes), 'a');
    EXPECT_TRUE(ContentActionSourceProcessor::processFileNow(write("limit.txt", limit)));
    const auto over = ContentActionSourceProcessor::processFileNow(write("over.txt", limit + "b"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Case::fileTooLarge);
    EXPECT_EQ(over.error().actualBytes, ContentActionSourceProcessor::maximumFileBytes + 1);
}

TEST_F(ContentActionSourceProcessorTest, AFifoOrADeviceIsRefusedWithoutWaiting)
{
    const QString fifo = folder.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    for (const QString& path : { fifo, QStringLiteral("/dev/zero") }) {
        const auto refused = ContentActionSourceProcessor::processFileNow(path);
        ASSERT_FALSE(refused) << path.toStdString();
        EXPECT_EQ(refused.error().kind, Case::unsupportedFileType) << path.toStdString();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    const auto missing = ContentActionSourceProcessor::processFileNow(folder.filePath(QStringLiteral("missing.txt")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Case::unreadableFile);
}

TEST_F(ContentActionSourceProcessorTest, PDFTextLayersAndPagesWithoutOne)
{
    const auto whole = ContentActionSourceProcessor::processFileNow(pdf("whole.pdf", { "First page", "Second page" }));
    ASSERT_TRUE(whole) << int(whole.error().kind);
    EXPECT_EQ(whole->kind, ContentActionSourceKind::pdfText);
    EXPECT_TRUE(whole->text.contains(QStringLiteral("First page")));
    EXPECT_TRUE(whole->text.contains(QStringLiteral("Second page")));
    EXPECT_FALSE(whole->warning);

    const auto partial = ContentActionSourceProcessor::processFileNow(pdf("partial.pdf", { "Readable", QString() }));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->warning, ContentActionSourceWarning::partialPDFText);

    const auto scanned = ContentActionSourceProcessor::processFileNow(pdf("scanned.pdf", { QString() }));
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().kind, Case::emptyContent);
}

TEST_F(ContentActionSourceProcessorTest, ImagesAreMeasuredBeforeDecodingAndRecognisedHere)
{
    const auto read = ContentActionSourceProcessor::processFileNow(image("sign.png", QSize(900, 200), "HELLO WORLD"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, ContentActionSourceKind::imageOCR);
    EXPECT_EQ(read->extractionMode, ContentActionExtractionMode::localOCR);
    EXPECT_TRUE(read->text.contains(QStringLiteral("HELLO"))) << read->text.toStdString();

    const auto huge = ContentActionSourceProcessor::processFileNow(image("huge.png", QSize(5000, 4001), QString()));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().kind, Case::imageTooLarge);
    EXPECT_EQ(huge.error().pixelCount, 5000LL * 4001LL);

    const auto blank = ContentActionSourceProcessor::processFileNow(image("blank.png", QSize(300, 300), QString()));
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().kind, Case::emptyContent);
}

} // namespace
} // namespace venkal
