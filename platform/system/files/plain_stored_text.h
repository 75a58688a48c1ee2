#pragma once

#include <QString>

namespace venkal {

// Text from outside (a server's plan, a reviewed action, a selection) as a store keeps it: every
// store we write (XML notes, Markdown files with YAML front matter, iCalendar, mail drafts) can
// hold only characters that its format allows, and a reader that meets one it does not drops the
// field or the whole file. One cleaning for every writer, so what each writes and what its
// read-back expects are the same text:
//   - line ends of every kind (CR LF, CR, vertical tab, form feed, next line, the Unicode line and
//     paragraph separators) become one line feed, as a word processor's soft line break is meant;
//   - a tab stays;
//   - every other C0 and C1 control character, DEL, a lone surrogate and the noncharacters U+FFFE
//     and U+FFFF are dropped.
// Pure; safe on any thread.
namespace PlainStoredText {

QString cleaned(const QString& text);
// The same for a text that is one line (a title, a tag): its line ends and tabs become spaces.
QString cleanedLine(const QString& text);
// Whether `cleaned` would change the text.
bool needsCleaning(const QString& text);

// The body and the title of an item as every desktop store we write keeps it (a note, a vault
// file, a task or event, a mail draft) and as every card that shows such an item shows it:
// `cleaned`, less the bidirectional embedding, override and isolate controls (U+202A to U+202E,
// U+2066 to U+2069), which reorder what follows them differently in each reader that honours
// them, so one title would read differently in every store. The direction marks stay. Composed
// (NFC), as Gnote keeps every note whatever it is given: a decomposed accent would otherwise read
// as one text there and another in every other store.
QString storedBody(const QString& text);
// `storedBody` as one line: its line ends and tabs become spaces, and what shows nothing at its
// edges goes (`trimmed`). Empty when nothing visible is left: the store's default name is then
// the writer's to give.
QString storedTitle(const QString& text);

// The text less what shows nothing at its edges: white space (no-break and ideographic spaces
// too) and the characters a renderer draws as nothing (zero-width spaces and joiners, soft
// hyphens, variation selectors, bidirectional controls, a byte order mark, Hangul fillers). What
// belongs to the visible text beside it stays: a direction mark against it, and what extends its
// last character (an emoji's variation selector or a flag's tags). Inside, everything stays: a
// joiner in an emoji or a Persian word, a mark in a Hebrew title. `alsoAtEdges` are characters
// trimmed in the same pass (quotes, a unit's letters). Empty when nothing visible is left.
QString trimmed(const QString& text, QStringView alsoAtEdges = {});

} // namespace PlainStoredText

} // namespace venkal
