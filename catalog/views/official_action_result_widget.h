#pragma once

#include "catalog/views/official_action_result_model.h"

#include <QColor>
#include <QWidget>

namespace venkal {

class TrackedTextLabel;
class VenkalButtonWidget;

// An official action's structured result as a read-only card: the scrolling content (plain,
// selectable texts under their labels) above a 34-point footer of the copy receipt and the
// copy button. It never touches the clipboard: the host's handler copies. The card's height
// is OfficialActionResultLayout::preferredHeight. GUI thread.
class OfficialActionResultWidget final : public QWidget {
    Q_OBJECT
public:
    struct Colours {
        QColor primary;
        QColor secondary;
    };
    OfficialActionResultWidget(OfficialStructuredResult result, InterfaceLanguage language,
        OfficialActionResultModel::CopyHandler onCopy, Colours colours, QWidget* parent = nullptr);

    OfficialActionResultModel& model() { return *m_model; }

private:
    void refresh();

    OfficialActionResultModel* m_model;
    TrackedTextLabel* m_receipt = nullptr;
    VenkalButtonWidget* m_copy = nullptr;
};

} // namespace venkal
