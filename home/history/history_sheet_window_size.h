#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace venkal {

// Measures the window that shows the History list and caps the list's card sheet at three
// quarters of its content height, never above 560. It watches the list for moves between
// windows and, through an event filter, the resizes of at most one window at a time.
class HistorySheetWindowSize : public QObject {
    Q_OBJECT
public:
    static constexpr qreal initialMaximumHeight = 560.0;

    // The cap for a measured content height.
    static qreal cap(qreal contentHeight);

    // `onMaximumHeight` receives each new cap; the probe belongs to `list`.
    HistorySheetWindowSize(QWidget* list, std::function<void(qreal)> onMaximumHeight);
    ~HistorySheetWindowSize() override;

    // The window whose resizes are followed, null when none.
    QWidget* observedWindow() const { return m_window; }
    // Stops following the window.
    void detach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void measure();

    QWidget* m_list;
    std::function<void(qreal)> m_onMaximumHeight;
    QPointer<QWidget> m_window;
};

} // namespace venkal
