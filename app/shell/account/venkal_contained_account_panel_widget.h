#pragma once

#include "app/shell/account/venkal_contained_account_panel_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace venkal {

class VenkalButtonWidget;
class VenkalCardSurfaceWidget;

// The account panel: a dimmed backdrop over the whole area it is given (the window), and in
// the top-trailing corner of its card area (the page column) a card with a close button over
// the caller's content. The
// backdrop, the close button and Escape each call `onClose` once; the panel stays until its
// owner removes it. Shown, it gives the card's first control the focus the way the control that
// had it (its opener) got it, and Tab goes round the card's controls alone, the page under the
// backdrop being out of reach; hidden, it gives the focus back to the opener.
class VenkalContainedAccountPanelWidget : public QWidget {
    Q_OBJECT
public:
    // `cardLabel` names the card for assistive tools, in the interface language.
    VenkalContainedAccountPanelWidget(const QString& cardLabel, const QString& closeLabel, std::function<void()> onClose,
        QWidget* content, QWidget* parent = nullptr);

    const VenkalContainedAccountPanelModel& model() const { return m_model; }
    QWidget* card() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* content() const { return m_content; }
    // Where the card is placed and measured, in the panel's coordinates; the whole panel
    // when never set.
    void setCardArea(const QRect& area);
    QRect cardArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void measureContent();
    void layoutCard();
    void close();

    std::function<void()> m_onClose;
    VenkalContainedAccountPanelModel m_model;
    VenkalCardSurfaceWidget* m_card = nullptr;
    QWidget* m_cardBody = nullptr;
    VenkalButtonWidget* m_closeButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    bool m_backdropPressed = false;
    std::optional<QRect> m_cardArea;
    // What had the focus in the window as the panel showed, and whether from the keyboard.
    QPointer<QWidget> m_opener;
    bool m_openerByKeyboard = false;
};

}  // namespace venkal
