#pragma once

#include <QStringList>

namespace venkal {

// The probe's "markdown" command, given the arguments after it.
int runMarkdownProbe(const QStringList& arguments);

} // namespace venkal
