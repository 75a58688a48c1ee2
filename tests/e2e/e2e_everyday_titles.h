#pragma once

#include <QChar>
#include <QList>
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

} // namespace venkal::testing
