#include "app/design/images/venkal_app_icon.h"

#include "app/design/images/bundled_picture_reader.h"
#include "app/hub/venkal_resource_locator.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>

#include <map>
#include <memory>
#include <utility>

namespace venkal::VenkalAppIcon {

namespace {

// The pictures by their files, read each time one is asked for. QIcon's own engine decodes
// every picture when a file is added and keeps them for the icon's life, which for the
// application's icon is the process's: 350 KB for pictures the X server already holds as the
// windows' icon property once a window is made, and that nothing draws otherwise.
//
// A window being made asks for every size twice in a row (its native window, then the widget's
// own icon): what was read is kept until the event loop next turns, so one window reads each
// file once, and nothing stays held after it.
class PictureFilesIconEngine final : public QIconEngine {
public:
    explicit PictureFilesIconEngine(std::map<int, QString> files) : m_files(std::move(files)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // As QIcon's own engine does: a picture is scaled down to the size asked for, never up.
        const QSize wanted = actualSize(size, mode, QIcon::Off);
        const QString file = fileFor(wanted);
        if (file.isEmpty() || wanted.isEmpty())
            return {};
        const std::pair key(wanted.width(), wanted.height());
        if (mode == QIcon::Normal) {
            if (const auto held = m_recent->find(key); held != m_recent->end())
                return held->second;
        }
        BundledPictureReader reader(file);
        const QSize stored = reader.size();
        if (stored.isValid() && stored != wanted)
            reader.setScaledSize(stored.scaled(wanted, Qt::KeepAspectRatio));
        QPixmap picture = QPixmap::fromImage(reader.read());
        if (mode == QIcon::Normal && !picture.isNull())
            holdUntilTheLoopTurns(key, picture);
        if (mode != QIcon::Normal && !picture.isNull()) {
            if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QApplication::palette();
                picture = application->style()->generatedIconPixmap(mode, picture, &option);
            }
        }
        return picture;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (m_files.empty())
            return {};
        const int largest = m_files.rbegin()->first;
        return size.boundedTo(QSize(largest, largest));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const auto& [side, file] : m_files)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine* clone() const override { return new PictureFilesIconEngine(m_files); }
    QString key() const override { return QStringLiteral("VenkalPictureFiles"); }
    bool isNull() override { return m_files.empty(); }

private:
    using Held = std::map<std::pair<int, int>, QPixmap>;

    void holdUntilTheLoopTurns(const std::pair<int, int>& key, const QPixmap& picture)
    {
        QCoreApplication* const application = QCoreApplication::instance();
        if (!application)
            return;
        if (m_recent->empty()) {
            QMetaObject::invokeMethod(
                application,
                [recent = std::weak_ptr<Held>(m_recent)] {
                    if (const std::shared_ptr<Held> held = recent.lock())
                        held->clear();
                },
                Qt::QueuedConnection);
        }
        m_recent->insert_or_assign(key, picture);
    }

    // The smallest picture at least as large as asked for, else the largest.
    QString fileFor(const QSize& size) const
    {
        const auto fitting = m_files.lower_bound(qMax(size.width(), size.height()));
        if (fitting != m_files.end())
            return fitting->second;
        return m_files.empty() ? QString() : m_files.rbegin()->second;
    }

    std::map<int, QString> m_files;
    std::shared_ptr<Held> m_recent = std::make_shared<Held>();
};

}  // namespace

const QList<int>& sizes()
{
    static const QList<int> all { 16, 24, 32, 48, 64, 128, 256, 512 };
    return all;
}

QString resourceName(int size)
{
    return QStringLiteral("AppIcon/venkal_%1").arg(size);
}

QIcon bundled()
{
    std::map<int, QString> files;
    for (const int size : sizes()) {
        if (size > largestWindowSize)
            continue;
        if (const std::optional<QUrl> url = VenkalResourceLocator::url(resourceName(size), QStringLiteral("png")))
            files.emplace(size, url->toLocalFile());
    }
    return files.empty() ? QIcon() : QIcon(new PictureFilesIconEngine(std::move(files)));
}

std::optional<QIcon> themed(const QString& bundleIdentifier)
{
    // The desktop's themes hold an icon of this name only for a copy installed with its desktop
    // entry. Without the entry the themes are not searched: finding nothing there still read
    // their indexes, some 80 KiB kept for the process's life.
    if (bundleIdentifier.isEmpty()
        || QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleIdentifier + QStringLiteral(".desktop")).isEmpty())
        return std::nullopt;
    const QIcon fromTheme = QIcon::fromTheme(bundleIdentifier);
    if (fromTheme.isNull() || fromTheme.availableSizes().isEmpty())
        return std::nullopt;
    return fromTheme;
}

QIcon icon(const QString& bundleIdentifier)
{
    return themed(bundleIdentifier).value_or(bundled());
}

}  // namespace venkal::VenkalAppIcon
