#include "tests/support/desktop/dictation_session.h"

#include "account/signin/firebase_fallback_session_store.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/linux/secret_service_secret_store.h"
#include "platform/system/process/info_dictionary.h"
#include "platform/system/time/reference_date.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "tests/support/services/private_pulse_server.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace venkal::testing {

namespace {

// The API key the identity service and the program agree on; a test value, never a secret.
constexpr const char* kSessionApiKey = "test-api-key";

// The origin the test backend printed on a line that starts with `label` ("backend: http://...").
QString sessionPrintedOrigin(const QByteArray& output, const QByteArray& label)
{
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith(label))
            continue;
        const QByteArray origin = line.mid(label.size()).split(' ').value(0).trimmed();
        const QUrl url(QString::fromUtf8(origin));
        if (url.isValid() && url.host() == QLatin1String("127.0.0.1") && url.port() > 0)
            return QStringLiteral("http://127.0.0.1:%1").arg(url.port());
    }
    return {};
}

xcb_atom_t sessionAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

qint64 monotonicMicroseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// ---- LoggedChild

LoggedChild::LoggedChild(QString name, QString logPath)
    : m_name(std::move(name))
    , m_logPath(std::move(logPath))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { collect(); });
}

LoggedChild::~LoggedChild()
{
    if (m_process.state() != QProcess::NotRunning)
        terminate(std::chrono::seconds(5));
}

bool LoggedChild::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    if (!QFile::exists(program)) {
        m_error = QStringLiteral("%1 is not built: %2").arg(m_name, program);
        return false;
    }
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(m_name, m_process.errorString());
        return false;
    }
    return true;
}

void LoggedChild::collect()
{
    const QByteArray more = m_process.readAllStandardOutput();
    if (more.isEmpty())
        return;
    m_output += more;
    QFile log(m_logPath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(more);
}

QByteArray LoggedChild::output()
{
    collect();
    return m_output;
}

bool LoggedChild::waitForOutput(const QByteArray& text)
{
    return static_cast<bool>(waitUntil(
               [&] {
                   collect();
                   return m_output.contains(text) || m_process.state() == QProcess::NotRunning;
               },
               "a child program's output"))
        && m_output.contains(text);
}

bool LoggedChild::terminate(std::chrono::milliseconds patience)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    const bool ended = m_process.waitForFinished(int(patience.count()));
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    collect();
    return ended;
}

// ---- MicrophoneFeed

MicrophoneFeed::MicrophoneFeed(QString fifo)
    : m_fifo(std::move(fifo))
    , m_thread([this] { run(); })
{
}

MicrophoneFeed::~MicrophoneFeed()
{
    m_stop = true;
    m_thread.join();
}

void MicrophoneFeed::play(std::vector<float> samples)
{
    std::lock_guard guard(m_lock);
    m_queue.insert(m_queue.end(), samples.begin(), samples.end());
    m_open = true;
}

void MicrophoneFeed::release()
{
    m_open = false;
}

bool MicrophoneFeed::idle() const
{
    std::lock_guard guard(m_lock);
    return m_played >= m_queue.size();
}

bool MicrophoneFeed::heardThrough(std::chrono::milliseconds tail) const
{
    if (!idle() || !m_open)
        return false;
    const qint64 clipEnd = m_clipEndBytes.load();
    if (clipEnd < 0)
        return false;
    const qint64 tailBytes = qint64(tail.count()) * 48 * 2 * qint64(sizeof(float));
    return m_writtenBytes.load() - m_unreadBytes.load() >= clipEnd + tailBytes;
}

QString MicrophoneFeed::status() const
{
    std::lock_guard guard(m_lock);
    return QStringLiteral("%1 of %2 samples written, %3 stalled polls, write error %4, %5")
        .arg(m_played)
        .arg(m_queue.size())
        .arg(m_stalledPolls.load())
        .arg(m_writeErrno.load())
        .arg(m_stop ? QStringLiteral("stopped") : QStringLiteral("running"));
}

void MicrophoneFeed::run()
{
    // The pipe is written only from the first clip until release(), without a gap (silence
    // after the clip): a pipe written ahead of its reader would hand the recorder a burst no
    // microphone produces, and a writer that comes and goes makes the source stumble; either
    // way the recorder rightly fails the capture.
    int fd = -1;
    constexpr size_t chunkFloats = 480 * 2; // 10 ms of float32 stereo at 48 kHz
    auto deadline = std::chrono::steady_clock::now();
    while (!m_stop) {
        std::vector<float> chunk;
        bool silence = false;
        {
            std::lock_guard guard(m_lock);
            const size_t take = std::min(m_queue.size() - m_played, chunkFloats);
            chunk.assign(m_queue.begin() + std::ptrdiff_t(m_played), m_queue.begin() + std::ptrdiff_t(m_played + take));
        }
        if (chunk.empty() && m_open) {
            chunk.assign(chunkFloats, 0.0f);
            silence = true;
        }
        if (chunk.empty()) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            deadline = std::chrono::steady_clock::now();
            continue;
        }
        if (fd < 0) {
            fd = ::open(m_fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            m_connected = true;
            m_writtenBytes = 0;
            m_unreadBytes = 0;
            m_clipEndBytes = -1;
            deadline = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_until(deadline);
        deadline += std::chrono::milliseconds(10);
        const char* bytes = reinterpret_cast<const char*>(chunk.data());
        size_t left = chunk.size() * sizeof(float);
        while (left > 0 && !m_stop) {
            pollfd writable { fd, POLLOUT, 0 };
            if (::poll(&writable, 1, 200) <= 0) {
                ++m_stalledPolls;
                continue;
            }
            const ssize_t written = ::write(fd, bytes, left);
            if (written < 0 && errno == EAGAIN)
                continue;
            if (written <= 0) {
                m_writeErrno = written < 0 ? errno : -1;
                m_stop = true;
                break;
            }
            bytes += written;
            left -= size_t(written);
            m_writtenBytes += written;
        }
        // What the sound server has not read yet (a pipe answers this at either end).
        int unread = 0;
        if (::ioctl(fd, FIONREAD, &unread) == 0)
            m_unreadBytes = unread;
        if (!silence) {
            std::lock_guard guard(m_lock);
            m_played += chunk.size();
            if (m_played >= m_queue.size())
                m_clipEndBytes = m_writtenBytes.load();
        }
    }
    if (fd >= 0)
        ::close(fd);
}

// ---- SpokenClip

SpokenClip SpokenClip::make(const QString& words, const QString& folder)
{
    SpokenClip clip;
    for (const char* tool : { "espeak-ng", "sox", "soxi" }) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            clip.error = QStringLiteral("%1 is not installed (Debian package %2)")
                             .arg(QLatin1String(tool), QLatin1String(std::strcmp(tool, "espeak-ng") == 0 ? "espeak-ng" : "sox"));
            return clip;
        }
    }
    clip.wavPath = QDir(folder).filePath(QStringLiteral("spoken.wav"));
    const QString raw = QDir(folder).filePath(QStringLiteral("spoken.f32"));
    QProcess speak;
    speak.start(QStringLiteral("espeak-ng"), { QStringLiteral("-w"), clip.wavPath, words });
    if (!speak.waitForFinished(20000) || speak.exitCode() != 0) {
        clip.error = QStringLiteral("espeak-ng failed: ") + QString::fromLocal8Bit(speak.readAllStandardError());
        return clip;
    }
    QProcess convert;
    convert.start(QStringLiteral("sox"),
        { clip.wavPath, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"), QStringLiteral("floating-point"),
            QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-r"),
            QStringLiteral("48000"), raw });
    if (!convert.waitForFinished(20000) || convert.exitCode() != 0) {
        clip.error = QStringLiteral("sox failed: ") + QString::fromLocal8Bit(convert.readAllStandardError());
        return clip;
    }
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) {
        clip.error = QStringLiteral("cannot read ") + raw;
        return clip;
    }
    const QByteArray bytes = file.readAll();
    clip.samples.resize(size_t(bytes.size()) / sizeof(float));
    std::memcpy(clip.samples.data(), bytes.constData(), clip.samples.size() * sizeof(float));
    clip.seconds = double(clip.samples.size()) / 2.0 / 48000.0;
    return clip;
}

// ---- DesktopWindows

struct DesktopWindows::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    QRect screen;
    xcb_atom_t roleAtom = XCB_ATOM_NONE;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
};

DesktopWindows::DesktopWindows(const QByteArray& displayName)
    : d(std::make_unique<Impl>())
{
    d->connection = xcb_connect(displayName.constData(), nullptr);
    if (xcb_connection_has_error(d->connection))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(d->connection)).data;
    d->root = screen->root;
    d->screen = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    d->roleAtom = sessionAtom(d->connection, "WM_WINDOW_ROLE");
    d->pidAtom = sessionAtom(d->connection, "_NET_WM_PID");
}

