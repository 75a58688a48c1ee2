#pragma once

#include <QSet>
#include <QString>

namespace venkal {

// What the server's line-layout step of a fast dictation did to the transcript.
struct FirebaseExpressionPolishFastLayout {
    QString capability;
    QString outcome;

    bool operator==(const FirebaseExpressionPolishFastLayout&) const = default;

    // "applied", "unchanged", "single_sentence", "failed".
    static const QSet<QString>& outcomes();
    // The text without any white space or line break, every other character kept in order.
    static QString removingWhitespace(const QString& text);
};

} // namespace venkal
