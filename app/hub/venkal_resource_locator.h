#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace venkal {

// Finds the application's resources (design images, fonts, brand marks, avatars, app icons,
// the built-in official assistant catalog) in an installed application, in a development
// build tree and in an asset folder a developer names in the environment.
//
// Where "the application" looks, in order, on Linux:
//  1. Its own resource folder: <exe dir>/../share/venkal when it exists (an installed
//     prefix, e.g. /usr/bin/Venkal and /usr/share/venkal), else <exe dir>/resources (an
//     unpacked, relocatable copy). Only the first of the two that exists counts.
//  2. The resource bundle, a folder named "Venkal_Venkal.bundle". Its candidates are the
//     resource folder of step 1, then the executable's folder and its four nearest
//     ancestors (a development build tree keeps the bundle beside the program or a few
//     folders above it). The first candidate that holds such a folder decides, even when
//     the resource is missing there; a bundle folder that cannot be read yields nothing. The
//     bundle's files sit directly in that folder: it is its own resource folder.
//  3. The folder named by VENKAL_DEV_ASSET_DIR, trimmed; empty, unset or not UTF-8 means
//     none. It only fills gaps: it never overrides a resource that step 1 or 2 holds.
// The executable is the one the kernel reports for this process (/proc/self/exe), not
// argv[0], which a launch from PATH or from a desktop file leaves as a bare name.
//
// Nothing is cached: every lookup looks at the disk and the environment again. Safe to call
// from any thread.
namespace VenkalResourceLocator {

inline constexpr const char* resourceBundleName = "Venkal_Venkal.bundle";

// The first existing file or folder named name + "." + extension (name alone when the
// extension is empty). The name may carry a subfolder prefix such as "BrandMarks/". A name
// that climbs out of its folder with ".." finds nothing.
std::optional<QUrl> url(const QString& name, const QString& extension);

// The first existing folder at relativePath; a file of that name does not count.
std::optional<QUrl> directoryURL(const QString& relativePath);

// The resource bundle's folder, found once on first use among: the application's resource
// folder and the executable's folder (our libraries link statically into the program, so the
// binary that holds this code is the executable itself). When none holds a readable bundle,
// the result is none and "unable to find bundle named Venkal_Venkal" is logged once.
const std::optional<QString>& module();

// Tests name the executable path the search starts from; nothing restores the real one.
void setExecutablePathForTesting(std::optional<QString> path);

} // namespace VenkalResourceLocator

} // namespace venkal
