// The readers of picked files and the language recognizer, in a module of their own: their
// libraries (a PDF renderer, an OCR engine with its image library, the recognizer) are mapped
// only once a file is picked or a language is detected, not at every start.

#include "content-actions/readers/content_readers_api.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <compact_lang_det.h>
#include <poppler-qt6.h>
#include <tesseract/baseapi.h>

#include <limits>
#include <memory>
#include <type_traits>

#define VENKAL_EXPORT extern "C" __attribute__((visibility("default")))

VENKAL_EXPORT int venkal_content_readers_pdf_pages(const char* bytes, std::size_t size, VenkalContentReadersPdfPage page,
    void* context)
{
    if (!bytes || !page || size > std::size_t(std::numeric_limits<qsizetype>::max()))
        return venkalContentReadersPdfUnreadable;
    // No exception may cross into the program through these C functions.
    try {
        const std::unique_ptr<Poppler::Document> document
            = Poppler::Document::loadFromData(QByteArray(bytes, qsizetype(size)));
        if (!document || document->isLocked())
            return venkalContentReadersPdfUnreadable;
        const int count = document->numPages();
        for (int index = 0; index < count; ++index) {
            const std::unique_ptr<Poppler::Page> read = document->page(index);
            const QByteArray text = read ? read->text(QRectF()).toUtf8() : QByteArray();
            if (page(context, text.constData(), std::size_t(text.size())) != 0)
                return venkalContentReadersPdfStopped;
        }
        return count;
    } catch (...) {
        return venkalContentReadersPdfUnreadable;
    }
}

VENKAL_EXPORT int venkal_content_readers_recognise(const unsigned char* pixels, int width, int height, int bytesPerLine,
    char** utf8, int* confidence)
{
    *utf8 = nullptr;
    *confidence = 0;
    try {
        tesseract::TessBaseAPI engine;
        // The English model Debian installs; nothing is ever downloaded.
        if (engine.Init(nullptr, "eng") != 0)
            return venkalContentReadersOcrNoModel;
        engine.SetImage(pixels, width, height, 1, bytesPerLine);
        std::unique_ptr<char[]> text(engine.GetUTF8Text());
        *confidence = engine.MeanTextConf();
        engine.End();
        *utf8 = text.release();
        return 0;
    } catch (...) {
        return venkalContentReadersOcrNoModel;
    }
}

VENKAL_EXPORT void venkal_content_readers_free_text(char* utf8)
{
    delete[] utf8; // the engine allocates its text with new[]
}

VENKAL_EXPORT int venkal_content_readers_language(const char* utf8, int size, int* top3, int* percent3)
{
    CLD2::Language languages[3] = { CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE };
    int percents[3] = { 0, 0, 0 };
    int textBytes = 0;
    bool reliable = false;
    const CLD2::Language dominant
        = CLD2::DetectLanguageSummary(utf8, size, true, languages, percents, &textBytes, &reliable);
    for (int i = 0; i < 3; ++i) {
        top3[i] = int(languages[i]);
        percent3[i] = percents[i];
    }
    return int(dominant);
}

// The program calls them through these types.
static_assert(std::is_same_v<decltype(&venkal_content_readers_pdf_pages), VenkalContentReadersPdfPages>);
static_assert(std::is_same_v<decltype(&venkal_content_readers_recognise), VenkalContentReadersRecognise>);
static_assert(std::is_same_v<decltype(&venkal_content_readers_free_text), VenkalContentReadersFreeText>);
static_assert(std::is_same_v<decltype(&venkal_content_readers_language), VenkalContentReadersLanguage>);
