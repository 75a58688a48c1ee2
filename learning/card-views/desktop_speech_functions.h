#pragma once

#include "learning/card-views/learning_card_speech.h"

#include <QList>
#include <QString>

#include <functional>

// What the speech module (desktop-speech/, libvenkal-desktop-speech.so) gives the card reader:
// the desktop's speech service behind plain functions. The module alone links Qt's speech
// module, so only a start that reads a card aloud maps it. Everything the two sides share is
// header code and Qt Core's types.

namespace venkal {

// How a reading went, told from the service's thread.
enum class DesktopSpeechNotice { started, finished };

// The module's table; its one entry point, `venkal_desktop_speech(revision)`, gives it when
// `revision` is the one it was built with (loadableModule<DesktopSpeechFunctions>()).
struct DesktopSpeechFunctions {
    static constexpr auto fileName = "libvenkal-desktop-speech.so";
    static constexpr auto entryName = "venkal_desktop_speech";
    static constexpr int revision = 1;

    // Lists every voice on the service's thread and hands them to `done` there; none without
    // the service.
    void (*listVoices)(std::function<void(QList<LearningCardVoice>)> done);
    // Reads `text` with `voice` as reading number `reading`, replacing the one going on; `notice`
    // hears when its voice begins and when it ends (at once when the voice is not listed).
    void (*say)(quint64 reading, LearningCardVoice voice, QString text, std::function<void(DesktopSpeechNotice)> notice);
    // Stops reading number `reading` if it is the one going on; it hears nothing more.
    void (*cancel)(quint64 reading);
};

} // namespace venkal
