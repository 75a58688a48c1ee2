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

// Titles a store could mangle or a person could be fooled by, and text of other scripts, as
// planned and as every store keeps them (one line, no direction override, no noncharacter,
// nothing invisible at the edges, composed), at most ten: one plan holds them all.
inline QList<E2eEverydayTitle> e2eHostileAndOtherScriptTitles()
{
    return {
        { QStringLiteral("Tabbed\ttitle"), QStringLiteral("Tabbed title") },
        { QStringLiteral("\uFEFFBudget review \uFEFF "), QStringLiteral("Budget review") },
        { QStringLiteral("Plan\u2028B \u202Eevil\u202C x\uFFFE\uFFFF"), QStringLiteral("Plan B evil x") },
        { QStringLiteral("\u2067\u05E9\u05DC\u05D5\u05DD\u2069 meeting"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD meeting") },
        { QStringLiteral("\u200B\u2060Budget\uFEFFreview\u00AD\u200B"), QStringLiteral("Budget\uFEFFreview") },
        { QStringLiteral("Trip \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2708\uFE0F"),
            QStringLiteral("Trip \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2708\uFE0F") },
        // Arabic opened by a right-to-left mark, which touches the text and stays.
        { QStringLiteral("\u200F\u0627\u062C\u062A\u0645\u0627\u0639 \u0627\u0644\u0633\u0627\u0639\u0629 10"),
            QStringLiteral("\u200F\u0627\u062C\u062A\u0645\u0627\u0639 \u0627\u0644\u0633\u0627\u0639\u0629 10") },
        // Hindi's and Thai's vowel signs, already composed as they are.
        { QStringLiteral("\u092C\u0948\u0920\u0915 \u0938\u094B\u092E\u0935\u093E\u0930 \u0E1B\u0E23\u0E30\u0E0A\u0E38\u0E21"),
            QStringLiteral("\u092C\u0948\u0920\u0915 \u0938\u094B\u092E\u0935\u093E\u0930 \u0E1B\u0E23\u0E30\u0E0A\u0E38\u0E21") },
        // Korean typed as its letters (jamo) and Vietnamese's stacked marks, each composed.
        { QStringLiteral("\u1112\u1161\u11AB\u1100\u116E\u11A8 Ho\u0323p nho\u0301m"), QStringLiteral("\uD55C\uAD6D H\u1ECDp nh\u00F3m") },
        { QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 2\u200E \u0645\u061C x \u00ADy\u2060z\u200Bw"),
            QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 2\u200E \u0645\u061C x \u00ADy\u2060z\u200Bw") },
    };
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
