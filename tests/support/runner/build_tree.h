#pragma once

#include <QString>

namespace venkal::testing {

// The build folder of this program (the nearest folder above it that holds CMakeCache.txt) and
// the checkout that build was configured from, found when first asked. Tests reach the build's
// programs and the checkout's files through these, the compiled-in part relative to them: an
// absolute path in a compile definition differs between two checkouts, and every file that
// carried one was compiled again in the second instead of coming out of the compiler cache.
QString buildTreePath(const QString& relative);
QString checkoutPath(const QString& relative);

} // namespace venkal::testing
