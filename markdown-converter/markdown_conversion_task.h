#pragma once

#include "markdown-converter/local_content_action_result.h"
#include "markdown-converter/markdown_content_converter.h"

#include <qcoro/qcorotask.h>

namespace venkal {

struct ContentActionSourceRepresentation;

// The conversion of a pasted document can take a noticeable moment: the GUI thread awaits it
// while a pool thread converts. The source and parameters are copied, so the caller may let
// go of its own.
QCoro::Task<LocalContentActionResult> convertToMarkdownInBackground(ContentActionSourceRepresentation source,
    MarkdownConversionParameters parameters);

} // namespace venkal
