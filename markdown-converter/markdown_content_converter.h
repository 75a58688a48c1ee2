#pragma once

#include "markdown-converter/local_content_action_result.h"
#include "markdown-converter/markdown_code_spans.h"

#include <QString>

#include <map>
#include <variant>

namespace venkal {

struct ContentActionSourceRepresentation;

// The official action's chosen values by parameter name: a text or a flag. The very type of the
// catalog's chosen values (a map of its OfficialParameterValue), spelled out here so that this
// library stays below the catalog that calls it.
using MarkdownConversionParameters = std::map<QString, std::variant<QString, bool>>;

// Turns a captured source (plain text, with the HTML or rich text the clipboard offered) into
// Markdown that keeps the source's structure and carries nothing active: every target passes
// one URL rule, scripts, styles, frames, objects and vector graphics are dropped, and literal
// text is escaped so that it never becomes Markdown syntax. Pure functions, no state; safe on
// any thread.
namespace MarkdownContentConverter {

LocalContentActionResult convert(const ContentActionSourceRepresentation& source,
    const MarkdownConversionParameters& parameters);

// Backslashes before Markdown's inline characters, and with literalBlocks before its block
// characters too, plus a character reference for a space or tab that starts a line.
QString escape(const QString& text, bool literalBlocks);
// Whether a link, image or reference target may appear in the output.
bool safeURL(const QString& target);
// Character references decoded: numeric ones and the six names the fragments use.
QString entities(const QString& text);

// A line break inside a paragraph becomes a hard one; code is left alone.
Result<QString, MarkdownCodeSpans::SourcePositionFailure> hardBreaks(const QString& text);

Result<LocalContentActionResult, MarkdownCodeSpans::SourcePositionFailure> htmlResult(const QString& html,
    const QString& original, bool preserveLinks, bool preserveImages, bool hard);

} // namespace MarkdownContentConverter

} // namespace venkal
