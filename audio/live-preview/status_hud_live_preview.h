#pragma once

#include <QObject>
#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The status HUD's live transcript: what the live-preview card shows. It changes faster than
// the HUD's presentations and is observed on its own. GUI thread.
class StatusHUDLivePreview : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString finalized READ finalized NOTIFY finalizedChanged)
    Q_PROPERTY(QString volatileText READ volatileText NOTIFY volatileTextChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)

public:
    // The card's texts in the interface language.
    struct Copy {
        QString badge;
        QString hint;
        QString finalizing;
        QString listening;

        bool operator==(const Copy&) const = default;

        // The four texts of a language, fixed here for all eight (no catalog lookup).
        static Copy localLivePreview(InterfaceLanguage language);
    };

    explicit StatusHUDLivePreview(QObject* parent = nullptr);

    const QString& finalized() const { return m_finalized; }
    const QString& volatileText() const { return m_volatileText; }
    bool isProcessing() const { return m_isProcessing; }
    const Copy& copy() const { return m_copy; }
    // Whether a live preview is shown: from the first update until clear. Not observed.
    bool isActive() const { return m_isActive; }

    // Leading white space goes from the finalized text, and from the volatile text too when
    // nothing finalized is left (otherwise its leading space separates it from the finalized
    // text). Marks the preview active; announces only what changed.
    void update(const QString& finalized, const QString& volatileText, bool isProcessing, const Copy& copy);
    // Inactive, empty texts, not processing; the copy stays. Announces the three even when
    // they were already so.
    void clear();

signals:
    void finalizedChanged();
    void volatileTextChanged();
    void isProcessingChanged();
    void copyChanged();

private:
    QString m_finalized;
    QString m_volatileText;
    bool m_isProcessing = false;
    Copy m_copy;
    bool m_isActive = false;
};

} // namespace venkal
