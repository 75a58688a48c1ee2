#pragma once

#include "app/storage/raw_value_enum.h"
#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/result.h"

#include <QString>

namespace venkal {

// One notes folder inside one notes account, as the notes host names them. A note is always
// created into a destination frozen before the write.
struct AppleNotesDestination {
    QString accountID;
    QString accountName;
    QString folderID;
    QString folderName;

    // Both identifiers hold something besides blanks; the names are for display only.
    bool isValid() const;
    // The account and folder identifiers joined by the unit separator: what a frozen destination
    // is compared by, and the created object's container in the dispatch evidence.
    QString targetContainerID() const;

    bool operator==(const AppleNotesDestination&) const = default;
};

enum class AppleNotesReadbackDepth { identity, body };

template <> struct RawValueTable<AppleNotesReadbackDepth> {
    static constexpr std::array<const char*, 2> names { "identity", "body" };
};

// What the notes host reported about one note.
struct AppleNotesCreatedNote {
    QString noteID;
    QString accountID;
    // Taken from the scoped look-up that found the note, never from the note's own container.
    QString folderID;
    QString title;
    QString plaintext;
    AppleNotesReadbackDepth readbackDepth = AppleNotesReadbackDepth::identity;

    bool operator==(const AppleNotesCreatedNote&) const = default;
};

// The note as it is written (one HTML body of a title block and a content block) and the plain
// text it must read back as. "Created" means the same to every caller: the read-back's
// normalised text equals `expectedPlaintext`.
class AppleNotesCanonicalDocument {
public:
    // Fails only when the HTML cannot be rendered.
    // The title and content are cleaned of what the store's XML cannot hold first (a soft line
    // break becomes a line break, a title one line), so the read-back expects what the store keeps.
    static Result<AppleNotesCanonicalDocument, ConnectorFailure> make(QString title, const QString& content);

    const QString& title() const { return m_title; }
    const QString& content() const { return m_content; }
    const QString& htmlBody() const { return m_htmlBody; }
    const QString& expectedPlaintext() const { return m_expectedPlaintext; }

    bool matches(const AppleNotesCreatedNote& note, const QString& id, const AppleNotesDestination& destination) const;

    // Line ends made line feeds, no-break spaces made spaces, NFC, and line breaks (never
    // spaces or tabs) trimmed from both ends: every text the host reports goes through it.
    static QString normalizedPlaintext(const QString& text);
    // The one renderer of a body: the expected text here (normalised).
    static QString renderedPlaintext(const QString& html);
    // The same rendering as the store is given it: its no-break spaces kept, as every other
    // store keeps them, its line ends line feeds and NFC.
    static QString storedPlaintext(const QString& html);
    // The escaped pre-wrap blocks of the title and the content inside one "<div>".
    static QString htmlBodyOf(const QString& title, const QString& content);
    // The title a note gets when the store holds `title` already: "title (number)".
    static QString numberedTitle(const QString& title, int number);
    // `storedTitle` when it is `title` with such a number, else empty.
    static QString numberedTitleOf(const QString& storedTitle, const QString& title);

    bool operator==(const AppleNotesCanonicalDocument&) const = default;

private:
    AppleNotesCanonicalDocument() = default;

    QString m_title;
    QString m_content;
    QString m_htmlBody;
    QString m_expectedPlaintext;
};

// The only reason an unproved note carries.
inline constexpr const char* appleNotesExactReadbackDidNotSettle = "exact_readback_did_not_settle";

} // namespace venkal
