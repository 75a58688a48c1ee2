#pragma once

#include "app/localization/interface_language.h"
#include "connectors/apple-notes/apple_notes_script_executor.h"

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class GnoteNoteStore;

// The text an expression of `appleScriptStringLiteral` stands for; none for any other text.
std::optional<QString> parseAppleScriptStringLiteral(const QString& expression);

// The notes scripts answered by the desktop's note store. Only the three scripts the automation
// builds compile, read back through their literals; any other text does not. The account is the
// store itself, a folder is a notebook (by default the unfiled notes), a note's identifier is
// its address in the store.
// Titled creates Gnote left unanswered are kept in a file (by default the profile's own) until
// the note Gnote made for each is finished with its planned text, found again under its title.
AppleNotesScriptRunner desktopNotesScriptRunner(std::shared_ptr<GnoteNoteStore> store = {}, std::optional<QString> keptCreatesPath = {});

struct DesktopNotesIdentifiers {
    static const QString& accountID();
    static const QString& accountName();
    static const QString& unfiledFolderID();
    static const QString& unfiledFolderName();
    // The unfiled notes as Gnote names them in its notebook list in the language, where a person
    // looks for the note; the stored name above stays the same in every language.
    static QString shownUnfiledFolderName(InterfaceLanguage language);
    // The target binding of the unfiled notes: what a tool descriptor binds their token to.
    static QString unfiledBinding();
    // The folder of a notebook, and back; none for a folder that names no notebook.
    static QString notebookFolderID(const QString& notebook);
    static std::optional<QString> notebookOfFolder(const QString& folderID);
};

} // namespace venkal
