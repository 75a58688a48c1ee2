#include "app/analytics/analytics_log_sink.h"
#include "platform/system/process/after_first_window.h"
#include "platform/system/tasks/thread_name.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/files/owned_files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(lcAnalyticsLog, "venkal.analytics.log")

struct EventLine {
    QString name;
    AnalyticsEventParameters parameters;
};
struct UserIDLine {
    std::optional<QString> userID;
};
struct UserPropertyLine {
    QString name;
    std::optional<QString> value;
};
using Line = std::variant<EventLine, UserIDLine, UserPropertyLine>;

QJsonValue jsonValue(const AnalyticsValue& value)
{
    switch (value.kind) {
    case AnalyticsValue::Kind::text:
        return value.text;
    case AnalyticsValue::Kind::integer:
        return value.integer;
    case AnalyticsValue::Kind::decimal:
        return value.number;
    case AnalyticsValue::Kind::boolean:
        break;
    }
    return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QByteArray encoded(const Line& line, const QDateTime& at)
{
    QJsonObject object { { QStringLiteral("time"), at.toString(Qt::ISODateWithMs) } };
    if (const auto* event = std::get_if<EventLine>(&line)) {
        QJsonObject parameters;
        for (const auto& [key, value] : event->parameters)
            parameters.insert(key, jsonValue(value));
        object.insert(QStringLiteral("event"), event->name);
        object.insert(QStringLiteral("parameters"), parameters);
    } else if (const auto* user = std::get_if<UserIDLine>(&line)) {
        object.insert(QStringLiteral("user_id"), optionalText(user->userID));
    } else {
        const auto& property = std::get<UserPropertyLine>(line);
        object.insert(QStringLiteral("user_property"), property.name);
        object.insert(QStringLiteral("value"), optionalText(property.value));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

struct AnalyticsLogSink::Worker {
    struct Queued {
        Line line;
        QDateTime at;
    };

    QString path;
    qint64 maximumBytes = 0;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<Queued> queue;
    quint64 handedOver = 0;
    quint64 written = 0;
    bool stopping = false;
    std::thread thread;
    int descriptor = -1;
    // Lines come from the start on; their writer waits for the program's first window.
    bool mayStart = false;
    AfterFirstWindow start;

    ~Worker()
    {
        start.cancel();
        {
            std::lock_guard guard(lock);
            // Lines still waiting for a writer that never started are written on the way out.
            if (!thread.joinable() && !queue.empty())
                startLocked();
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        if (descriptor >= 0)
            ::close(descriptor);
    }

    // Made on the first line, so an idle application has no thread for it.
    void add(Line line)
    {
        {
            std::lock_guard guard(lock);
            queue.push_back({ std::move(line), QDateTime::currentDateTimeUtc() });
            ++handedOver;
            if (mayStart && !thread.joinable())
                startLocked();
        }
        wake.notify_one();
    }

    void allowStart()
    {
        std::lock_guard guard(lock);
        mayStart = true;
        if (!queue.empty() && !thread.joinable())
            startLocked();
    }

    void startLocked() { thread = std::thread([this] { run(); }); }

    void flush()
    {
        start.startNow();
        std::unique_lock guard(lock);
        const quint64 target = handedOver;
        drained.wait(guard, [&] { return written >= target || !thread.joinable(); });
    }

    void run()
    {
        nameThisThread("analytics");
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stopping || !queue.empty(); });
            if (queue.empty() && stopping)
                return;
            std::deque<Queued> batch;
            batch.swap(queue);
            guard.unlock();
            // Line by line, so the file turns over at a line's end and never passes its size.
            for (const Queued& queued : batch)
                append(encoded(queued.line, queued.at));
            guard.lock();
            written += batch.size();
            drained.notify_all();
        }
    }

    bool open()
    {
        if (descriptor >= 0)
            return true;
        const QString folder = QFileInfo(path).absolutePath();
        if (const auto made = OwnedFiles::makePrivateFolder(folder); !made) {
            qCWarning(lcAnalyticsLog) << "The analytics log's folder cannot be made:" << made.error();
            return false;
        }
        const QByteArray local = QFile::encodeName(path);
        // Readable too, so that a last line an earlier run was killed in can be found and ended.
        descriptor = ::open(local.constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (descriptor < 0) {
            qCWarning(lcAnalyticsLog) << "The analytics log cannot be opened:" << qt_error_string(errno);
            return false;
        }
        struct stat info {};
        if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(descriptor);
            descriptor = -1;
            qCWarning(lcAnalyticsLog) << "The analytics log's place holds something other than a file";
            return false;
        }
        ::fchmod(descriptor, 0600);
        if (!OwnedFiles::endTornLastLine(descriptor))
            qCWarning(lcAnalyticsLog) << "The analytics log's last line cannot be ended:" << qt_error_string(errno);
        return true;
    }

    void rotateIfNeeded(qint64 adding)
    {
        struct stat info {};
        if (::fstat(descriptor, &info) != 0 || info.st_size == 0 || info.st_size + adding <= maximumBytes)
            return;
        ::close(descriptor);
        descriptor = -1;
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(path + QStringLiteral(".1"));
        if (::rename(from.constData(), to.constData()) != 0)
            qCWarning(lcAnalyticsLog) << "The analytics log cannot be rotated:" << qt_error_string(errno);
        open();
    }

    void append(const QByteArray& bytes)
    {
        if (!open())
            return;
        rotateIfNeeded(bytes.size());
        if (descriptor < 0)
            return;
        qsizetype offset = 0;
        while (offset < bytes.size()) {
            const ssize_t count = ::write(descriptor, bytes.constData() + offset, std::size_t(bytes.size() - offset));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                qCWarning(lcAnalyticsLog) << "The analytics log cannot be written:" << qt_error_string(errno);
                return;
            }
            offset += count;
        }
    }
};

AnalyticsLogSink::AnalyticsLogSink(QString filePath, qint64 maximumFileBytes)
    : m_filePath(std::move(filePath))
    , m_worker(std::make_unique<Worker>())
{
    m_worker->path = m_filePath;
    m_worker->maximumBytes = maximumFileBytes;
    m_worker->start = AfterFirstWindow([worker = m_worker.get()] { worker->allowStart(); });
}

AnalyticsLogSink::~AnalyticsLogSink() = default;

QString AnalyticsLogSink::standardFilePath()
{
    return AppFolders::libraryLogs() + QStringLiteral("/analytics.jsonl");
}

void AnalyticsLogSink::writeEvent(const QString& name, const AnalyticsEventParameters& parameters)
{
    m_worker->add(EventLine { name, parameters });
}

void AnalyticsLogSink::writeUserID(const std::optional<QString>& userID)
{
    m_worker->add(UserIDLine { userID });
}

void AnalyticsLogSink::writeUserProperty(const QString& name, const std::optional<QString>& value)
{
    m_worker->add(UserPropertyLine { name, value });
}

void AnalyticsLogSink::flush()
{
    m_worker->flush();
}

} // namespace venkal
