#pragma once

// A History as large as the program keeps: its most entries, whose texts make a document of the
// given size (a dictation of a long document, a translation of a whole page), shaped as the hub
// writes them, newest first. The store's own bench loads it; the end-to-end bench starts the
// program on it.

#include "app/assistants/history/expression_history_store.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace venkal::bench {

inline QByteArray historyDocumentOf(int megabytes)
{
    constexpr qsizetype entries = ExpressionHistoryStore::maxEntries;
    const qsizetype textLength = qsizetype(megabytes) * 1024 * 1024 / entries / 2;
    QString text;
    text.reserve(textLength);
    const QString sentence = QStringLiteral("A long dictated paragraph about the quarterly figures, read aloud. ");
    while (text.size() < textLength)
        text += sentence;
    text.truncate(textLength);
    QJsonArray list;
    for (qsizetype index = 0; index < entries; ++index) {
        list.append(QJsonObject {
            { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("createdAt"), 790000000.0 - double(index) * 60.0 },
            { QStringLiteral("outputText"), text },
            { QStringLiteral("transcript"), text },
            { QStringLiteral("agentName"), QStringLiteral("AI Dictation") },
            { QStringLiteral("recordingDurationSeconds"), 612.5 },
            { QStringLiteral("characterCount"), textLength / 6 },
            { QStringLiteral("deliveryAppIdentifier"), QStringLiteral("org.gnome.texteditor") },
            { QStringLiteral("confirmedInsertion"), true },
        });
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace venkal::bench
