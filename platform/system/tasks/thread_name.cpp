#include "platform/system/tasks/thread_name.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <algorithm>
#include <array>
#include <iterator>

#include <pthread.h>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcThreadName, "venkal.threads")

constexpr qsizetype kernelNameBytes = 15;

template <std::size_t Prefix, std::size_t Name>
constexpr std::array<char, Prefix + Name - 1> joined(const char (&prefix)[Prefix], const char (&name)[Name])
{
    std::array<char, Prefix + Name - 1> out {};
    std::copy(prefix, prefix + Prefix - 1, out.begin());
    std::copy(name, name + Name, out.begin() + Prefix - 1);
    return out;
}

constexpr auto kGLibPoolNameText = joined("pool-", kGLibProgramName);
// What GLib's pools' threads are called.
constexpr std::string_view kGLibPoolName(kGLibPoolNameText.data(), kGLibPoolNameText.size() - 1);
static_assert(kGLibPoolName.size() <= std::size_t(kernelNameBytes), "the kernel would cut the pools' name");

constexpr std::string_view kDeclaredLabels[] = {
    // Started at the program's start (program/main.cpp) and by the stores it opens then.
    "font-config",
    "catalog-build",
    "input-prepare",
    "qt-object-probe",
    "session-bus",
    "x-connections",
    "theme-fonts",
    "qt-shared-pool",
    "venkal-worker",
    "settings-writer",
    "analytics",
    "quit-deadline",
    "com.venkal.background-file-store",
    "com.venkal.responsiveness",
    "com.venkal.route-diagnostics",
    // The desktop: X11 and the accessibility bus.
    "active-window",
    "compositor",
    "clipboard-owner",
    "desktop-session",
    "raw-input",
    "xkb-keymap",
    "keymap-restore",
    "a11y-connect",
    "accessibility-focus-notices",
    "secure-input",
    // Recording and the local recognisers. Each sound server connection runs its own main loop,
    // and the recording's and the device watch's live side by side with different lifetimes.
    "pulse-recording",
    "pulse-devices",
    "com.venkal.audio-lifecycle",
    "com.venkal.realtime-pcm",
    "live-preview",
    "locale-check",
    "decoder-sweep",
    // Reading the focused application and writing into it.
    "copy-chord",
    "key-writer",
    "writeback-ledger",
    "com.venkal.clipboard-snapshot",
    "com.venkal.common-text-read",
    "com.venkal.selection.ax-read",
    "com.venkal.expression-source-context",
    "com.venkal.system-paste-focus-capture",
    "com.venkal.onboarding-permissions",
    "com.venkal.writing-check.ax",
    "com.venkal.writing-check.target",
    // Voice commands and the apps they write into.
    "note-readback",
    "com.venkal.preview-effect-ledger",
    "com.venkal.preview-confirmation-storage",
    "com.venkal.calendar-store",
    "com.venkal.apple-mail-automation",
    "com.venkal.apple-notes-automation",
    "com.venkal.gnote-late-notes",
    // The learning card's speech, and the reader thread the speech library starts from it.
    "venkal.speech",
    "speech-reader",
};

constexpr std::string_view kLibraryThreadNames[] = {
    "QDBusConnection",
    "QXcbEventQueue",
    // Qt's network thread, cut by the kernel as Qt names it.
    "QNetworkAccessM",
    "gmain",
    "gdbus",
    "dconf worker",
    // GLib's pools, after the program name main() gives GLib.
    kGLibPoolName,
};

constexpr std::string_view kManyAtOnce[] = {
    // Pools.
    "qt-shared-pool",
    "venkal-worker",
    "writeback-ledger",
    "com.venkal.route-diagnostics",
    // One a session of the store or automation that starts it.
    "com.venkal.preview-confirmation-storage",
    "com.venkal.calendar-store",
    "com.venkal.apple-mail-automation",
    "com.venkal.apple-notes-automation",
    "com.venkal.gnote-late-notes",
    // Qt's network thread, one a network manager.
    "QNetworkAccessM",
    // GLib's pools: the desktop data server's client runs its calls on one.
    kGLibPoolName,
};

bool isDeclared(QByteArrayView label)
{
    const std::string_view wanted(label.data(), static_cast<std::size_t>(label.size()));
    return std::find(std::begin(kDeclaredLabels), std::end(kDeclaredLabels), wanted) != std::end(kDeclaredLabels);
}

void warnUnlessDeclared(QByteArrayView label)
{
    if (!isDeclared(label))
        qCWarning(lcThreadName).noquote() << "a thread label no table declares:" << QString::fromUtf8(label);
}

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

QByteArray threadNameToGive(QByteArrayView label)
{
    warnUnlessDeclared(label);
    return threadNameFor(label);
}

void nameThisThread(QByteArrayView label)
{
    pthread_setname_np(pthread_self(), threadNameToGive(label).constData());
}

void nameQtThreads(QObject& threadOrPool, QByteArrayView label)
{
    threadOrPool.setObjectName(QString::fromLatin1(threadNameToGive(label)));
}

std::span<const std::string_view> declaredThreadLabels()
{
    return kDeclaredLabels;
}

std::span<const std::string_view> libraryThreadNames()
{
    return kLibraryThreadNames;
}

std::span<const std::string_view> manyAtOnceThreadKinds()
{
    return kManyAtOnce;
}

} // namespace venkal
