#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// An untrusted HTML fragment cut into a flat list of text runs and tags, by pattern alone:
// no tree, no references resolved, nothing loaded or run. Concatenating every token's `text`
// or `raw` gives back the input, whatever it holds.
namespace InertHTMLFragment {

struct Token {
    // The whole tag from "<" to ">"; empty for text.
    QString raw;
    // The input between two tags as it stands; absent for a tag.
    std::optional<QString> text;
    // Lower case; empty for comments, declarations and a "<" followed by a space.
    QString name;
    bool closing = false;
    // Lower-cased names to decoded values; a later duplicate wins.
    QMap<QString, QString> attributes;

    bool isText() const { return text.has_value(); }
    friend bool operator==(const Token&, const Token&) = default;
};

QList<Token> tokens(const QString& html);

// The same tokens found by running the tag pattern itself. Quadratic on hostile input (an
// unclosed comment or "<" is searched to the end from every start), which is why `tokens`
// scans instead; kept to prove the scanner against the pattern.
QList<Token> patternTokens(const QString& html);

} // namespace InertHTMLFragment

} // namespace venkal
