#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"

#include "app/design/images/venkal_system_app_icon.h"
#include "app/hub/venkal_resource_locator.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace venkal {

namespace {

struct IconRow {
    const char* name;
    std::vector<const char*> aliases;
    std::optional<VoiceWorkflowConnectorKind> kind;
};

const std::vector<IconRow>& iconTable()
{
    using Kind = VoiceWorkflowConnectorKind;
    static const std::vector<IconRow> rows {
        { "flomo", { "flomo", "flowmode" }, Kind::flomoMCP },
        { "gmail", { "gmail", "google mail" }, Kind::gmailAPI },
        { "apple_mail", { "apple_mail", "apple mail" }, Kind::appleMail },
        { "notion", { "notion" }, Kind::notionAPI },
        { "obsidian", { "obsidian" }, Kind::obsidianVault },
        { "apple_notes", { "apple notes", "notes", "备忘录", "メモ", "메모" }, Kind::appleNotes },
        { "google_calendar", { "google calendar", "gcal" }, Kind::googleCalendarAPI },
        { "apple_calendar", { "apple calendar", "calendar", "ical", "日历", "カレンダー", "캘린더" }, Kind::appleCalendar },
        { "apple_reminders", { "apple reminders", "reminders", "提醒事项", "リマインダー", "미리 알림" }, Kind::appleReminders },
        { "things", { "things" }, Kind::thingsURLScheme },
        { "todoist", { "todoist" }, Kind::todoistAPI },
        { "linear", { "linear" }, std::nullopt },
        { "slack", { "slack" }, std::nullopt },
    };
    return rows;
}

QImage sized(QImage image, std::optional<int> size)
{
    if (size && *size > 0)
        image = image.scaled(*size, *size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The default handlers a mimeapps list names for one type, in its order.
QStringList defaultHandlers(const QString& path, const QString& mimeType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inDefaults = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inDefaults = line == QLatin1String("[Default Applications]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inDefaults || equals <= 0 || line.left(equals).trimmed() != mimeType)
            continue;
        QStringList handlers;
        for (const QString& id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            handlers.append(id.trimmed());
        return handlers;
    }
    return {};
}

} // namespace

namespace VoiceWorkflowAppIconAsset {

QList<QString> resourceNames()
{
    QList<QString> names;
    for (const IconRow& row : iconTable())
        names.append(QString::fromUtf8(row.name));
    return names;
}

std::optional<QString> resourceName(const QString& text)
{
    const QString lowered = text.toLower();
    if (lowered.isEmpty())
        return std::nullopt;
    for (const IconRow& row : iconTable()) {
        for (const char* alias : row.aliases) {
            if (lowered.contains(QString::fromUtf8(alias)))
                return QString::fromUtf8(row.name);
        }
    }
    return std::nullopt;
}

std::optional<QString> resourceName(VoiceWorkflowConnectorKind kind)
{
    for (const IconRow& row : iconTable()) {
        if (row.kind == kind)
            return QString::fromUtf8(row.name);
    }
    return std::nullopt;
}

std::optional<QString> resourceName(const VoiceWorkflowConnectorConfig& connector)
{
    if (connector.kind == VoiceWorkflowConnectorKind::remoteMCP)
        return resourceName(connector.effectiveDisplayName());
    return resourceName(connector.kind);
}

std::optional<QString> resourceName(
    const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (VoiceWorkflowConnectorMatch::matchesVoiceWorkflowCandidate(connector, candidate))
            return resourceName(connector);
    }
    return resourceName(QStringList { candidate.serverID, candidate.serverName, candidate.toolName, candidate.displayName }
            .join(QLatin1Char(' ')));
}

QString mailtoHandlerDesktopID()
{
    const QString mimeType = QStringLiteral("x-scheme-handler/mailto");
    QStringList desktops;
    for (const QString& desktop :
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(desktop.toLower());
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/applications"));
    // The desktop's own list before the common one, folder by folder, as the desktops read them.
    for (const QString& folder : folders) {
        QStringList lists;
        for (const QString& desktop : desktops)
            lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
        for (const QString& list : lists) {
            for (const QString& id : defaultHandlers(list, mimeType)) {
                // An id is a file name in an applications folder, never a path.
                if (id.contains(QLatin1Char('/')) || id.contains(QStringLiteral("..")))
                    continue;
                if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id)
                         .isEmpty())
                    return id;
            }
        }
    }
    return {};
}

std::optional<QImage> image(const QString& name, std::optional<int> size)
{
    if (name == QLatin1String(mailIconName)) {
        const QString handler = mailtoHandlerDesktopID();
        if (handler.isEmpty())
            return std::nullopt;
        const QIcon icon = VenkalSystemAppIcon::image(handler);
        if (icon.isNull())
            return std::nullopt;
        const int edge = size && *size > 0 ? *size : 128;
        const QImage picture = icon.pixmap(QSize(edge, edge)).toImage();
        if (picture.isNull())
            return std::nullopt;
        return sized(picture, size);
    }
    const std::optional<QUrl> url
        = VenkalResourceLocator::url(QString::fromUtf8(resourceFolder) + name, QStringLiteral("png"));
    if (!url)
        return std::nullopt;
    QImage picture;
    if (!picture.load(url->toLocalFile()))
        return std::nullopt;
    return sized(picture, size);
}

} // namespace VoiceWorkflowAppIconAsset

} // namespace venkal
