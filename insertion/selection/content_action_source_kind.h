#pragma once

namespace venkal {

// Where a content action's source came from: selected or typed text, a text or PDF file, or
// text recognised in an image.
enum class ContentActionSourceKind { selectedText, manualText, textFile, pdfText, imageOCR };

} // namespace venkal
