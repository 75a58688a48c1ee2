#pragma once

#include <QList>
#include <QString>

namespace venkal {

// What `cmake --install` puts under the prefix (cmake/VenkalInstall.cmake): the program, the
// clipboard helper, the two modules, the resource folders and file, the desktop entry and the
// icons, each found or missing under a prefix.
struct InstallPreviewEntry {
    enum class Kind { program, helper, module, resource, desktopEntry, icon };
    Kind kind = Kind::resource;
    // Relative to the prefix; a folder ends in "/".
    QString relativePath;
    bool isFolder() const { return relativePath.endsWith(QLatin1Char('/')); }
    bool operator==(const InstallPreviewEntry&) const = default;
};

namespace InstallPreviewLayout {

// The installed layout of this build, in the install's order.
const QList<InstallPreviewEntry>& entries();
// The prefix the running program was installed into: the parent of its own folder.
QString runningPrefix();
// Whether the entry stands under the prefix (a folder as a folder, a file as a file).
bool isPresent(const InstallPreviewEntry& entry, const QString& prefix);

} // namespace InstallPreviewLayout

} // namespace venkal
