#pragma once

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace venkal::testing {

// A title of everyday text as planned and as every store keeps it: written as the plan has it
// but for the right-to-left override, which no store keeps, and composed, as Gnote keeps every
// accent.
struct E2eEverydayTitle {
    QString planned;
    QString stored;
};

// Japanese, a no-break space before a colon (as French writes it), decomposed accents, an emoji
// with a skin tone, a right-to-left override; with `longOnes`, Russian and 31 accents too, whose
// mail subjects are cut into several encoded words.
inline QList<E2eEverydayTitle> e2eEverydayTitles(bool longOnes = false)
{
    QList<E2eEverydayTitle> titles {
        { QStringLiteral("会議は月曜日の10時から"), QStringLiteral("会議は月曜日の10時から") },
        { QStringLiteral("Réunion\u00A0: ordre du jour"), QStringLiteral("Réunion\u00A0: ordre du jour") },
        { QStringLiteral("Cafe\u0301 cre\u0300me"), QStringLiteral("Caf\u00E9 cr\u00E8me") },
        { QStringLiteral("Wave \U0001F44B\U0001F3FD hello"), QStringLiteral("Wave \U0001F44B\U0001F3FD hello") },
        { QStringLiteral("Invoice \u202Efdp.exe"), QStringLiteral("Invoice fdp.exe") },
    };
    if (longOnes) {
        titles.append({ QStringLiteral("Встреча в понедельник в десять"), QStringLiteral("Встреча в понедельник в десять") });
        titles.append({ QString(31, QChar(0x00E9)), QString(31, QChar(0x00E9)) });
    }
    return titles;
}

// The planned titles, and the stored ones sorted, as a store's listing is compared.
inline void e2eEverydayTitleLists(const QList<E2eEverydayTitle>& titles, QStringList& planned, QStringList& stored)
{
    for (const E2eEverydayTitle& title : titles) {
        planned << title.planned;
        stored << title.stored;
    }
    stored.sort();
}

// Each text as its code points, for a message a person can compare by eye.
inline QString e2eCodePoints(const QStringList& list)
{
    QStringList escaped;
    for (const QString& text : list) {
        QString codes;
        for (const char32_t scalar : text.toUcs4())
            codes += QStringLiteral("U+%1 ").arg(quint32(scalar), 4, 16, QLatin1Char('0')).toUpper();
        escaped << codes.trimmed();
    }
    return escaped.join(QStringLiteral(" | "));
}

// A saved draft as a mail program's parser reads its file: Python's `email` with its default
// policy (encoded words and the body's charset decoded), independent of Venkal's own code.
struct E2eReadDraft {
    QString subject;
    QString body;
};

// Each draft saved in the local mail Drafts folder under `dataHome` (its "cur" and "new"); empty,
// and `error` set, when the parser failed.
inline QList<E2eReadDraft> e2eDraftsAsAMailParserReadsThem(const QString& dataHome, QString& error)
{
    QStringList files;
    for (const char* folder : { "cur", "new" }) {
        const QDir in(dataHome + QStringLiteral("/evolution/mail/local/.Drafts/") + QLatin1String(folder));
        for (const QString& name : in.entryList(QDir::Files))
            files << in.filePath(name);
    }
    if (files.isEmpty())
        return {};
    QProcess reader;
    reader.start(QStringLiteral("python3"),
        QStringList { QStringLiteral("-c"),
            QStringLiteral("import email, email.policy, json, sys\n"
                           "for path in sys.argv[1:]:\n"
                           "    with open(path, 'rb') as f:\n"
                           "        message = email.message_from_binary_file(f, policy=email.policy.default)\n"
                           "    print(json.dumps({'subject': str(message['subject']),"
                           " 'body': message.get_body(preferencelist=('plain',)).get_content()}))\n") }
            + files);
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        error = QStringLiteral("python3 did not read the drafts: ") + QString::fromUtf8(reader.readAllStandardError());
        return {};
    }
    QList<E2eReadDraft> drafts;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject draft = QJsonDocument::fromJson(line).object();
        drafts.append({ draft.value(QStringLiteral("subject")).toString(), draft.value(QStringLiteral("body")).toString() });
    }
    return drafts;
}

} // namespace venkal::testing
