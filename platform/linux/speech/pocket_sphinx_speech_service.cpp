#include "platform/linux/speech/pocket_sphinx_speech_service.h"

#include "platform/system/process/heap_release.h"
#include "platform/system/tasks/thread_name.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <err.h>
#include <pocketsphinx.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace venkal {

namespace {

constexpr auto kSphinxLocale = "en-US";
constexpr auto kSphinxErrorDomain = "PocketSphinx";
enum SphinxErrorCode { sphinxModelLoadFailed = 1, sphinxUtteranceFailed = 2, sphinxDecodeFailed = 3 };

struct SphinxModelPaths {
    QString acoustic;
    QString languageModel;
    QString dictionary;
};

SphinxModelPaths sphinxPaths(const QString& root)
{
    const QString base = root + QStringLiteral("/en-us/");
    return { base + QStringLiteral("en-us"), base + QStringLiteral("en-us.lm.bin"),
        base + QStringLiteral("cmudict-en-us.dict") };
}

// The recognizer's library is loaded with the first decoder, not with the program: it brings
// a numerics stack (LAPACK, BLAS, the Fortran runtime) that the dynamic loader would otherwise
// map and relocate at every start, a fifth of the loader's work, for a feature that may never
// be used. The headers give the types; the functions come from the library once it is loaded.
struct SphinxLibrary {
    decltype(&ps_args) args = nullptr;
    decltype(&ps_init) init = nullptr;
    decltype(&ps_free) freeDecoder = nullptr;
    decltype(&ps_start_utt) startUtterance = nullptr;
    decltype(&ps_end_utt) endUtterance = nullptr;
    decltype(&ps_process_raw) processRaw = nullptr;
    decltype(&ps_get_in_speech) inSpeech = nullptr;
    decltype(&ps_get_hyp) hypothesis = nullptr;
    decltype(&cmd_ln_init) configure = nullptr;
    decltype(&cmd_ln_free_r) freeConfiguration = nullptr;
    decltype(&err_set_logfp) setLogFile = nullptr;

    bool isLoaded() const { return args && init && freeDecoder && startUtterance && endUtterance && processRaw && inSpeech
            && hypothesis && configure && freeConfiguration && setLogFile; }

    // Loaded once per process and never unloaded: idle decoders outlive every analysis.
    static const SphinxLibrary& shared()
    {
        static const SphinxLibrary library = load();
        return library;
    }

private:
    template <class Function> static void resolve(void* handle, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(::dlsym(handle, name));
    }

    static SphinxLibrary load()
    {
        SphinxLibrary library;
        void* handle = nullptr;
        for (const char* name : { "libpocketsphinx.so.3", "libpocketsphinx.so" }) {
            if ((handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)))
                break;
        }
        if (!handle)
            return library;
        resolve(handle, "ps_args", library.args);
        resolve(handle, "ps_init", library.init);
        resolve(handle, "ps_free", library.freeDecoder);
        resolve(handle, "ps_start_utt", library.startUtterance);
        resolve(handle, "ps_end_utt", library.endUtterance);
        resolve(handle, "ps_process_raw", library.processRaw);
        resolve(handle, "ps_get_in_speech", library.inSpeech);
        resolve(handle, "ps_get_hyp", library.hypothesis);
        // The configuration and the log belong to its base library, which it loads.
        resolve(handle, "cmd_ln_init", library.configure);
        resolve(handle, "cmd_ln_free_r", library.freeConfiguration);
        resolve(handle, "err_set_logfp", library.setLogFile);
        if (library.setLogFile)
            library.setLogFile(nullptr);
        return library;
    }
};

// Idle decoders, kept loaded for a while after their analysis ended. One thread frees them
// once their time is up and ends when none is left.
class SphinxLingeringDecoders {
public:
    static SphinxLingeringDecoders& shared()
    {
        static auto* decoders = new SphinxLingeringDecoders; // lives as long as the process
        return *decoders;
    }

    ps_decoder_t* take(const QString& root)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
            if (it->root == root) {
                ps_decoder_t* decoder = it->decoder;
                m_idle.erase(it);
                return decoder;
            }
        }
        return nullptr;
    }

    void put(const QString& root, ps_decoder_t* decoder, std::chrono::milliseconds lingering)
    {
        std::lock_guard lock(m_mutex);
        const auto expiry = std::chrono::steady_clock::now() + lingering;
        // Kept in order of expiry: the sweep frees from the front.
        auto before = m_idle.end();
        while (before != m_idle.begin() && std::prev(before)->expiry > expiry)
            --before;
        m_idle.insert(before, { root, decoder, expiry });
        if (!m_sweeping) {
            m_sweeping = true;
            std::thread([this] { sweep(); }).detach();
        }
        m_changed.notify_all();
    }

    int idleCount()
    {
        std::lock_guard lock(m_mutex);
        return int(m_idle.size()) + m_freeing;
    }

