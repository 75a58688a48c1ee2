#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"
#include "assistants/common-texts/common_text_manager_sheet_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <memory>

class QAbstractAnimation;
class QScrollArea;
class QVBoxLayout;

namespace venkal {

namespace KeyboardFocus {
class HeldFocus;
}
namespace dictionary_view {
class LazyRowList;
}
class CommonTextBodyEditor;
class CommonTextSingleLineField;
class VenkalModalHeaderWidget;

// The snippet manager sheet's content: the header with the composer button and the two chips,
// the composer card while it is shown, then the snippet cards in a scroll view or the empty
// state. It redraws from its model whenever the workspace or the composer changes; the list, its
// scroll position and its unchanged rows stay, and only the rows near the view are made. Children:
// "composer" with "composer-title-field", "composer-body-field", "composer-cancel" and
// "composer-save"; "composer-toggle"; "snippet-N" with "copy", "edit" and "delete"; "empty-state".
class CommonTextManagerSheetWidget final : public QWidget {
    Q_OBJECT
public:
    explicit CommonTextManagerSheetWidget(std::unique_ptr<CommonTextManagerSheetModel> model, QWidget* parent = nullptr);
    ~CommonTextManagerSheetWidget() override;

    CommonTextManagerSheetModel& model() const { return *m_model; }
    VenkalModalHeaderWidget* header() const { return m_header; }
    QWidget* composer() const { return m_composer; }
    CommonTextSingleLineField* titleField() const { return m_titleField; }
    CommonTextBodyEditor* bodyEditor() const { return m_bodyEditor; }
    QWidget* list() const;
    // The row of the snippet at `index` ("snippet-N"), made and scrolled into view: only the rows
    // near the view are made.
    QWidget* revealRow(int index) const;
    // The composer's easing in or out while it runs; none otherwise. A composer easing out is
    // "composer-leaving", disabled, until its end.
    QAbstractAnimation* composerTransition() const;

private:
    using Mode = CommonTextManagerSheetModel::ComposerMode;
    // What the last rebuild showed, that the next one compares with to place the keyboard.
    struct Shown {
        Mode mode = Mode::hidden;
        std::optional<QUuid> editing;
        std::optional<QUuid> deleted;
    };
    void rebuild();
    void giveFocusAfterRebuild(const Shown& before, const KeyboardFocus::HeldFocus& held);
    QWidget* restoredRowDelete(const QUuid& id) const;
    QWidget* buildDeletedNotice(const CommonTextSnippet& snippet);
    QWidget* buildHeader();
    QWidget* buildComposer();
    QWidget* buildRow(const CommonTextSnippet& snippet, int index);
    void fillList(QList<CommonTextSnippet> snippets);
    QWidget* buildEmptyState();
    // The height this sheet's layout gives `child` at the sheet's present size.
    int laidOutHeight(QWidget* child);
    // Eases the composer's height from `from` to `to`; `finished` runs at the end.
    void easeComposer(QWidget* composer, int from, int to, std::function<void()> finished);
    QWidget* buildShortcutChip(QWidget* parent);

    std::unique_ptr<CommonTextManagerSheetModel> m_model;
    QVBoxLayout* m_layout = nullptr;
    VenkalModalHeaderWidget* m_header = nullptr;
    QWidget* m_composer = nullptr;
    CommonTextSingleLineField* m_titleField = nullptr;
    CommonTextBodyEditor* m_bodyEditor = nullptr;
    QScrollArea* m_list = nullptr;
    dictionary_view::LazyRowList* m_rows = nullptr;
    // Where the way back of a deletion stands among the rows; -1 for none.
    qsizetype m_noticeAt = -1;
    QWidget* m_empty = nullptr;
    QPointer<QAbstractAnimation> m_composerTransition;
    Shown m_shown;
};

namespace common_text_manager_sheet {

// The maker the program hands the main window: the sheet over the window for the root view's
// composer flag and entry source, at ideal width 760 and at least 620 high; its end tells the
// root view.
TarvoSheetFactories::Maker maker();

} // namespace common_text_manager_sheet

} // namespace venkal
