#pragma once

#include <QStringList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace venkal {

// A card that shows one example request at a time and moves to the next every `interval`,
// from the last back to the first.
class VenkalOnboardingUtteranceCard : public QWidget {
    Q_OBJECT
public:
    VenkalOnboardingUtteranceCard(QStringList utterances, double intervalSeconds, QWidget* parent = nullptr);

    int currentIndex() const { return m_index; }
    QString currentText() const;
    // Moves to the next request now (what the timer does).
    void showNext();
    // 1 once the request shown has faded in.
    qreal textOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_utterances;
    int m_index = 0;
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPropertyAnimation* m_fading = nullptr;
};

} // namespace venkal
