#pragma once

#include "app/shell/venkal_sheet_window.h"

#include <functional>

namespace venkal {

class TarvoRootViewModel;

// A dictionary sheet of the main window: the main window's sheet, measured against the root
// view's size. GUI thread.
class DictionarySheetWindow : public VenkalSheetWindow {
    Q_OBJECT
public:
    // `content` is owned by the sheet; `finished` runs once, when the sheet goes, whatever
    // closed it.
    DictionarySheetWindow(TarvoRootViewModel& root, QWidget* window, QWidget* content, qreal idealWidth,
        qreal minimumHeight, std::function<void()> finished);
};

} // namespace venkal