private:
    struct Idle {
        QString root;
        ps_decoder_t* decoder;
        std::chrono::steady_clock::time_point expiry;
    };

    void sweep()
    {
        nameThisThread("decoder-sweep");
        std::unique_lock lock(m_mutex);
        while (!m_idle.empty()) {
            const auto next = m_idle.front().expiry;
            m_changed.wait_until(lock, next);
            const auto now = std::chrono::steady_clock::now();
            std::vector<ps_decoder_t*> expired;
            while (!m_idle.empty() && m_idle.front().expiry <= now) {
                expired.push_back(m_idle.front().decoder);
                m_idle.pop_front();
            }
            if (expired.empty())
                continue;
            m_freeing += int(expired.size());
            // Freed outside the lock: a recording that starts meanwhile takes another decoder
            // or loads one without waiting for this.
            lock.unlock();
            for (ps_decoder_t* decoder : expired)
                SphinxLibrary::shared().freeDecoder(decoder);
            // A decoder is some 65 MiB of blocks below the mapping threshold, allocated on a
            // recognizer's worker among the blocks other threads keep in the same arena: freed,
            // they stayed resident for good (an idle program 60 MiB over its memory before the
            // first dictation), since an arena gives back only the free top beyond its trim
            // threshold. Every whole free page goes back now.
            HeapRelease::releaseFreePages();
            lock.lock();
            m_freeing -= int(expired.size());
        }
        m_sweeping = false;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Idle> m_idle;
    int m_freeing = 0; // taken off the list, being freed and given back
    bool m_sweeping = false;
};

ps_decoder_t* loadSphinxDecoder(const QString& root)
{
    const SphinxLibrary& sphinx = SphinxLibrary::shared();
    if (!sphinx.isLoaded())
        return nullptr;
    const SphinxModelPaths paths = sphinxPaths(root);
    const QByteArray acoustic = QFileInfo(paths.acoustic).absoluteFilePath().toLocal8Bit();
    const QByteArray languageModel = QFileInfo(paths.languageModel).absoluteFilePath().toLocal8Bit();
    const QByteArray dictionary = QFileInfo(paths.dictionary).absoluteFilePath().toLocal8Bit();
    // Beams a little narrower than the defaults keep decoding well below real time on one core
    // with hardly any loss on dictation. The acoustic model's files are mapped from the page
    // cache where the library can (its model definition: 7 MiB less of the process's own
    // memory); this version reads the language model's binary and the dictionary into memory
    // whatever it is told.
    cmd_ln_t* config = sphinx.configure(nullptr, sphinx.args(), TRUE, "-hmm", acoustic.constData(), "-lm",
        languageModel.constData(), "-dict", dictionary.constData(), "-logfn", "/dev/null", "-mmap", "yes", "-beam", "1e-40",
        "-wbeam", "1e-30", "-pbeam", "1e-40", "-maxhmmpf", "3000", "-maxwpf", "10", "-pl_window", "5", "-topn", "2",
        nullptr);
    if (!config)
        return nullptr;
    ps_decoder_t* decoder = sphinx.init(config);
    sphinx.freeConfiguration(config);
    return decoder;
}

// The hypothesis as words: alternate pronunciations ("read(2)") and fillers ("<sil>",
// "[NOISE]") never reach the transcript.
QString sphinxWords(const char* hypothesis)
{
    if (!hypothesis)
        return {};
    static const QRegularExpression alternate(QStringLiteral("\\(\\d+\\)$"));
    QStringList words;
    const QStringList tokens = QString::fromUtf8(hypothesis).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString token : tokens) {
        if (token.startsWith(QLatin1Char('<')) || token.startsWith(QLatin1Char('[')))
            continue;
        token.remove(alternate);
        if (!token.isEmpty())
            words.append(token);
    }
    return words.join(QLatin1Char(' '));
}

class SphinxAnalysis : public SpeechAnalysis {
public:
    SphinxAnalysis(QString root, std::chrono::milliseconds lingering) : m_root(std::move(root)), m_lingering(lingering)
    {
    }
    ~SphinxAnalysis() override { release(); }

    Result<Done, SpeechRecognitionError> prepare(const QStringList& contextualStrings) override
    {
        // The language model has no slot for ad-hoc terms; they are taken and left unused.
        Q_UNUSED(contextualStrings);
        m_decoder = SphinxLingeringDecoders::shared().take(m_root);
        if (!m_decoder)
            m_decoder = loadSphinxDecoder(m_root);
        if (!m_decoder)
            return Unexpected { SpeechRecognitionError { QString::fromLatin1(kSphinxErrorDomain), sphinxModelLoadFailed } };
        if (SphinxLibrary::shared().startUtterance(m_decoder) < 0)
            return utteranceFailure();
        return Done {};
    }

