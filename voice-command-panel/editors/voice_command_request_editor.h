#pragma once

#include "app/localization/interface_language.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace venkal {

class VozudiRidiCreateButton;

// The rewriting of the spoken request in place of the preview: "Edit request", the request's
// words in a text editor that takes the room it is given, and Cancel with the submit button.
// It holds only the words being typed; whether it is busy, enabled or failed is the host's,
// and so are the closing and the sending. The words go out exactly as typed; blank words cannot
// be sent. It takes the keyboard once shown. No key is bound to either button.
class VoiceCommandRequestEditor final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCommandRequestEditor(QWidget* parent = nullptr);

    // The submit button may be pressed: not busy, enabled, and words that are not blank.
    static bool canSubmit(const QString& text, bool busy, bool enabled);
    // "Retry" after a failed sending, else "Update preview".
    static VoiceCommandPreviewCopy::Key submitKey(bool hasError);

    // A fresh editor for another part of the request: its words and the keyboard.
    void open(const QString& text);
    void setState(bool busy, bool enabled, bool hasError, InterfaceLanguage language);
    QString text() const;

signals:
    void textEdited(const QString& text);
    void cancelRequested();
    void submitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QLabel* m_title = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QPushButton* m_cancel = nullptr;
    VozudiRidiCreateButton* m_submit = nullptr;
    bool m_busy = false;
    bool m_enabled = true;
    bool m_hasError = false;
    InterfaceLanguage m_language = InterfaceLanguage::english;
};

} // namespace venkal
