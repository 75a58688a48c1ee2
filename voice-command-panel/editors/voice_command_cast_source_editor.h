#pragma once

#include "app/localization/interface_language.h"
#include "voice-command-flow/copy/cast_copy.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace venkal {

class VozudiRidiCreateButton;

// A cast preview's source and instruction, edited in place of its list and planned again:
// Cancel, and the replan button ("Finding actions…" while it runs) that takes a source with
// words in it of at most 20000 characters and an instruction of at most 1500.
class VoiceCommandCastSourceEditor final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCommandCastSourceEditor(QWidget* parent = nullptr);

    // Fills the editors (when opened).
    void open(const QString& source, const QString& instruction);
    void setState(bool submitting, bool canReplan, std::optional<CastCopy::Key> failure, InterfaceLanguage language);
    QString source() const;
    QString instruction() const;

    // A source of words (not only blanks) of at most 20000 characters, an instruction of at most
    // 1500, counted in characters of the text as typed.
    static bool canReplan(const QString& source, const QString& instruction, bool submitting);

signals:
    void textsEdited(const QString& source, const QString& instruction);
    void cancelRequested();
    void replanRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The fields and Cancel in the current appearance, the field holding the keyboard outlined.
    void applyLook();
    QLabel* m_sourceTitle = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QLabel* m_instructionTitle = nullptr;
    QPlainTextEdit* m_instruction = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_cancel = nullptr;
    VozudiRidiCreateButton* m_replan = nullptr;
    bool m_canReplan = false;
    bool m_filling = false;
};

} // namespace venkal
