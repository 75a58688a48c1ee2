#pragma once

#include <QDialog>
#include <QPointer>

namespace venkal {

class StarterPackRegenerationSheetWidget;
class TarvoRootViewModel;

// The profile sheet as a window of its own, modal to the main window. Its end (any of the
// sheet's ways out) is reported to the root view's model.
class StarterPackRegenerationSheet : public QDialog {
    Q_OBJECT
public:
    // The maker the program hands the main window: the sheet over `window` for the workspace's
    // profile, shown; the dictionary row asks the root view to open the dictionary after it.
    static QWidget* present(TarvoRootViewModel& root, QWidget* window);

    StarterPackRegenerationSheet(TarvoRootViewModel& root, QWidget* window);
    ~StarterPackRegenerationSheet() override;

    StarterPackRegenerationSheetWidget* content() const { return m_content; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finish();

    QPointer<TarvoRootViewModel> m_root;
    StarterPackRegenerationSheetWidget* m_content;
    bool m_finished = false;
};

}  // namespace venkal
