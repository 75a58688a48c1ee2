#include "content-actions/content_readers_library.h"

#include "content-actions/readers/content_readers_api.h"
#include "platform/linux/loadable_module.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <limits>
#include <mutex>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(contentReadersLog, "venkal.content-actions")

constexpr auto kContentReadersFileName = "libvenkal-content-readers.so";

QString contentReadersPath()
{
#ifdef VENKAL_CONTENT_READERS_BUILD_PATH
    return loadableModulePath(kContentReadersFileName, VENKAL_CONTENT_READERS_BUILD_PATH);
#else
    return loadableModulePath(kContentReadersFileName, nullptr);
#endif
}

template <class Function> bool resolveContentReader(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

} // namespace

const ContentReadersLibrary& ContentReadersLibrary::shared()
{
    static std::once_flag once;
    static const ContentReadersLibrary* library = nullptr; // lives as long as the process
    std::call_once(once, [] {
        library = new ContentReadersLibrary(load(contentReadersPath()));
        if (!library->isLoaded())
            qCWarning(contentReadersLog).noquote() << "The file readers are unavailable:" << library->error();
    });
    return *library;
}

ContentReadersLibrary ContentReadersLibrary::load(const QString& path)
{
    ContentReadersLibrary library;
    void* handle = openLoadableModule(path, kContentReadersFileName, library.m_error);
    if (!handle)
        return library;
    VenkalContentReadersPdfPages pdfPages = nullptr;
    VenkalContentReadersRecognise recognise = nullptr;
    VenkalContentReadersFreeText freeText = nullptr;
    VenkalContentReadersLanguage language = nullptr;
    const bool complete = resolveContentReader(handle, VENKAL_CONTENT_READERS_PDF_PAGES, pdfPages)
        && resolveContentReader(handle, VENKAL_CONTENT_READERS_RECOGNISE, recognise)
        && resolveContentReader(handle, VENKAL_CONTENT_READERS_FREE_TEXT, freeText)
        && resolveContentReader(handle, VENKAL_CONTENT_READERS_LANGUAGE, language);
    if (!complete) {
        library.m_error = QStringLiteral("%1 lacks a reader function").arg(path);
        return library;
    }
    library.m_pdfPages = pdfPages;
    library.m_recognise = recognise;
    library.m_freeText = freeText;
    library.m_language = language;
    return library;
}

ContentReadersLibrary::PdfReading ContentReadersLibrary::pdfPages(
    const QByteArray& bytes, const std::function<bool(const QString&)>& page) const
{
    if (!isLoaded())
        return PdfReading::unreadable;
    const VenkalContentReadersPdfPage deliver = [](void* context, const char* utf8, std::size_t size) -> int {
        const auto& reader = *static_cast<const std::function<bool(const QString&)>*>(context);
        return reader(QString::fromUtf8(utf8, qsizetype(size))) ? 0 : 1;
    };
    auto* context = const_cast<std::function<bool(const QString&)>*>(&page);
    const int pages = m_pdfPages(bytes.constData(), std::size_t(bytes.size()), deliver, context);
    if (pages == venkalContentReadersPdfStopped)
        return PdfReading::stopped;
    return pages < 0 ? PdfReading::unreadable : PdfReading::read;
}

std::optional<ContentReadersLibrary::Recognition> ContentReadersLibrary::recognise(
    const uchar* pixels, int width, int height, int bytesPerLine) const
{
    if (!isLoaded())
        return std::nullopt;
    char* utf8 = nullptr;
    int confidence = 0;
    if (m_recognise(pixels, width, height, bytesPerLine, &utf8, &confidence) != 0)
        return std::nullopt;
    Recognition recognition { QString::fromUtf8(utf8), confidence };
    m_freeText(utf8);
    return recognition;
}

std::optional<ContentReadersLibrary::LanguageSummary> ContentReadersLibrary::language(const QByteArray& utf8) const
{
    if (!isLoaded() || utf8.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    LanguageSummary summary;
    summary.dominant = m_language(utf8.constData(), int(utf8.size()), summary.top3, summary.percent3);
    return summary;
}

} // namespace venkal