DesktopWindows::~DesktopWindows()
{
    if (d->connection)
        xcb_disconnect(d->connection);
}

bool DesktopWindows::isConnected() const
{
    return d->connection && !xcb_connection_has_error(d->connection);
}

QRect DesktopWindows::screen() const
{
    return d->screen;
}

std::optional<QImage> DesktopWindows::picture(const QRect& area)
{
    const QRect shown = area.intersected(d->screen);
    if (!isConnected() || shown.isEmpty())
        return std::nullopt;
    // The root window's pixels: without a compositor they are what the screen shows, frames and
    // all, at the screen's depth (24 bits in 32-bit pixels).
    xcb_get_image_reply_t* reply = xcb_get_image_reply(d->connection,
        xcb_get_image(d->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, d->root, qint16(shown.x()), qint16(shown.y()), quint16(shown.width()),
            quint16(shown.height()), ~0U),
        nullptr);
    if (!reply)
        return std::nullopt;
    const int length = xcb_get_image_data_length(reply);
    const bool whole = reply->depth == 24 && length == shown.width() * shown.height() * 4;
    std::optional<QImage> image;
    if (whole)
        image = QImage(xcb_get_image_data(reply), shown.width(), shown.height(), shown.width() * 4, QImage::Format_RGB32).copy();
    std::free(reply);
    return image;
}

bool DesktopWindows::savePicture(const QRect& area, const QString& path)
{
    const std::optional<QImage> image = picture(area);
    return image && image->save(path, "PNG");
}

quint32 DesktopWindows::inputFocus()
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr);
    const quint32 focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

bool DesktopWindows::isWithin(quint32 window, quint32 ancestor)
{
    for (int depth = 0; window != XCB_WINDOW_NONE && depth < 32; ++depth) {
        if (window == ancestor)
            return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d->connection, xcb_query_tree(d->connection, window), nullptr);
        if (!tree)
            return false;
        window = tree->parent;
        std::free(tree);
    }
    return false;
}

QList<QSize> DesktopWindows::iconSizes(quint32 window)
{
    QList<QSize> sizes;
    if (!isConnected())
        return sizes;
    // Each picture is its width and height, then its pixels: 256 pixels a side are 64 Ki of them.
    xcb_get_property_reply_t* property = xcb_get_property_reply(d->connection,
        xcb_get_property(d->connection, 0, window, sessionAtom(d->connection, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, 1u << 20), nullptr);
    if (property && property->type == XCB_ATOM_CARDINAL && property->format == 32) {
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(property));
        const qsizetype count = xcb_get_property_value_length(property) / 4;
        for (qsizetype at = 0; at + 2 <= count;) {
            const quint64 pixels = quint64(values[at]) * values[at + 1];
            // A picture said to run past the property's end ends the reading.
            if (pixels > quint64(count - at - 2))
                break;
            sizes.append(QSize(int(values[at]), int(values[at + 1])));
            at += 2 + qsizetype(pixels);
        }
    }
    std::free(property);
    return sizes;
}

std::optional<qint64> DesktopWindows::focusedProcess()
{
    xcb_window_t window = inputFocus();
    for (int depth = 0; window != XCB_WINDOW_NONE && window != d->root && depth < 32; ++depth) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(d->connection,
            xcb_get_property(d->connection, 0, window, d->pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool named = property && property->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(property) == 4;
        const qint64 pid = named ? qint64(*static_cast<const quint32*>(xcb_get_property_value(property))) : 0;
        std::free(property);
        if (named)
            return pid;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d->connection, xcb_query_tree(d->connection, window), nullptr);
        if (!tree)
            return std::nullopt;
        window = tree->parent;
        std::free(tree);
    }
    return std::nullopt;
}

QList<DesktopWindows::Placement> DesktopWindows::windowsWhere(const std::function<bool(quint32 window)>& matches)
{
    QList<Placement> found;
    if (!isConnected())
        return found;
    std::vector<xcb_window_t> pending { d->root };
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d->connection, xcb_query_tree(d->connection, window), nullptr);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        if (!matches(window))
            continue;
        Placement placement;
        placement.window = window;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            d->connection, xcb_get_window_attributes(d->connection, window), nullptr);
        placement.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(d->connection, xcb_get_geometry(d->connection, window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            d->connection, xcb_translate_coordinates(d->connection, window, d->root, 0, 0), nullptr);
        if (geometry && origin)
            placement.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        found.append(placement);
    }
    return found;
}

std::optional<QByteArray> DesktopWindows::roleOf(quint32 window)
{
    if (!isConnected())
        return std::nullopt;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        d->connection, xcb_get_property(d->connection, 0, window, d->roleAtom, XCB_ATOM_STRING, 0, 64), nullptr);
    if (!property)
        return std::nullopt;
    const QByteArray role = property->type == XCB_ATOM_NONE
        ? QByteArray()
        : QByteArray(static_cast<const char*>(xcb_get_property_value(property)), xcb_get_property_value_length(property));
    std::free(property);
    return role;
}

QList<DesktopWindows::Placement> DesktopWindows::windowsWithRole(const QByteArray& role)
{
    return windowsWhere([&](quint32 window) {
        const std::optional<QByteArray> found = roleOf(window);
        return found && !found->isEmpty() && *found == role;
    });
}

std::optional<DesktopWindows::Placement> DesktopWindows::ownerOf(quint32 window)
{
    if (!isConnected())
        return std::nullopt;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        d->connection, xcb_get_property(d->connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const xcb_window_t owner = property && property->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(property) >= 4
        ? *static_cast<const xcb_window_t*>(xcb_get_property_value(property))
        : xcb_window_t(XCB_WINDOW_NONE);
    std::free(property);
    if (owner == XCB_WINDOW_NONE)
        return std::nullopt;
    const QList<Placement> found = windowsWhere([owner](quint32 candidate) { return candidate == owner; });
    return found.isEmpty() ? std::nullopt : std::optional(found.front());
}

bool DesktopWindows::popupMenuShown()
{
    return !popupMenus().isEmpty();
}

QList<DesktopWindows::Placement> DesktopWindows::popupMenus()
{
    if (!isConnected())
        return {};
    // The toolkit maps a popup past the window manager (override-redirect) and names it a
    // normal window or a menu; its tooltips, the other unmanaged windows without a role, are
    // named tooltips, and the program's panels carry a role.
    const xcb_atom_t typeAtom = sessionAtom(d->connection, "_NET_WM_WINDOW_TYPE");
    const std::array<xcb_atom_t, 4> menuTypes { sessionAtom(d->connection, "_NET_WM_WINDOW_TYPE_NORMAL"),
        sessionAtom(d->connection, "_NET_WM_WINDOW_TYPE_POPUP_MENU"), sessionAtom(d->connection, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"),
        sessionAtom(d->connection, "_NET_WM_WINDOW_TYPE_COMBO") };
    const auto hasProperty = [&](xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                 const std::function<bool(const xcb_get_property_reply_t&)>& holds) {
        xcb_get_property_reply_t* reply
            = xcb_get_property_reply(d->connection, xcb_get_property(d->connection, 0, window, property, type, 0, 16), nullptr);
        const bool found = reply && reply->type != XCB_ATOM_NONE && holds(*reply);
        std::free(reply);
        return found;
    };
    const QList<Placement> menus = windowsWhere([&](quint32 window) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            d->connection, xcb_get_window_attributes(d->connection, window), nullptr);
        const bool unmanaged = attributes && attributes->override_redirect;
        std::free(attributes);
        if (!unmanaged)
            return false;
        if (const std::optional<QByteArray> role = roleOf(window); !role || !role->isEmpty())
            return false;
        return hasProperty(window, typeAtom, XCB_ATOM_ATOM, [&](const xcb_get_property_reply_t& reply) {
            const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(&reply));
            const int count = xcb_get_property_value_length(&reply) / int(sizeof(xcb_atom_t));
            return std::any_of(types, types + count,
                [&](xcb_atom_t type) { return std::find(menuTypes.begin(), menuTypes.end(), type) != menuTypes.end(); });
        });
    });
    QList<Placement> shown;
    std::copy_if(menus.begin(), menus.end(), std::back_inserter(shown), [](const Placement& menu) { return menu.viewable; });
    return shown;
}

// ---- InputFocusSampler

InputFocusSampler::InputFocusSampler(const QByteArray& displayName, quint32 expected)
    : m_expected(expected)
    , m_thread([this, displayName] { run(displayName); })
{
}

InputFocusSampler::~InputFocusSampler()
{
    stop();
}

void InputFocusSampler::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QStringList InputFocusSampler::strays() const
{
    std::lock_guard guard(m_lock);
    return m_strays;
}

