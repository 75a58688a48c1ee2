#pragma once

#include <QString>

namespace venkal {

// The user's folders that the application writes to. Every path is absolute and none is
// created here; writers create what they need.
namespace AppFolders {

// The per-user data root (XDG data home): the counterpart of Application Support.
// Stores add the bundle identifier folder themselves.
QString applicationSupport();
// Library logs: the application's log folder under the XDG state home.
QString libraryLogs();
// The user's configuration root where defaults domains live (XDG config home + bundle id).
QString defaultsFolder();
// State that lasts as long as the user's session (XDG runtime dir + bundle id, else the XDG
// state home's folder of the bundle when the session has no runtime dir).
QString runtimeState();
// The temporary directory of this user.
QString temporary();
// Eight hex digits that tell one of a profile's folders (its data root, its settings' folder)
// from those of the user's other profiles: the same for every spelling of one folder (a
// symlink, a relative path, a trailing slash), and the same before and after it is made.
QString profileMark(const QString& folder);
// Where an effect ledger lives: `relativePath` under the data root; without one, under the
// user's runtime folder; empty (the ledger is then unavailable) when neither exists: never the
// shared temporary folder, where another user could stand in the file's place. Creates nothing.
QString ledgerFilePath(const QString& relativePath);

}  // namespace AppFolders

}  // namespace venkal
