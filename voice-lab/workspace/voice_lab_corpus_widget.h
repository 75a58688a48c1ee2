#pragma once

#include "voice-lab/workspace/voice_lab_corpus_model.h"

#include <QWidget>

namespace venkal {

// The corpus capture page: the local-only header with the microphone, the language tiles,
// the capture panel (script picker, pills, script card, controls and measurements) and the
// dataset's place, or the error panel without a script pack. Drawn once from the model; the
// workspace draws a new one after every change.
class VoiceLabCorpusWidget : public QWidget {
    Q_OBJECT
public:
    VoiceLabCorpusWidget(VoiceLabCorpusModel model, QWidget* parent = nullptr);

    const VoiceLabCorpusModel& model() const { return m_model; }

private:
    QWidget* makeHeader();
    QWidget* makeProgressStrip();
    QWidget* makeCaptureWorkspace();
    QWidget* makeScriptCard(const VoiceLabScript& sample, QWidget* parent);
    QWidget* makeControls(const VoiceLabScript& sample, QWidget* parent);
    QWidget* makeLocation();
    QWidget* makeErrorState();

    VoiceLabCorpusModel m_model;
};

} // namespace venkal