void InputFocusSampler::run(QByteArray displayName)
{
    DesktopWindows windows(displayName);
    const qint64 started = monotonicMicroseconds();
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        const quint32 focus = windows.inputFocus();
        ++m_samples;
        if (!windows.isWithin(focus, m_expected)) {
            std::lock_guard guard(m_lock);
            if (m_strays.size() < 50)
                m_strays << QStringLiteral("window 0x%1 at +%2 ms")
                                .arg(focus, 0, 16)
                                .arg((monotonicMicroseconds() - started) / 1000);
        }
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
}

// ---- DictationSession

DictationSession::DictationSession(Options options)
    : m_options(std::move(options))
{
}

DictationSession::~DictationSession()
{
    // Venkal first, so that it never sees its desktop, bus or backend vanish under it.
    m_venkal.reset();
    m_clipboardOwner.reset();
    m_target.reset();
    m_windows.reset();
    m_backend.reset();
    m_microphone.reset();
    m_pulse.reset();
    m_tasks.reset();
    m_desktop.reset();
}

QStringList DictationSession::criticalLines() const
{
    return QString::fromUtf8(m_venkal->output()).split(QLatin1Char('\n')).filter(QStringLiteral(" critical: "));
}

QStringList DictationSession::programLinesHolding(const QByteArray& text)
{
    if (m_venkal)
        m_venkal->output(); // what the running program wrote last goes to its file first
    QStringList lines;
    for (const QString& path : std::as_const(m_venkalLogPaths)) {
        QFile log(path);
        if (!log.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.contains(text))
                lines << QString::fromUtf8(line);
        }
    }
    return lines;
}

QString DictationSession::keepLogs()
{
    if (!m_desktop)
        return {};
    // The desktop's folder lives in the test's temporary folder, which goes with the test: the
    // regular files (logs, request log, audio, the program's data) are copied out of it.
    m_venkal.reset();
    QString root = qEnvironmentVariable("VENKAL_E2E_LOGS");
    if (root.isEmpty())
        root = QStringLiteral("/tmp");
    QDir().mkpath(root);
    const QString kept = QDir(root).filePath(QStringLiteral("venkal-e2e-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"))));
    QDir().mkpath(kept);
    const QDir source(m_desktop->logDirectory());
    QDirIterator files(source.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > 50 * 1024 * 1024)
            continue;
        const QString target = QDir(kept).filePath(source.relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
    // The target app's and the clipboard owner's lines live in this process only.
    const auto keep = [&kept](const QString& name, const QString& text) {
        QFile file(QDir(kept).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    };
    if (m_target)
        keep(QStringLiteral("venkal-test-target-app.log"), m_target->transcript());
    if (m_clipboardOwner)
        keep(QStringLiteral("venkal-test-clipboard-owner.log"), m_clipboardOwner->transcript());
    return kept;
}

QString DictationSession::logDirectory() const
{
    return m_desktop ? m_desktop->logDirectory() : QString();
}

void DictationSession::pause() const
{
    if (m_options.pace.count() > 0)
        QTest::qWait(int(m_options.pace.count()));
}

QString DictationSession::venkalDataFolder() const
{
    return m_desktop->environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Venkal");
}

QString DictationSession::analyticsLogPath() const
{
    const QProcessEnvironment environment = m_desktop->environment();
    const QString stateHome = environment.value(QStringLiteral("XDG_STATE_HOME"), environment.value(QStringLiteral("HOME")) + QStringLiteral("/.local/state"));
    return stateHome + QLatin1Char('/') + InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"))
        + QStringLiteral("/logs/analytics.jsonl");
}

QString DictationSession::venkalConfigFolder() const
{
    return m_desktop->environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Venkal");
}

namespace {

// A data value of the program's own defaults document in `config`, read afresh.
QJsonDocument storedDefaultsDocument(const QString& config, const QString& key)
{
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    return QJsonDocument::fromJson(storedDefaultsCopy(domain, config + QLatin1Char('/') + domain)->dataValue(key).value_or(QByteArray()));
}

} // namespace

QString DictationSession::start()
{
    const QString missing = TestDesktop::missingProgram({ m_options.nested ? QStringLiteral("Xephyr") : QStringLiteral("Xvfb"),
        QStringLiteral("openbox"), QStringLiteral("dbus-daemon"), QStringLiteral("at-spi-bus-launcher"),
        QStringLiteral("gnome-keyring-daemon"), QStringLiteral("xdotool"), QStringLiteral("xclip") });
    if (!missing.isEmpty())
        return missing;

    TestDesktop::Options desktopOptions;
    desktopOptions.width = m_options.screen.width();
    desktopOptions.height = m_options.screen.height();
    desktopOptions.nested = m_options.nested;
    desktopOptions.keyring = m_options.secretService;
    desktopOptions.unlockPrompter = m_options.keyringUnlockPrompter;
    desktopOptions.notes = m_options.notes || m_options.notesConnector;
    if (m_options.otherTaskListDefault)
        desktopOptions.settings = QStringLiteral("[org/gnome/evolution]\ndefault-task-list='%1'\n").arg(otherTaskListSource());
    m_desktop = std::make_unique<TestDesktop>(desktopOptions);
    if (!m_desktop->isRunning())
        return QStringLiteral("the desktop: ") + m_desktop->errorText();
    m_windows = std::make_unique<DesktopWindows>(m_desktop->displayName());
    m_home = m_desktop->logDirectory() + QStringLiteral("/home");
    QDir().mkpath(m_home);

    m_pulse = std::make_unique<PrivatePulseServer>();
    if (const QString error = m_pulse->start(m_desktop->logDirectory() + QStringLiteral("/pulseaudio.log")); !error.isEmpty())
        return QStringLiteral("the sound server: ") + error;
    m_microphone = std::make_unique<MicrophoneFeed>(m_pulse->fifo());

    // A kept profile's account that is not a guest signs in again: the session's identity
    // service knows it, and its stores are read under its scope.
    if (!m_options.profile.isEmpty() && !m_options.signedInAccount) {
        const QJsonObject kept = storedDefaultsDocument(QDir(m_options.profile).filePath(QStringLiteral("config")),
            FirebaseFallbackSessionStore::standardDefaultsKey())
                                     .object();
        const QString uid = kept.value(QStringLiteral("uid")).toString();
        if (!uid.isEmpty() && !kept.value(QStringLiteral("isAnonymous")).toBool(true))
            m_options.signedInAccount = Options::SignedInAccount { uid };
    }
    if (const QString error = startBackend(); !error.isEmpty())
        return error;

    m_target = std::make_unique<TargetApp>(*m_desktop);
    if (!m_target->start())
        return QStringLiteral("the target application: ") + m_target->errorText();
    if (!m_target->setText(QStringLiteral("singleLine"), QStringLiteral("Note: ")))
        return QStringLiteral("the target's field: ") + m_target->errorText();

    m_clipboardOwner = std::make_unique<ClipboardOwnerProcess>(
        QStringList { QStringLiteral("--text"), QStringLiteral("keep-me") }, m_desktop->environment());
    if (!m_clipboardOwner->waitForEvent(QStringLiteral("owned")))
        return QStringLiteral("the clipboard owner did not take the clipboard: ") + m_clipboardOwner->transcript();

    if (const QString error = startDataServer(); !error.isEmpty())
        return error;

    if (m_options.beforeVenkal) {
        if (const QString error = m_options.beforeVenkal(); !error.isEmpty())
            return QStringLiteral("before Venkal: ") + error;
    }
    if (const QString error = startVenkal(); !error.isEmpty())
        return error;
    pause();
    // A first run's onboarding keeps the front, as a person finds it: it takes the keyboard back
    // whenever Venkal's main window becomes active, which the main window mapping after the
    // target was brought forward does at a time of its own. A test of it brings the window it
    // needs forward itself.
    if (m_options.firstRun)
        return {};
    return focusTarget(QStringLiteral("singleLine"));
}

bool DictationSession::statusHudShown()
{
    for (const DesktopWindows::Placement& window : m_windows->windowsWithRole("venkal-status-hud")) {
        if (window.viewable)
            return true;
    }
    return false;
}

QString DictationSession::dictate(const SpokenClip& clip, qint64* stopPressedAt)
{
    return dictateBetween([this] { return doubleTapControl(); }, [this] { return tapControl(); }, clip, stopPressedAt);
}

QString DictationSession::dictateWithCustomAssistant(const SpokenClip& clip, qint64* stopPressedAt)
{
    if (!m_options.customAssistant)
        return QStringLiteral("the session has no custom assistant");
    return dictateWithShortcut(m_options.customAssistant->keys, clip, stopPressedAt);
}

QString DictationSession::dictateWithShortcut(const QString& keys, const SpokenClip& clip, qint64* stopPressedAt)
{
    const auto press = [this, keys] { return pressKey(keys); };
    return dictateBetween(press, press, clip, stopPressedAt);
}

QString DictationSession::speakBetween(const std::function<qint64()>& start, const std::function<bool()>& recording,
    const std::function<qint64()>& stop, const SpokenClip& clip)
{
    return dictateBetween(start, stop, clip, nullptr, recording);
}

QString DictationSession::dictateBetween(const std::function<qint64()>& start, const std::function<qint64()>& stop,
    const SpokenClip& clip, qint64* stopPressedAt, const std::function<bool()>& recording)
{
    if (start() < 0)
        return QStringLiteral("xdotool could not press the shortcut that starts the recording");
    if (!waitUntil([&] { return recording ? recording() : statusHudShown(); }, "the recording to run after the start"))
        return QStringLiteral("no recording; Venkal's log:\n") + QString::fromUtf8(m_venkal->output().right(3000));
    m_microphone->play(clip.samples);
    if (!waitUntil([&] { return m_microphone->heardThrough(); }, "the sound server has read the spoken clip"))
        return m_microphone->status();
    const qint64 stopped = stop();
    if (stopped < 0)
        return QStringLiteral("xdotool could not press the shortcut that stops the recording");
    if (stopPressedAt)
        *stopPressedAt = stopped;
    m_microphone->release();
    return {};
}

QString DictationSession::missingLoopbackOrigins(const Options& options)
{
    const auto loopback = [](const QString& origin) {
        const QUrl url(origin);
        return url.isValid() && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") && url.port() > 0;
    };
    if (loopback(options.backendOrigin) && loopback(options.identityOrigin))
        return {};
    return QStringLiteral("this build names no loopback test backend (backend \"%1\", identity \"%2\"); a build configured "
                          "with -C cmake/test-config.cmake does")
        .arg(options.backendOrigin, options.identityOrigin);
}

QString DictationSession::startBackend()
{
    if (const QString missing = missingLoopbackOrigins(m_options); !missing.isEmpty())
        return missing;
    // Ports the system picks: two runs on one machine never collide. Venkal, in internal test
    // mode, is handed the two origins the backend printed.
    const QString folder = m_desktop->logDirectory();
    QDir(folder).mkpath(QStringLiteral("uploaded-audio"));
    m_backend = std::make_unique<LoggedChild>(QStringLiteral("venkal-fake-backend"), folder + QStringLiteral("/backend.log"));
    QStringList arguments { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--identity-port"), QStringLiteral("0"),
        QStringLiteral("--api-key"), QLatin1String(kSessionApiKey), QStringLiteral("--transcript"), m_options.transcript,
        QStringLiteral("--log"), folder + QStringLiteral("/polish-requests.jsonl"), QStringLiteral("--audio-dir"),
        folder + QStringLiteral("/uploaded-audio") };
    QStringList accounts = m_options.otherSignedInAccounts;
    if (m_options.signedInAccount)
        accounts.prepend(m_options.signedInAccount->uid);
    for (const QString& uid : accounts)
        arguments << QStringLiteral("--account") << uid + QLatin1Char('=') + signedInRefreshToken(uid);
    if (m_options.officialCatalog)
        arguments << QStringLiteral("--catalog") << *m_options.officialCatalog;
    if (!m_backend->start(m_options.backendProgram, arguments, QProcessEnvironment::systemEnvironment()))
        return m_backend->errorText();
    if (!m_backend->waitForOutput("identity: http"))
        return QStringLiteral("the test backend did not come up: ") + QString::fromUtf8(m_backend->output());
    const QByteArray printed = m_backend->output();
    m_backendOrigin = sessionPrintedOrigin(printed, "backend: ");
    m_identityOrigin = sessionPrintedOrigin(printed, "identity: ");
    if (m_backendOrigin.isEmpty() || m_identityOrigin.isEmpty())
        return QStringLiteral("the test backend named no loopback origins: ") + QString::fromUtf8(printed);
    return {};
}

QString DictationSession::seedSettings()
{
    // The identity service's client configuration, as a signed build ships it.
    const QString plist = m_home + QStringLiteral("/GoogleService-Info.plist");
    QFile file(plist);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + plist;
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n<dict>\n"
                              "  <key>API_KEY</key><string>%1</string>\n"
                              "  <key>CLIENT_ID</key><string>fake-client.apps.invalid</string>\n"
                              "</dict>\n</plist>\n")
                   .arg(QLatin1String(kSessionApiKey))
                   .toUtf8());
    if (const QString error = seedSignedInAccount(); !error.isEmpty())
        return error;
    if (const QString error = seedDictionary(); !error.isEmpty())
        return error;
    if (const QString error = seedSettingsDocument(); !error.isEmpty())
        return error;
    if (const QString error = seedConnectors(); !error.isEmpty())
        return error;
    return seedWorkspace();
}

