#pragma once

// The functions of the content readers' module (libvenkal-content-readers.so), which the program
// loads on first use. Plain C types only: the module and the program agree on nothing else.

#include <cstddef>

extern "C" {

// A page's text (UTF-8, not terminated); returns nonzero to stop the reading.
using VenkalContentReadersPdfPage = int (*)(void* context, const char* utf8, std::size_t size);

// The text of each page of a PDF, in order, one call of `page` each (an empty text for a page
// without a text layer). Returns the number of pages, -1 when the document cannot be read or
// is locked, -2 when `page` stopped the reading.
using VenkalContentReadersPdfPages = int (*)(const char* bytes, std::size_t size, VenkalContentReadersPdfPage page,
    void* context);
constexpr int venkalContentReadersPdfUnreadable = -1;
constexpr int venkalContentReadersPdfStopped = -2;

// The text recognised in an 8-bit grayscale image with the English model, and the mean
// confidence (0 to 100). Returns 0 and sets *utf8 (terminated, possibly null, freed with
// venkal_content_readers_free_text) and *confidence; venkalContentReadersOcrNoModel when the
// model does not initialise.
using VenkalContentReadersRecognise = int (*)(const unsigned char* pixels, int width, int height, int bytesPerLine,
    char** utf8, int* confidence);
using VenkalContentReadersFreeText = void (*)(char* utf8);
constexpr int venkalContentReadersOcrNoModel = 1;

// The language of a UTF-8 text: the dominant one is returned, the top three and the percent of
// the text each holds are written; all are the recognizer's own language codes.
using VenkalContentReadersLanguage = int (*)(const char* utf8, int size, int* top3, int* percent3);

} // extern "C"

// Their names in the module.
#define VENKAL_CONTENT_READERS_PDF_PAGES "venkal_content_readers_pdf_pages"
#define VENKAL_CONTENT_READERS_RECOGNISE "venkal_content_readers_recognise"
#define VENKAL_CONTENT_READERS_FREE_TEXT "venkal_content_readers_free_text"
#define VENKAL_CONTENT_READERS_LANGUAGE "venkal_content_readers_language"