    SpeechUpdates analyze(std::span<const std::int16_t> samples) override
    {
        if (!m_decoder)
            return utteranceFailure();
        const SphinxLibrary& sphinx = SphinxLibrary::shared();
        if (sphinx.processRaw(m_decoder, samples.data(), samples.size(), FALSE, FALSE) < 0)
            return Unexpected { SpeechRecognitionError { QString::fromLatin1(kSphinxErrorDomain), sphinxDecodeFailed } };
        QList<SpeechRecognitionUpdate> updates;
        if (sphinx.inSpeech(m_decoder)) {
            m_inUtterance = true;
            const QString words = sphinxWords(sphinx.hypothesis(m_decoder, nullptr));
            if (words != m_hypothesis) {
                m_hypothesis = words;
                updates.append({ separated(words), false });
            }
        } else if (m_inUtterance) {
            // The decoder heard the end of an utterance: its words are final.
            if (!endUtterance(updates))
                return utteranceFailure();
            if (sphinx.startUtterance(m_decoder) < 0)
                return utteranceFailure();
        }
        return updates;
    }

    SpeechUpdates finalize() override
    {
        if (!m_decoder)
            return utteranceFailure();
        QList<SpeechRecognitionUpdate> updates;
        const bool ended = endUtterance(updates);
        release(false);
        if (!ended)
            return utteranceFailure();
        return updates;
    }

    void cancel() override { release(); }

private:
    Unexpected<SpeechRecognitionError> utteranceFailure() const
    {
        return Unexpected { SpeechRecognitionError { QString::fromLatin1(kSphinxErrorDomain), sphinxUtteranceFailed } };
    }

    QString separated(const QString& words) const
    {
        return m_hadFinal && !words.isEmpty() ? QLatin1Char(' ') + words : words;
    }

    bool endUtterance(QList<SpeechRecognitionUpdate>& updates)
    {
        const SphinxLibrary& sphinx = SphinxLibrary::shared();
        if (sphinx.endUtterance(m_decoder) < 0)
            return false;
        const QString words = sphinxWords(sphinx.hypothesis(m_decoder, nullptr));
        if (!words.isEmpty()) {
            updates.append({ separated(words), true });
            m_hadFinal = true;
        } else if (!m_hypothesis.isEmpty()) {
            // The shown hypothesis came to nothing: take it back.
            updates.append({ QString(), false });
        }
        m_hypothesis.clear();
        m_inUtterance = false;
        return true;
    }

    void release(bool endsUtterance = true)
    {
        if (!m_decoder)
            return;
        if (endsUtterance)
            SphinxLibrary::shared().endUtterance(m_decoder);
        SphinxLingeringDecoders::shared().put(m_root, m_decoder, m_lingering);
        m_decoder = nullptr;
    }

    QString m_root;
    std::chrono::milliseconds m_lingering;
    ps_decoder_t* m_decoder = nullptr;
    QString m_hypothesis;
    bool m_inUtterance = false;
    bool m_hadFinal = false;
};

} // namespace

QString PocketSphinxSpeechService::defaultModelRoot()
{
    return QStringLiteral("/usr/share/pocketsphinx/model");
}

PocketSphinxSpeechService::PocketSphinxSpeechService(QString modelRoot, std::chrono::milliseconds lingering)
    : m_modelRoot(std::move(modelRoot)), m_lingering(lingering)
{
}

int PocketSphinxSpeechService::idleDecoderCount()
{
    return SphinxLingeringDecoders::shared().idleCount();
}

bool PocketSphinxSpeechService::modelFilesPresent() const
{
    const SphinxModelPaths paths = sphinxPaths(m_modelRoot);
    return QFileInfo(paths.acoustic + QStringLiteral("/mdef")).isFile() && QFileInfo(paths.languageModel).isFile()
        && QFileInfo(paths.dictionary).isFile();
}

std::optional<QString> PocketSphinxSpeechService::supportedLocale(const QString& identifier)
{
    const QString language = identifier.trimmed().section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
    if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kSphinxLocale);
    return std::nullopt;
}

QStringList PocketSphinxSpeechService::installedLocales()
{
    return modelFilesPresent() ? QStringList { QString::fromLatin1(kSphinxLocale) } : QStringList {};
}

SpeechAssetStatus PocketSphinxSpeechService::assetStatus(const QString& locale)
{
    if (locale != QLatin1String(kSphinxLocale))
        return SpeechAssetStatus::unsupported;
    return modelFilesPresent() ? SpeechAssetStatus::installed : SpeechAssetStatus::supported;
}

bool PocketSphinxSpeechService::installAssets(const QString& locale)
{
    // Models come with the system's packages; nothing is fetched or installed from here.
    Q_UNUSED(locale);
    return false;
}

std::optional<SpeechAudioFormat> PocketSphinxSpeechService::bestAudioFormat(
    const QString& locale, const SpeechAudioFormat& offered)
{
    Q_UNUSED(offered);
    if (locale != QLatin1String(kSphinxLocale))
        return std::nullopt;
    // The English acoustic model is trained on 16 kHz mono.
    return SpeechAudioFormat { 16000, 1 };
}

std::unique_ptr<SpeechAnalysis> PocketSphinxSpeechService::makeAnalysis(
    const QString& locale, const SpeechAudioFormat& format)
{
    if (locale != QLatin1String(kSphinxLocale) || format != SpeechAudioFormat { 16000, 1 })
        return nullptr;
    return std::make_unique<SphinxAnalysis>(m_modelRoot, m_lingering);
}

} // namespace venkal
