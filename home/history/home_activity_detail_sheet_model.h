#pragma once

#include "app/home/home_history_category.h"
#include "app/localization/interface_language.h"
#include "home/history/home_history_hub_list.h"

#include <QObject>
#include <QString>

namespace venkal {

class AppState;

// The full history of the Home page in a sheet: every entry in the History list, opened on
// the tab the Home page asked for, and the clearing of all local history behind a
// confirmation. GUI thread.
class HomeActivityDetailSheetModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* surface = "history_detail";
    static constexpr qreal idealWidth = 760.0;
    static constexpr qreal minimumHeight = 480.0;
    static constexpr qreal padding = 28.0;
    static constexpr qreal spacing = 18.0;
    static constexpr qreal outlineRadius = 12.0;

    HomeActivityDetailSheetModel(AppState& state, HomeHistoryCategory initialTab,
        HomeHistoryTranslationSubcategory initialTranslationSubcategory, LocalizedTextLookup catalog = {},
        QObject* parent = nullptr);

    AppState& state() const { return m_state; }
    InterfaceLanguage language() const;
    // The list inside the sheet: no limit, no "View all".
    home_history_hub_list::Options listOptions() const;

    bool confirmsClear() const { return m_confirmsClear; }
    QString title() const;
    QString clearAllTitle() const;
    QString confirmationMessage() const;
    QString closeLabel() const;
    QString cancelLabel() const;

    // ---- The user's actions
    void appeared();
    // Whatever closed the sheet.
    void disappeared();
    void requestClear();
    // The confirmation's destructive action: every category's local history goes.
    void confirmClear();
    // Cancelled or dismissed: nothing changes.
    void cancelClear();

signals:
    void stateChanged();

private:
    AppState& m_state;
    HomeHistoryCategory m_initialTab;
    HomeHistoryTranslationSubcategory m_initialTranslationSubcategory;
    LocalizedTextLookup m_catalog;
    bool m_confirmsClear = false;
};

} // namespace venkal
