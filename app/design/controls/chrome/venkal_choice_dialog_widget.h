#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace venkal {

class TrackedTextLabel;
class VenkalButtonWidget;
class VenkalCardSurfaceWidget;

// A question the window asks in its own look: a card centred over a dimmed window, with the
// title (wrapping, never cut), the message, and one button per choice in a row at the
// card's trailing edge. The dialog covers its parent and keeps the keyboard inside it: Tab
// goes round its buttons, Escape is the cancel choice. Choosing calls the choice's action
// only; the owner takes the dialog down. A question with a destructive choice (one that cannot
// be undone) opens with the keyboard on its cancel choice, so Return never destroys unasked.
class VenkalChoiceDialogWidget : public QWidget {
    Q_OBJECT
public:
    enum class Role { primary, secondary, cancel, destructive };
    struct Choice {
        QString title;
        Role role = Role::secondary;
        std::function<void()> action;
        // The button's object name, for tests and tools.
        QString name;
    };

    static constexpr qreal maximumCardWidth = 440;
    static constexpr qreal outerPadding = 24;
    static constexpr qreal cardPadding = 24;
    static constexpr qreal titleSpacing = 8;
    static constexpr qreal buttonSpacing = 8;
    static constexpr qreal buttonsTopSpacing = 20;
    static constexpr qreal backdropOpacity = 0.24;

    VenkalChoiceDialogWidget(const QString& title, const QString& message, const QList<Choice>& choices,
        QWidget* parent = nullptr);

    QWidget* card() const;
    QString title() const;
    QString message() const;
    QList<QAbstractButton*> buttons() const;
    // Covers the parent, lays the card out, takes the keyboard focus for its first button (its
    // cancel button when a choice is destructive).
    void present();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutCard();
    void choose(int index);

    QList<Choice> m_choices;
    QList<VenkalButtonWidget*> m_buttons;
    QWidget* m_body;
    VenkalCardSurfaceWidget* m_card;
    TrackedTextLabel* m_title;
    TrackedTextLabel* m_message;
};

}  // namespace venkal
