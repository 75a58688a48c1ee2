#pragma once

#include "voice-command-panel/cards/voice_command_app_picker.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace venkal {

// The app menu drawn over the panel's cards: its caption and one row per app or target (its
// icon, its title, a check on the current destination), with a focus and a hover mark of its
// own. While it is shown it reads the key presses of its window before anything else does,
// and a press in another window of the program or outside the program dismisses it: presses in
// the program's windows through its own event filter, presses beside them (on the desktop, in
// another program) through the desktop's raw input stream.
class VoiceCommandAppMenu final : public QWidget {
    Q_OBJECT
public:
    using Option = VoiceCommandAppPicker::MenuOption;

    explicit VoiceCommandAppMenu(QWidget* parent = nullptr);
    ~VoiceCommandAppMenu() override;

    // A menu of another identity starts afresh (focus on the selected row, no hover).
    void setMenu(const QString& identity, const QString& caption, const QList<Option>& options, const std::optional<QString>& selectedID);
    void setOnSelect(std::function<void(const QString& id)> onSelect) { m_onSelect = std::move(onSelect); }
    void setOnDismiss(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }

    // The menu's key handling, as the monitor offers it a key press of its window.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // A press somewhere else: outside the program, or in one of its other windows.
    void pressedOutside(const char* where);

    std::optional<QString> focusedID() const { return m_focusedID; }
    std::optional<QString> hoveredID() const { return m_hoveredID; }
    void setHoveredID(const std::optional<QString>& id);
    QString identity() const { return m_identity; }
    QStringList optionIDs() const;
    // The row the arrows are on (the keyboard itself stays on the pill), while there is one.
    QWidget* currentRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Row;
    int focusPosition() const;
    void choose(const QString& id);
    void applyMarks();
    // Tells assistive technology that the current row now has the focus.
    void announceCurrentRow();
    void installMonitor();
    void removeMonitor();
    // A raw button press of the desktop's: outside every window of the program, it dismisses.
    void rawButtonPressed(std::uint32_t button);
    struct RawPressWatch;
    std::unique_ptr<RawPressWatch> m_rawPresses;

    QString m_identity;
    QList<Option> m_options;
    std::optional<QString> m_selectedID;
    std::optional<QString> m_focusedID;
    std::optional<QString> m_hoveredID;
    std::function<void(const QString&)> m_onSelect;
    std::function<void()> m_onDismiss;
    bool m_monitoring = false;
    // A row was announced as focused since the menu showed: its closing hands the focus back.
    bool m_rowAnnounced = false;

    QLabel* m_caption = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<QPointer<Row>> m_rows;
};

// The header's pill of the destination app: its icon, its name and, while another app can be
// chosen, a chevron turned up while the menu is open. Without a choice it is a plain label.
class VoiceCommandAppPickerButton final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCommandAppPickerButton(QWidget* parent = nullptr);
    ~VoiceCommandAppPickerButton() override;

    // `iconConnectorID` absent: no icon. `interactive`: a trigger that takes the keyboard.
    void setPill(const QString& text, const std::optional<QString>& iconConnectorID, bool interactive, bool expanded,
        const QString& accessibleLabel, const QString& accessibleValue);
    QString text() const { return m_text; }
    bool isInteractive() const { return m_interactive; }
    bool isExpanded() const { return m_expanded; }
    QSize sizeHint() const override;

signals:
    void toggled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Icon;
    QString m_text;
    std::optional<QString> m_iconConnectorID;
    bool m_interactive = false;
    bool m_expanded = false;
    bool m_pressed = false;
    std::unique_ptr<Icon> m_icon;
};

} // namespace venkal
