#include "learning/views/dictionary_sheet_window.h"

#include "app/shell/root/tarvo_root_view_model.h"

namespace venkal {

DictionarySheetWindow::DictionarySheetWindow(TarvoRootViewModel& root, QWidget* window, QWidget* content,
    qreal idealWidth, qreal minimumHeight, std::function<void()> finished)
    : VenkalSheetWindow(window, content, idealWidth, minimumHeight, std::nullopt, std::move(finished),
          root.sheetWindowSize())
{
}

} // namespace venkal

#include "moc_dictionary_sheet_window.cpp"