QString DictationSession::startDataServer()
{
    if (!m_options.remindersConnector && !m_options.taskLists && !m_options.calendarConnector && !m_options.mailConnector)
        return {};
    PrivateEvolutionDataServer::Source errands;
    errands.uid = otherTaskListSource();
    errands.displayName = QStringLiteral("Errands");
    QList<PrivateEvolutionDataServer::Source> sources { errands };
    if (m_options.calendarConnector && m_options.otherCalendar) {
        PrivateEvolutionDataServer::Source work;
        work.uid = otherCalendarSource();
        work.displayName = QStringLiteral("Work");
        work.kind = PrivateEvolutionDataServer::SourceKind::calendar;
        sources.append(work);
    }
    if (m_options.mailConnector) {
        PrivateEvolutionDataServer::Source mail;
        mail.uid = QStringLiteral("venkal-e2e-mail");
        mail.displayName = QStringLiteral("E2E Mail");
        mail.kind = PrivateEvolutionDataServer::SourceKind::mailAccount;
        mail.parent.clear();
        mail.address = mailAccountAddress();
        sources.append(mail);
    }
    m_tasks = std::make_unique<PrivateEvolutionDataServer>(m_desktop->environment(), m_desktop->logDirectory(), sources);
    if (!m_tasks->isRunning())
        return QStringLiteral("the task lists: ") + m_tasks->errorText();
    return {};
}

void DictationSession::stopCalendarService()
{
    if (m_tasks)
        m_tasks->stopCalendarFactory();
}

QString DictationSession::seedConnectors()
{
    // Connector records as the program saves them (the workflow connector list of the defaults
    // document, a data value holding the JSON array), an hour old and never validated.
    const double added = referenceDateSeconds(QDateTime::currentDateTimeUtc().addSecs(-3600));
    const auto record = [&](const QString& kind, const QString& name, const QString& endpoint) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        m_connectorIDs.insert(kind, id);
        return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("displayName"), name }, { QStringLiteral("kind"), kind },
            { QStringLiteral("endpointURLString"), endpoint }, { QStringLiteral("transport"), QStringLiteral("streamable_http") },
            { QStringLiteral("isEnabled"), true }, { QStringLiteral("autoDispatchPersonalCapture"), false },
            { QStringLiteral("createdAt"), added }, { QStringLiteral("updatedAt"), added } };
    };
    QJsonArray connectors;
    if (m_options.vaultConnector) {
        if (!QDir().mkpath(vaultFolder()))
            return QStringLiteral("cannot make ") + vaultFolder();
        connectors.append(record(QStringLiteral("obsidian_vault"), QStringLiteral("Vault"), vaultFolder()));
    }
    if (m_options.remindersConnector)
        connectors.append(record(QStringLiteral("apple_reminders"), QStringLiteral("Reminders"), QString()));
    if (m_options.todoistToken) {
        connectors.append(record(QStringLiteral("todoist_api"), QStringLiteral("Todoist"), QString()));
        if (const QString error = saveConnectorToken(connectorID(QStringLiteral("todoist_api")), *m_options.todoistToken);
            !error.isEmpty())
            return error;
    }
    if (m_options.calendarConnector)
        connectors.append(record(QStringLiteral("apple_calendar"), QStringLiteral("Calendar"), QString()));
    if (m_options.notesConnector)
        connectors.append(record(QStringLiteral("apple_notes"), QStringLiteral("Notes"), QString()));
    if (m_options.mailConnector)
        connectors.append(record(QStringLiteral("apple_mail"), QStringLiteral("Mail"), QString()));
    for (const Options::Connector& connector : m_options.connectors) {
        QJsonObject stored = record(connector.kind, connector.name, QString());
        for (auto field = connector.fields.constBegin(); field != connector.fields.constEnd(); ++field)
            stored.insert(field.key(), field.value());
        connectors.append(stored);
        if (connector.token) {
            if (const QString error = saveConnectorToken(connectorID(connector.kind), *connector.token); !error.isEmpty())
                return error;
        }
    }
    if (connectors.isEmpty())
        return {};
    const QByteArray list = QJsonDocument(connectors).toJson(QJsonDocument::Compact);
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString folder = m_desktop->environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + domain;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    JsonUserDefaults defaults(domain, folder);
    const QString key = QStringLiteral("venkal.voiceWorkflow.connectors.global");
    defaults.set(key, list);
    defaults.synchronize();
    if (defaults.dataValue(key) != list)
        return QStringLiteral("cannot store the connectors in ") + defaults.filePath();
    return {};
}

