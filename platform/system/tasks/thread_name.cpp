#include "platform/system/tasks/thread_name.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

#include <pthread.h>

namespace venkal {

namespace {

constexpr qsizetype kernelNameBytes = 15;

bool isWordSeparator(char c)
{
    return c == '.' || c == '-' || c == '_';
}

} // namespace

QByteArray threadNameFor(QByteArrayView label)
{
    // Every thread is the program's: its reverse-domain prefix would take 11 of the 15 bytes and
    // leave labels that differ only at their ends reading alike.
    QByteArray name = label.toByteArray();
    const QByteArrayView prefix("com.venkal.");
    if (name.startsWith(prefix) && name.size() > prefix.size())
        name = name.mid(prefix.size());
    if (name.size() <= kernelNameBytes)
        return name;
    // Cutting the tail drops the words that tell two labels of one family apart
    // (preview-effect-ledger, preview-confirmation-storage): every word is shortened to the same
    // length instead, the longest that fits, so each keeps its first letters.
    QList<QByteArray> words;
    QByteArray separators;
    QByteArray word;
    for (const char c : name) {
        if (isWordSeparator(c)) {
            words.append(word);
            separators.append(c);
            word.clear();
        } else {
            word.append(c);
        }
    }
    words.append(word);
    for (qsizetype keep = name.size(); keep >= 1; --keep) {
        QByteArray shortened;
        for (qsizetype i = 0; i < words.size(); ++i) {
            shortened += words.at(i).left(keep);
            if (i < separators.size())
                shortened += separators.at(i);
        }
        if (shortened.size() <= kernelNameBytes)
            return shortened;
    }
    return name.left(kernelNameBytes);
}

void nameThisThread(QByteArrayView name)
{
    pthread_setname_np(pthread_self(), threadNameFor(name).constData());
}

} // namespace venkal
