#pragma once

#include <QString>

#include <functional>

namespace venkal {

// Names of temporary recordings and upload bodies, and their removal at launch.
namespace RecordingTempFiles {

// The bundle identifier lower-cased, every character that is neither a letter nor a number
// replaced by "-".
QString tag(const QString& bundleIdentifier);
// "venkal-" + tag + "-recording-" + upper-case UUID + ".wav" inside the directory. Creates nothing.
QString newRecordingURL(const QString& directory, const QString& bundleIdentifier);
// The same naming for another kind of file (for example "upload" with "multipart").
QString newTempFileURL(const QString& directory, const QString& bundleIdentifier, const QString& kind,
    const QString& extension);

// Removes every file of this application's naming (prefix, tag, a UUID at the end of the
// stem) and answers how many went. Nothing goes when `anotherInstanceRunning` says another
// process of the application is running (its files are not orphans), and a file that a
// recording still holds open is never removed. A recording ("recording" files) is first handed
// to `keep`, which answers whether it took it away (the words of a run that ended before they
// were answered); every other file, and a recording it did not take, goes.
int removeOrphanedRecordings(const QString& directory, const QString& bundleIdentifier,
    const std::function<bool()>& anotherInstanceRunning = {},
    const std::function<bool(const QString& recordingPath)>& keep = {});

// The application's bundle identifier, or "venkal" when it has none.
QString applicationBundleIdentifier();

// The identifier this profile's temporary files are named with: the bundle identifier and a
// short mark of the profile's data root. Profiles of one user share the temporary folder; a
// start sweeps and offers only what its own profile left, never another's takes. Files of the
// naming before the mark are left where they are: any profile may have left them.
QString profileIdentifier(const QString& bundleIdentifier, const QString& dataRoot);
// The same for this process's profile (its bundle identifier and data root).
QString profileIdentifier();

}  // namespace RecordingTempFiles

}  // namespace venkal
