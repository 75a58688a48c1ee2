#pragma once

#include "app/localization/interface_language.h"
#include "voice-commands/models/preview/voice_command_temporal_clarification.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace venkal {

class MenuRowPopup;

// The day of an item whose clock times are known but whose day is not: how its times, its
// offered days and the day picked read.
namespace VoiceCommandPartialDateText {

// The zone of the item's days: that of its start clock, else its due clock, else its end clock,
// else UTC; UTC as well for a zone nobody knows.
QTimeZone zone(const VoiceCommandTemporalClarification& hint);
// A day as the backend takes it ("2026-03-20") and back; none for a text that is no such day.
QString day(const QDate& date);
std::optional<QDate> date(const QString& day);
// The clock times, start, end and due as "09:00–10:30" (an en dash between them), or "".
QString clocks(const VoiceCommandTemporalClarification& hint);
// An offered day in the language's short date ("Mar 20, 2026"); an entry that is no day as it
// came.
QString choiceTitle(const QString& entry, InterfaceLanguage language, const QTimeZone& zone);
// The day the date picker starts at: the first offered day, else the day of the backend's
// "now" in the item's zone, else today there.
QDate initialCustomDate(const VoiceCommandTemporalClarification& hint, const QDateTime& now);

} // namespace VoiceCommandPartialDateText

// The date line of such an item: its clock times and the menu of the offered days with
// "Another date…", which opens a day picker under it. The day picked goes to `onCommit`, which
// answers whether it was taken; a refused day of the picker keeps it open with the hint, a
// refused offered day shows nothing (the card says what the item needs).
class VoiceCommandPartialDateEditor final : public QWidget {
    Q_OBJECT
public:
    using Commit = std::function<QCoro::Task<bool>(QString day)>;

    VoiceCommandPartialDateEditor(VoiceCommandTemporalClarification hint, InterfaceLanguage language, Commit onCommit,
        QWidget* parent = nullptr);
    ~VoiceCommandPartialDateEditor() override;

    // A new clarification from the store; the picker keeps its state.
    void setHint(const VoiceCommandTemporalClarification& hint);
    const VoiceCommandTemporalClarification& hint() const { return m_hint; }

    // The menu's entries as the button shows them, the last being "Another date…".
    QStringList menuTitles() const { return m_menuTitles; }
    QToolButton* menuButton() const { return m_menuButton; }
    // Opens the menu of the days under the button, in the kit's menu rows (the button's click);
    // the menu while it is open.
    void openMenu();
    MenuRowPopup* openMenuPopup() const;
    // What the menu's entries and the picker's button do.
    void chooseOffered(int index);
    void openCustom();
    void useCustomDate();
    void setCustomDate(const QDate& date);

    bool isCustomOpen() const { return m_custom; }
    bool isInvalid() const { return m_invalid; }
    QDate customDate() const { return m_customDate; }
    QWidget* popover() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildMenu();
    void makePopover();
    void showPopover();
    void applyHint();
    void applyColours();

    VoiceCommandTemporalClarification m_hint;
    InterfaceLanguage m_language;
    Commit m_onCommit;
    bool m_custom = false;
    QDate m_customDate;
    bool m_invalid = false;

    QLabel* m_clocks = nullptr;
    QToolButton* m_menuButton = nullptr;
    QStringList m_menuTitles;
    QPointer<MenuRowPopup> m_menu;
    QFrame* m_popover = nullptr;
    QCalendarWidget* m_picker = nullptr;
    QLabel* m_hintLabel = nullptr;
    QPushButton* m_use = nullptr;
};

} // namespace venkal
