#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

namespace venkal {

class TarvoRootViewModel;
class VenkalThemedSheetWidget;

// A dictionary sheet of the main window: a window of its own, modal to the main window, that
// frames its content at the sheet's width between its minimum and the window's height, on the
// sheet background of the appearance. Escape and the window manager's close end it as the
// content's own close does. GUI thread.
class DictionarySheetWindow : public QDialog {
    Q_OBJECT
public:
    // `content` is owned by the sheet; `finished` runs once, when the sheet goes, whatever
    // closed it.
    DictionarySheetWindow(TarvoRootViewModel& root, QWidget* window, QWidget* content, qreal idealWidth,
        qreal minimumHeight, std::function<void()> finished);
    ~DictionarySheetWindow() override;

    QWidget* content() const { return m_content; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finish();

    QPointer<TarvoRootViewModel> m_root;
    QWidget* m_content;
    VenkalThemedSheetWidget* m_themed = nullptr;
    std::function<void()> m_finished;
    bool m_done = false;
};

} // namespace venkal
