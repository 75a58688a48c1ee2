#pragma once

#include "app/actions/common_text_palette_controller.h"
#include "app/assistants/text/common_text_snippet.h"
#include "app/localization/interface_language.h"

#include <QList>
#include <QString>

namespace venkal::common_text_palette {

// Characters (as a reader counts them) of an entry's preview before it is cut.
inline constexpr int previewLength = 88;

// The body on one line: trimmed, every run of white space one space, and past
// `previewLength` characters its first ones followed by "…".
QString preview(const QString& body);

// The palette's texts; the two hints carry all eight languages themselves.
QString title(InterfaceLanguage language);
QString noSnippetHint(InterfaceLanguage language);
QString emptyBody(InterfaceLanguage language);
// The title of the palette's empty state, which also heads the shortcut's answer without snippets.
QString emptyTitle(InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
// The status line's answer to a snippet copy that the pasteboard did not take; the sheet that
// asked tells a refusal by it.
QString copyFailed(InterfaceLanguage language);

// What the palette shows for these snippets (listed in their order), without the callbacks,
// which belong to the hub.
CommonTextPaletteController::Presentation presentation(
    const QList<CommonTextSnippet>& snippets, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

} // namespace venkal::common_text_palette