namespace {

// The program's own store of connector secrets, on a connection of the session's to the
// desktop's bus, whose keyring the program then reads; `use` runs with it. Each connection has a
// name of its own and is closed after: a name used again in this process would name a bus
// already gone.
QString withConnectorCredentials(const QString& busAddress, const std::function<QString(VoiceWorkflowCredentialStore&)>& use)
{
    const QString name = QStringLiteral("venkal-e2e-keyring-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto close = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
    if (!bus.isConnected())
        return QStringLiteral("cannot reach the desktop's keyring: ") + bus.lastError().message();
    VoiceWorkflowCredentialStore store(std::make_shared<SecretServiceSecretStore>(bus));
    return use(store);
}

} // namespace

QString DictationSession::saveConnectorToken(const QString& connectorID, const QString& token)
{
    return withConnectorCredentials(m_desktop->dbusAddress(), [&](VoiceWorkflowCredentialStore& store) -> QString {
        const QUuid id(connectorID);
        if (!resultOf(store.saveSecret(id, token), "the keyring saves the connector's token"))
            return QStringLiteral("the desktop's keyring refused the connector's token");
        if (resultOf(store.loadSecret(id), "the keyring reads the connector's token back") != token)
            return QStringLiteral("the desktop's keyring does not give the connector's token back");
        return {};
    });
}

std::optional<QString> DictationSession::connectorToken(const QString& connectorID) const
{
    std::optional<QString> token;
    withConnectorCredentials(m_desktop->dbusAddress(), [&](VoiceWorkflowCredentialStore& store) -> QString {
        token = resultOf(store.loadSecret(QUuid(connectorID)), "the keyring reads the connector's token");
        return {};
    });
    return token;
}

QString DictationSession::seedDictionary()
{
    if (m_options.dictionaryEntries.isEmpty())
        return {};
    QJsonArray entries;
    for (const auto& [preferred, aliases] : m_options.dictionaryEntries) {
        entries.append(QJsonObject { { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("preferred"), preferred }, { QStringLiteral("aliases"), QJsonArray::fromStringList(aliases) },
            { QStringLiteral("domain"), QString() }, { QStringLiteral("source"), QStringLiteral("manual") },
            { QStringLiteral("applicationMode"), QStringLiteral("protectedTerm") }, { QStringLiteral("usageCount"), 0 } });
    }
    const QByteArray snapshot
        = QJsonDocument(QJsonObject { { QStringLiteral("entries"), entries } }).toJson(QJsonDocument::Compact);
    // The program's own defaults document: the domain and folder are named by the bundle
    // identifier this build shares with it.
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString folder = m_desktop->environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + domain;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    JsonUserDefaults defaults(domain, folder);
    const QString key = QStringLiteral("venkal.personal-dictionary.v1");
    defaults.set(key, snapshot);
    defaults.set(key + accountScopeSuffix(), snapshot);
    defaults.synchronize();
    if (defaults.dataValue(key) != snapshot)
        return QStringLiteral("cannot store the dictionary in ") + defaults.filePath();
    return {};
}

QString DictationSession::seedSettingsDocument()
{
    if (m_options.settings.isEmpty())
        return {};
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString folder = m_desktop->environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + domain;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    JsonUserDefaults defaults(domain, folder);
    const QString key = QStringLiteral("venkal.settings.v1");
    // Settings stored before (a kept profile's) stay, but for the ones asked for.
    QJsonObject merged = QJsonDocument::fromJson(defaults.dataValue(key).value_or(QByteArray())).object();
    for (auto it = m_options.settings.constBegin(); it != m_options.settings.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    const QByteArray document = QJsonDocument(merged).toJson(QJsonDocument::Compact);
    defaults.set(key, document);
    defaults.synchronize();
    if (defaults.dataValue(key) != document)
        return QStringLiteral("cannot store the settings in ") + defaults.filePath();
    return {};
}

// A custom assistant as the program creates one, its settings in their stored form.
QJsonObject DictationSession::customAssistantRecord(const Options::CustomAssistant& assistant)
{
    return QJsonObject { { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), assistant.name },
        { QStringLiteral("shortcut"),
            QJsonObject { { QStringLiteral("keyCode"), qint64(assistant.keyCode) },
                { QStringLiteral("modifiers"), qint64(assistant.modifiers) } } },
        { QStringLiteral("mode"), assistant.mode }, { QStringLiteral("origin"), QStringLiteral("custom") },
        { QStringLiteral("isBuiltIn"), false }, { QStringLiteral("summary"), QString() },
        { QStringLiteral("instructions"), assistant.instructions },
        { QStringLiteral("translationTargetLanguage"), QJsonValue() },
        { QStringLiteral("inputLanguage"), QStringLiteral("automatic") },
        { QStringLiteral("outputLength"), QStringLiteral("balanced") },
        { QStringLiteral("enhancedPolishEnabled"), false }, { QStringLiteral("dictationMode"), QStringLiteral("fast") },
        { QStringLiteral("remoteSyncState"), QStringLiteral("localOnly") }, { QStringLiteral("usageCount"), 0 },
        { QStringLiteral("workflowAppsEnabled"), false },
        { QStringLiteral("workflowAllowedConnectorKinds"), QJsonArray {} } };
}

QString DictationSession::seedWorkspace()
{
    // A user past onboarding: a first run's onboarding window holds the assistants' shortcuts
    // for its demos. The workspace holds nothing else: the program puts its built-in assistants
    // back in front of what it finds when it loads the document, as for a user who deleted them.
    QJsonArray agents;
    if (m_options.customAssistant)
        agents.append(customAssistantRecord(*m_options.customAssistant));
    QJsonObject workspace { { QStringLiteral("agents"), agents } };
    if (!m_options.firstRun)
        workspace.insert(QStringLiteral("hasCompletedOnboarding"), true);
    QJsonObject addedItems;
    const double addedAt = referenceDateSeconds(QDateTime::currentDateTimeUtc().addSecs(-3600));
    // As Discover adds an item: enabled, with no parameters of its own.
    const auto addItem = [&](const QString& officialID) {
        addedItems.insert(officialID,
            QJsonObject { { QStringLiteral("officialID"), officialID }, { QStringLiteral("parameters"), QJsonObject {} },
                { QStringLiteral("addedAt"), addedAt }, { QStringLiteral("isEnabled"), true } });
    };
    std::optional<QJsonObject> configuration = m_options.contentActionConfiguration;
    if (!m_options.officialActions.isEmpty()) {
        // Without a list of the test's own, the default one the program would write.
        const QJsonArray builtIn { QStringLiteral("builtin.translate"), QStringLiteral("builtin.summarize"),
            QStringLiteral("builtin.explain"), QStringLiteral("builtin.rewrite"), QStringLiteral("builtin.cast") };
        if (!configuration) {
            configuration = QJsonObject { { QStringLiteral("schemaVersion"), 2 }, { QStringLiteral("orderedActionIDs"), builtIn },
                { QStringLiteral("pinnedActionIDs"), QJsonArray { builtIn.at(0), builtIn.at(1), builtIn.at(2), builtIn.at(3) } } };
        }
        QJsonArray custom = configuration->value(QStringLiteral("customActions")).toArray();
        const bool ordered = configuration->value(QStringLiteral("orderedActionIDs")).isArray();
        QJsonArray order = configuration->value(QStringLiteral("orderedActionIDs")).toArray();
        for (const DictationSession::Options::OfficialAction& action : m_options.officialActions) {
            custom.append(QJsonObject { { QStringLiteral("id"), action.id }, { QStringLiteral("version"), 1 },
                { QStringLiteral("origin"), QStringLiteral("official") }, { QStringLiteral("kind"), QStringLiteral("official") },
                { QStringLiteral("title"), action.title }, { QStringLiteral("systemImageName"), action.systemImageName },
                { QStringLiteral("instruction"), QString() }, { QStringLiteral("outputMode"), QStringLiteral("text") },
                { QStringLiteral("isEnabled"), true } });
            if (ordered && !order.contains(action.id))
                order.append(action.id);
            addItem(action.id);
        }
        configuration->insert(QStringLiteral("customActions"), custom);
        if (ordered)
            configuration->insert(QStringLiteral("orderedActionIDs"), order);
    }
    if (configuration)
        workspace.insert(QStringLiteral("contentActionConfiguration"), *configuration);
    if (!m_options.commonTexts.isEmpty()) {
        // The snippets' stored form: reference-date seconds, in the order given.
        const double saved = referenceDateSeconds(QDateTime::currentDateTimeUtc().addSecs(-3600));
        QJsonArray snippets;
        for (qsizetype i = 0; i < m_options.commonTexts.size(); ++i) {
            snippets.append(QJsonObject { { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() },
                { QStringLiteral("title"), m_options.commonTexts.at(i).first },
                { QStringLiteral("body"), m_options.commonTexts.at(i).second }, { QStringLiteral("createdAt"), saved },
                { QStringLiteral("updatedAt"), saved }, { QStringLiteral("sortOrder"), double(i) } });
        }
        workspace.insert(QStringLiteral("commonTexts"), snippets);
    }
    if (m_options.learningExtension)
        addItem(QStringLiteral("official.voice_translation.learning"));
    QJsonObject discover;
    if (!addedItems.isEmpty())
        discover.insert(QStringLiteral("added"), addedItems);
    if (m_options.cachedOfficialCatalog) {
        discover.insert(QStringLiteral("cachedCatalog"), *m_options.cachedOfficialCatalog);
        discover.insert(QStringLiteral("cachedCatalogAt"), addedAt);
    }
    if (!discover.isEmpty())
        workspace.insert(QStringLiteral("discover"), discover);
    if (m_options.correctionLearningConsent) {
        workspace.insert(QStringLiteral("inputPreferences"),
            QJsonObject { { QStringLiteral("correctionLearningConsent"), *m_options.correctionLearningConsent } });
    }
    const QByteArray document = QJsonDocument(workspace).toJson(QJsonDocument::Compact);
    // The program's file store: one JSON file per storage key in "Store" inside the bundle
    // identifier's folder of the data folder, the folder the owner's alone.
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString bundleFolder = m_desktop->environment().value(QStringLiteral("XDG_DATA_HOME")) + QLatin1Char('/') + domain;
    const QString store = bundleFolder + QStringLiteral("/Store");
    if (!QDir().mkpath(store)
        || !QFile::setPermissions(bundleFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        || !QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QStringLiteral("cannot make ") + store;
    const QString key = QStringLiteral("venkal.expression-workspace.v1");
    // Under the key a start without an account reads and the scope of the account it adopts
    // (as for the dictionary); the key's characters are all ones the store keeps in a file name.
    for (const QString& scoped : { key, key + accountScopeSuffix() }) {
        QFile file(store + QLatin1Char('/') + scoped + QStringLiteral(".json"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(document) != document.size()
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return QStringLiteral("cannot store the assistants in ") + file.fileName();
    }
    return {};
}

QString DictationSession::startVenkal()
{
    if (const QString error = seedSettings(); !error.isEmpty())
        return error;
    if (!m_options.profile.isEmpty()) {
        // The kept folders over the fresh ones; the settings asked for over the kept settings.
        for (const auto& [kept, here] : profileFolders()) {
            if (const QString error = copyFolder(QDir(m_options.profile).filePath(kept), here); !error.isEmpty())
                return QStringLiteral("the profile: ") + error;
        }
        if (const QString error = seedSettingsDocument(); !error.isEmpty())
            return error;
    }
    return launchVenkal(QStringLiteral("venkal.log"));
}

QList<std::pair<QString, QString>> DictationSession::profileFolders() const
{
    const QProcessEnvironment environment = m_desktop->environment();
    return { { QStringLiteral("config"), environment.value(QStringLiteral("XDG_CONFIG_HOME")) },
        { QStringLiteral("data"), environment.value(QStringLiteral("XDG_DATA_HOME")) },
        { QStringLiteral("state"), m_home + QStringLiteral("/.local/state") } };
}

QString DictationSession::copyFolder(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir())
        return {};
    if (!QDir().mkpath(to))
        return QStringLiteral("cannot make ") + to;
    const QDir source(from);
    QDirIterator files(from, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        // The program keeps its folders to its user alone; the copy does too.
        for (QString folder = QFileInfo(target).path(); folder.startsWith(to) && folder != to; folder = QFileInfo(folder).path()) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QFile::remove(target);
        if (!QFile::copy(path, target))
            return QStringLiteral("cannot copy %1 to %2").arg(path, target);
    }
    return {};
}

QString DictationSession::saveProfile(const QString& folder)
{
    if (!m_desktop)
        return QStringLiteral("the session never started");
    if (m_venkal && m_venkal->isRunning() && !m_venkal->terminate(std::chrono::seconds(20)))
        return QStringLiteral("Venkal did not end within 20 s of SIGTERM");
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const auto& [kept, here] : profileFolders()) {
        QDir earlier(QDir(folder).filePath(kept));
        if (earlier.exists() && !earlier.removeRecursively())
            return QStringLiteral("cannot replace ") + earlier.path();
        if (const QString error = copyFolder(here, earlier.path()); !error.isEmpty())
            return error;
    }
    return {};
}

QString DictationSession::restartVenkal()
{
    if (m_venkal && !m_venkal->terminate(std::chrono::seconds(20)))
        return QStringLiteral("Venkal did not end within 20 s of SIGTERM");
    m_venkal.reset();
    if (const QString error = launchVenkal(QStringLiteral("venkal-restarted-%1.log").arg(++m_restarts)); !error.isEmpty())
        return error;
    pause();
    return focusTarget(QStringLiteral("singleLine"));
}

QString DictationSession::signInAgain()
{
    if (!m_options.signedInAccount)
        return QStringLiteral("no signed-in account to sign in again");
    if (m_venkal && !m_venkal->terminate(std::chrono::seconds(20)))
        return QStringLiteral("Venkal did not end within 20 s of SIGTERM");
    m_venkal.reset();
    if (!postToBackend(QStringLiteral("/__sign_in_again"), QJsonObject {}, "the identity service knows the account again"))
        return QStringLiteral("the test backend did not take the account again");
    if (const QString error = seedSignedInAccount(); !error.isEmpty())
        return error;
    if (const QString error = launchVenkal(QStringLiteral("venkal-signed-in-again-%1.log").arg(++m_restarts)); !error.isEmpty())
        return error;
    pause();
    return focusTarget(QStringLiteral("singleLine"));
}

QString DictationSession::startVenkalAgain()
{
    const QString logName = QStringLiteral("venkal-second-start-%1.log").arg(++m_secondStarts);
    LoggedChild second(QStringLiteral("Venkal"), m_desktop->logDirectory() + QLatin1Char('/') + logName);
    if (!second.start(m_options.venkalProgram, m_options.venkalArguments, venkalEnvironment()))
        return second.errorText();
    if (!QTest::qWaitFor([&] { return !second.isRunning(); }, 120000))
        return QStringLiteral("the second start did not end within 120 s; its log: ") + QString::fromUtf8(second.output().right(4000));
    if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
        return QStringLiteral("the second start ended with %1; its log: %2")
            .arg(second.exitCode())
            .arg(QString::fromUtf8(second.output().right(4000)));
    return {};
}

QProcessEnvironment DictationSession::venkalEnvironment() const
{
    QProcessEnvironment environment = m_desktop->environment();
    environment.insert(QStringLiteral("PULSE_SERVER"), m_pulse->serverAddress());
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("VENKAL_INTERNAL_TEST_MODE"), QStringLiteral("1"));
    if (m_options.internalTestPages)
        environment.insert(QStringLiteral("VENKAL_INTERNAL_TEST_UI_VISIBLE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VENKAL_TEST_BACKEND_ORIGIN"), m_backendOrigin);
    environment.insert(QStringLiteral("VENKAL_TEST_IDENTITY_ORIGIN"), m_identityOrigin);
    environment.insert(QStringLiteral("VENKAL_FIREBASE_CONFIG_PATH"), m_home + QStringLiteral("/GoogleService-Info.plist"));
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
        QStringLiteral("%{time process} %{if-category}%{category} %{endif}%{type}: %{message}"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (auto it = m_options.environment.constBegin(); it != m_options.environment.constEnd(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

QString DictationSession::launchVenkal(const QString& logName)
{
    const QProcessEnvironment environment = venkalEnvironment();
    m_venkal = std::make_unique<LoggedChild>(QStringLiteral("Venkal"), m_desktop->logDirectory() + QLatin1Char('/') + logName);
    if (!m_venkalLogPaths.contains(m_venkal->logPath()))
        m_venkalLogPaths << m_venkal->logPath();
    const bool other = m_restarts > 0 && !m_options.restartProgram.isEmpty();
    if (!m_venkal->start(other ? m_options.restartProgram : m_options.venkalProgram, other ? QStringList() : m_options.venkalArguments,
            environment))
        return m_venkal->errorText();
    // Its start-up ends with its main window on screen: by then the shortcuts are registered.
    const DesktopToolRun shown = m_desktop->waitForVisibleWindow(m_venkal->pid(), std::chrono::seconds(180));
    if (!shown.succeeded())
        return QStringLiteral("Venkal showed no window within 180 s (%1); its log: %2")
            .arg(shown.description, QString::fromUtf8(m_venkal->output().right(4000)));
    // Its window asks the window manager to make it active only once it is exposed, which on a
    // busy machine can reach the manager after a test brought the target forward and take the
    // keyboard from it: that activation is let through first. A window the manager does not make
    // active lets the start go on when the wait ends; bringing the target forward works either way.
    [[maybe_unused]] const bool activated
        = QTest::qWaitFor([this] { return m_windows->focusedProcess() == m_venkal->pid(); }, 10000);
    return {};
}

QString DictationSession::focusTarget(const QString& field)
{
    return focusTarget(*m_target, field);
}

QString DictationSession::focusTarget(TargetApp& target, const QString& field)
{
    // Venkal's window, mapped just before at its start, can take the focus back once more after
    // the target was made active: the target is brought to the front again until it keeps it.
    const auto targetFocused = [&] { return m_windows->isWithin(m_windows->inputFocus(), target.windowId()); };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DesktopToolRun activated = m_desktop->activateWindow(target.windowId());
        if (!activated.succeeded())
            return QStringLiteral("cannot bring the target to the front: ") + activated.description;
        if (!target.focus(field))
            return QStringLiteral("cannot focus the target's field: ") + target.errorText();
        if (field == QLatin1String("singleLine")) {
            // The caret at the end of "Note: " (of a shorter text the field was given instead, at
            // its end).
            const std::optional<QJsonObject> state = target.lastFieldState(field);
            const qsizetype held = state ? state->value(QStringLiteral("text")).toString().size() : 6;
            if (!target.command({ { "command", "select" }, { "field", field }, { "start", int(std::min<qsizetype>(6, held)) }, { "length", 0 } }))
                return QStringLiteral("cannot place the caret: ") + target.errorText();
        }
        if (QTest::qWaitFor(targetFocused, 5000))
            return {};
    }
    return QStringLiteral("the target's window never kept the input focus (it is 0x%1)")
        .arg(m_windows->inputFocus(), 0, 16);
}

std::optional<quint64> DictationSession::venkalWindow(QString& why, const QString& title)
{
    const QStringList search { QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
        QStringLiteral("--pid"), QString::number(m_venkal->pid()), QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$') };
    DesktopToolRun found = m_desktop->xdotool(search);
    // xdotool walks the window tree and ends on an X error when a window of it goes meanwhile (a
    // menu or panel closing): the tree is searched again then, as it stands now.
    for (int again = 0; again < 5 && !found.succeeded() && found.description.contains(QLatin1String("BadWindow")); ++again)
        found = m_desktop->xdotool(search);
    if (!found.succeeded()) {
        why = QStringLiteral("Venkal's window \"%1\" is not on the screen: ").arg(title) + found.description;
        return std::nullopt;
    }
    // Venkal's panels (the status, learning and preview HUDs) have no title of their own and take
    // the application's name too, and one shown after a dictation can come first in the list; the
    // window a person brings to the front from the task list is the one without a panel's role.
    QStringList panels;
    for (const QByteArray& line : found.standardOutput.split('\n')) {
        const quint64 window = line.trimmed().toULongLong();
        if (window == 0)
            continue;
        // A window gone between the search and this look is no candidate.
        const std::optional<QByteArray> role = m_windows->roleOf(quint32(window));
        if (!role)
            continue;
        if (role->isEmpty())
            return window;
        panels << QString::fromUtf8(*role);
    }
    why = QStringLiteral("Venkal's window \"%1\" is not on the screen, only its panels: %2").arg(title, panels.join(QStringLiteral("; ")));
    return std::nullopt;
}

QString DictationSession::activateVenkalWindow(const QString& title)
{
    QString why;
    const std::optional<quint64> window = venkalWindow(why, title);
    if (!window)
        return why;
    const DesktopToolRun activated = m_desktop->activateWindow(*window);
    return activated.succeeded() ? QString() : activated.description;
}

qint64 DictationSession::pressKey(const QString& key)
{
    const qint64 at = monotonicMicroseconds();
    if (!m_desktop->xdotool({ QStringLiteral("key"), key }).succeeded())
        return -1;
    return at;
}

bool DictationSession::typeText(const QString& text)
{
    return m_desktop->xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text }).succeeded();
}

qint64 DictationSession::tapControl()
{
    return pressKey(QStringLiteral("Control_L"));
}

qint64 DictationSession::doubleTapControl()
{
    // Two taps well inside the double-tap window, as a quick hand makes them.
    if (!m_desktop->xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("Control_L"),
                                QStringLiteral("Control_L") })
            .succeeded())
        return -1;
    return monotonicMicroseconds();
}

bool DictationSession::setBackendScenario(const QString& scenario, const std::optional<QString>& transcript)
{
    QJsonObject asked { { QStringLiteral("scenario"), scenario } };
    if (transcript)
        asked.insert(QStringLiteral("transcript"), *transcript);
    return postToBackend(QStringLiteral("/__scenario"), asked, "the test backend answers a scenario change");
}

bool DictationSession::forgetBackendSessions()
{
    return postToBackend(QStringLiteral("/__forget_sessions"), QJsonObject {}, "the test backend forgets its sessions");
}

bool DictationSession::setOfficialCatalogScenario(const QString& scenario)
{
    return postToBackend(QStringLiteral("/__official_catalog"), QJsonObject { { QStringLiteral("scenario"), scenario } },
        "the test backend answers an official catalog change");
}

bool DictationSession::setOfficialCatalog(const QJsonObject& catalog)
{
    return postToBackend(QStringLiteral("/__official_catalog"), QJsonObject { { QStringLiteral("catalog"), catalog } },
        "the test backend takes the official catalog");
}

bool DictationSession::postToBackend(const QString& path, const QJsonObject& body, const char* what)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_backendOrigin + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    if (!waitUntil([&] { return reply->isFinished(); }, what))
        return false;
    return reply->error() == QNetworkReply::NoError;
}

bool DictationSession::setCreatedPreview(const QJsonObject& plan)
{
    return postToBackend(QStringLiteral("/__create_preview"), plan, "the test backend takes the preview plan");
}

bool DictationSession::killVenkal()
{
    if (!m_venkal || m_venkal->pid() <= 0)
        return false;
    ::kill(pid_t(m_venkal->pid()), SIGKILL);
    return waitUntil([&] { return !m_venkal->isRunning(); }, "Venkal's end after SIGKILL");
}

QString DictationSession::profileFolder(const QString& kept, const QString& profile) const
{
    if (!profile.isEmpty())
        return QDir(profile).filePath(kept);
    for (const auto& [name, here] : profileFolders()) {
        if (name == kept)
            return here;
    }
    return {};
}

QString DictationSession::workspaceDocumentPath(const QString& profile) const
{
    return storeDocumentPath(QStringLiteral("venkal.expression-workspace.v1"), profile);
}


QJsonArray DictationSession::storedConnectors(const QString& profile) const
{
    // Read as the program left it, from a document of the program's own defaults read afresh.
    return storedDefaultsDocument(profileFolder(QStringLiteral("config"), profile), QStringLiteral("venkal.voiceWorkflow.connectors.global"))
        .array();
}

QJsonDocument DictationSession::storedAccountDocument(const QString& key, const QString& profile) const
{
    return storedAccountDocuments({ key }, profile).constFirst();
}

QList<QJsonDocument> DictationSession::storedAccountDocuments(const QStringList& keys, const QString& profile) const
{
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const std::shared_ptr<UserDefaults> stored
        = storedDefaultsCopy(domain, profileFolder(QStringLiteral("config"), profile) + QLatin1Char('/') + domain);
    QList<QJsonDocument> documents;
    for (const QString& key : keys)
        documents.append(QJsonDocument::fromJson(stored->dataValue(key + accountScopeSuffix()).value_or(QByteArray())));
    return documents;
}

QString DictationSession::accountScopeSuffix() const
{
    const QString uid = m_options.signedInAccount ? m_options.signedInAccount->uid : QStringLiteral("guest-1");
    return QStringLiteral(".session.firebase.") + uid + QStringLiteral(".test");
}

QString DictationSession::seedSignedInAccount()
{
    if (!m_options.signedInAccount)
        return {};
    // The program's own session store over the defaults document and, on a connection of the
    // session's to the desktop's bus (named and closed as for the connector tokens), its keyring.
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString folder = m_desktop->environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + domain;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    const QString name = QStringLiteral("venkal-e2e-session-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto close = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });
    QDBusConnection bus = QDBusConnection::connectToBus(m_desktop->dbusAddress(), name);
    if (!bus.isConnected())
        return QStringLiteral("cannot reach the desktop's keyring: ") + bus.lastError().message();
    FirebaseFallbackSessionStore store(std::make_shared<JsonUserDefaults>(domain, folder),
        FirebaseFallbackSessionStore::standardDefaultsKey(),
        InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("com.venkal.agent")),
        FirebaseFallbackSessionStore::profileAccount(folder), nullptr,
        std::make_shared<SecretServiceSecretStore>(bus));
    FirebaseFallbackSessionRecord record;
    record.uid = m_options.signedInAccount->uid;
    record.isAnonymous = false;
    record.idToken = QStringLiteral("id-expired-") + record.uid;
    record.refreshToken = signedInRefreshToken(record.uid);
    record.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    store.save(record);
    // The save finishes in the background: the record is stored once it reads back whole.
    std::optional<FirebaseFallbackSessionRecord> stored;
    if (!waitUntil(
            [&] {
                stored = resultOf(store.load(), "the stored session read back");
                return stored == record;
            },
            "the signed-in session is in the keyring and the defaults"))
        return QStringLiteral("the signed-in session could not be stored: it reads back as ")
            + (stored ? QString::fromUtf8(FirebaseFallbackSessionStore::encodeMetadata(*stored)) : QStringLiteral("none"));
    return {};
}

bool DictationSession::scriptBackendAgents(const QJsonObject& asked)
{
    return postToBackend(QStringLiteral("/__agents"), asked, "the test backend takes the assistants' script");
}

std::optional<QJsonObject> DictationSession::backendAgents()
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(m_backendOrigin + QStringLiteral("/__agents")))));
    if (!waitUntil([&] { return reply->isFinished(); }, "the test backend's assistants") || reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    return QJsonDocument::fromJson(reply->readAll()).object();
}

