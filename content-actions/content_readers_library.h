#pragma once

#include "content-actions/readers/content_readers_api.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The readers' module (readers/): the PDF text layers, the OCR engine and the language
// recognizer, loaded with the first call that needs them rather than with the program. A
// missing module, or a library it needs, makes every reading fail as unreadable and leaves the
// language undetected; nothing else breaks.
class ContentReadersLibrary {
public:
    enum class PdfReading { read, unreadable, stopped };
    struct Recognition {
        QString text;
        int meanConfidence = 0; // 0 to 100
    };
    // The recognizer's own language codes.
    struct LanguageSummary {
        int dominant = 0;
        int top3[3] = { 0, 0, 0 };
        int percent3[3] = { 0, 0, 0 };
    };

    // The module for this program, loaded by the first caller on any thread, once per process,
    // and never unloaded: installed beside the program (<bin>/../lib/venkal/), else where the
    // build tree built it.
    static const ContentReadersLibrary& shared();
    // The module at this path, loaded now (tests point it at one that does not exist).
    static ContentReadersLibrary load(const QString& path);

    bool isLoaded() const { return m_pdfPages && m_recognise && m_freeText && m_language; }
    // Why the module is not loaded (its path and the loader's message); empty once loaded.
    const QString& error() const { return m_error; }

    // Hands each page's text to `page` in order (empty for a page without a text layer); `page`
    // answers false to stop. Unreadable also when the document is locked.
    PdfReading pdfPages(const QByteArray& bytes, const std::function<bool(const QString&)>& page) const;
    // The text in an 8-bit grayscale image; none when the English model does not initialise.
    std::optional<Recognition> recognise(const uchar* pixels, int width, int height, int bytesPerLine) const;
    std::optional<LanguageSummary> language(const QByteArray& utf8) const;

private:
    ContentReadersLibrary() = default;

    VenkalContentReadersPdfPages m_pdfPages = nullptr;
    VenkalContentReadersRecognise m_recognise = nullptr;
    VenkalContentReadersFreeText m_freeText = nullptr;
    VenkalContentReadersLanguage m_language = nullptr;
    QString m_error;
};

} // namespace venkal