bool DictationSession::setCreatedVaultNotes(const QStringList& titles)
{
    return setCreatedPreview(QJsonObject { { QStringLiteral("vault_notes"), QJsonArray::fromStringList(titles) } });
}

bool DictationSession::answerNextVoiceCommandPlanning(const QString& answer)
{
    return postToBackend(QStringLiteral("/__voice_command_planning"), QJsonObject { { QStringLiteral("answer"), answer } },
        "the test backend takes the next planning answer");
}

bool DictationSession::setContentActionPlan(const QString& scenario, const QStringList& titles)
{
    return postToBackend(QStringLiteral("/__content_action_plan"),
        QJsonObject { { QStringLiteral("scenario"), scenario }, { QStringLiteral("titles"), QJsonArray::fromStringList(titles) } },
        "the test backend answers a content-action plan change");
}

qint64 DictationSession::pressVoiceCommandChord()
{
    // The chord fires on the last release.
    if (!m_desktop->xdotool({ QStringLiteral("keydown"), QStringLiteral("Shift_L"), QStringLiteral("keydown"), QStringLiteral("Alt_L"),
                                QStringLiteral("keyup"), QStringLiteral("Alt_L"), QStringLiteral("keyup"), QStringLiteral("Shift_L") })
            .succeeded())
        return -1;
    return monotonicMicroseconds();
}

QString DictationSession::speakVoiceCommand(const SpokenClip& clip)
{
    const auto chord = [this] { return pressVoiceCommandChord(); };
    return dictateBetween(chord, chord, clip, nullptr);
}

bool DictationSession::windowWithRoleShown(const QByteArray& role)
{
    for (const DesktopWindows::Placement& placement : m_windows->windowsWithRole(role)) {
        if (placement.viewable)
            return true;
    }
    return false;
}

bool DictationSession::windowWithRoleFocused(const QByteArray& role)
{
    const quint32 focused = m_windows->inputFocus();
    for (const DesktopWindows::Placement& placement : m_windows->windowsWithRole(role)) {
        if (placement.viewable && m_windows->isWithin(focused, placement.window))
            return true;
    }
    return false;
}

std::optional<QString> DictationSession::readClipboard()
{
    const DesktopToolRun read
        = m_desktop->xclip({ QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") });
    if (!read.succeeded())
        return std::nullopt;
    return QString::fromUtf8(read.standardOutput);
}

QList<QJsonObject> DictationSession::polishRequests() const
{
    QList<QJsonObject> requests;
    QFile file(m_desktop->logDirectory() + QStringLiteral("/polish-requests.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            requests.append(document.object());
    }
    return requests;
}

// ---- Restarts on the profile a person has

QString DictationSession::storedSessionAccount() const
{
    return storedDefaultsDocument(profileFolder(QStringLiteral("config"), {}), FirebaseFallbackSessionStore::standardDefaultsKey())
        .object()
        .value(QStringLiteral("uid"))
        .toString();
}

QString DictationSession::restartOnStoredGuest()
{
    // The sign-up is stored a moment after it answered; a start ended before that loses it.
    if (!waitUntil([&] { return !storedSessionAccount().isEmpty(); }, "the first start's guest session stored"))
        return QStringLiteral("the first start stored no sign-in session; its log ends: ")
            + QString::fromUtf8(m_venkal->output().right(3000));
    const QString guest = storedSessionAccount();
    if (const QString restarted = restartVenkal(); !restarted.isEmpty())
        return restarted;
    if (storedSessionAccount() != guest)
        return QStringLiteral("the restart stored another account (%1, not %2)").arg(storedSessionAccount(), guest);
    return {};
}

QString DictationSession::switchStoredAccount(const QString& uid)
{
    if (m_venkal && m_venkal->isRunning())
        return QStringLiteral("Venkal still runs");
    // The account signed in already: its sign-in made again, over whatever the keyring holds.
    if (m_options.signedInAccount && m_options.signedInAccount->uid == uid)
        return seedSignedInAccount();
    if (!m_options.otherSignedInAccounts.contains(uid))
        return QStringLiteral("the test backend does not know ") + uid;
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString config = profileFolder(QStringLiteral("config"), {}) + QLatin1Char('/') + domain;
    if (const std::optional<QByteArray> kept
        = storedDefaultsCopy(domain, config)->dataValue(FirebaseFallbackSessionStore::standardDefaultsKey());
        kept && m_options.signedInAccount)
        m_storedSessionSettings.insert(m_options.signedInAccount->uid, *kept);
    // The accounts the backend knows stay the signed-in one and the others.
    m_options.otherSignedInAccounts.removeAll(uid);
    if (m_options.signedInAccount)
        m_options.otherSignedInAccounts.append(m_options.signedInAccount->uid);
    m_options.signedInAccount = Options::SignedInAccount { uid };
    // A person past the first run on this computer too: an account new here gets a workspace of
    // its own, empty; one it has is kept.
    if (const QString workspace = workspaceDocumentPath(); !QFileInfo::exists(workspace)) {
        const QByteArray document = QJsonDocument(QJsonObject { { QStringLiteral("agents"), QJsonArray {} },
                                                      { QStringLiteral("hasCompletedOnboarding"), true } })
                                        .toJson(QJsonDocument::Compact);
        QFile file(workspace);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(document) != document.size()
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return QStringLiteral("cannot store the workspace in ") + workspace;
    }
    return seedSignedInAccount();
}

QString DictationSession::nameStoredAccountOverTheKeyrings(const QString& uid)
{
    if (m_venkal && m_venkal->isRunning())
        return QStringLiteral("Venkal still runs");
    if (!m_storedSessionSettings.contains(uid))
        return QStringLiteral("no stored sign-in of ") + uid + QStringLiteral(" was kept");
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString config = profileFolder(QStringLiteral("config"), {}) + QLatin1Char('/') + domain;
    {
        JsonUserDefaults defaults(domain, config);
        defaults.set(FirebaseFallbackSessionStore::standardDefaultsKey(), m_storedSessionSettings.value(uid));
        defaults.synchronize();
    }
    if (storedSessionAccount() != uid)
        return QStringLiteral("the settings do not name ") + uid + QStringLiteral(" after all");
    m_options.otherSignedInAccounts.removeAll(uid);
    if (m_options.signedInAccount)
        m_options.otherSignedInAccounts.append(m_options.signedInAccount->uid);
    m_options.signedInAccount = Options::SignedInAccount { uid };
    return {};
}

QString DictationSession::storeDocumentPath(const QString& key, const QString& profile) const
{
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    return profileFolder(QStringLiteral("data"), profile) + QLatin1Char('/') + domain + QStringLiteral("/Store/") + key
        + accountScopeSuffix() + QStringLiteral(".json");
}

qint64 DictationSession::busNameOwnerProcess(const QString& name) const
{
    const QString connection = QStringLiteral("venkal-e2e-owner-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto close = qScopeGuard([&] { QDBusConnection::disconnectFromBus(connection); });
    QDBusConnection bus = QDBusConnection::connectToBus(m_desktop->dbusAddress(), connection);
    if (!bus.isConnected())
        return 0;
    const QDBusReply<uint> owner = bus.interface()->servicePid(name);
    return owner.isValid() ? qint64(owner.value()) : 0;
}

} // namespace venkal::testing
