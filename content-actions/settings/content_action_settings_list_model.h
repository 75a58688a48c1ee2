#pragma once

#include "app/home/discover_state.h"
#include "app/localization/interface_language.h"
#include "content-actions/content_action_configuration.h"
#include "content-actions/settings/content_action_settings_view_model.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// Which custom-action editor the settings card shows: the one for an action, or a new one.
struct ContentActionEditorRequest {
    // None: create.
    std::optional<ContentActionDefinition> edit;

    // "edit-" and the action's id, or "create": a request for another action replaces the sheet.
    QString identity() const;
    bool operator==(const ContentActionEditorRequest& other) const { return identity() == other.identity(); }
};

// The content-action settings card ("Actions and order") without a window: every action of the
// configuration (hidden ones too) in the order the Smart Actions HUD uses, what each row shows
// and offers, the add menu, and the three sheets it opens. Every change goes through the
// operations it is given; the rows are read afresh from the configuration each time. GUI thread.
class ContentActionSettingsListModel final : public QObject {
    Q_OBJECT
public:
    struct Operations {
        std::function<void()> reset;
        std::function<void(const QString& id, int offset)> move;
        std::function<void(bool hidden, const QString& id)> setHidden;
        std::function<void(const QString& id)> remove;
        std::function<void(const QString& id)> duplicate;
    };
    struct Inputs {
        // The configuration as stored (normalized here) and the Discover state, read afresh.
        std::function<ContentActionConfiguration()> configuration;
        std::function<DiscoverState()> discover;
        std::function<InterfaceLanguage()> language;
        // The title in the interface language of a built-in transformation (translate,
        // summarize, explain, rewrite); none for every other kind.
        std::function<std::optional<QString>(ContentActionKind, InterfaceLanguage)> builtInTitle;
        Operations operations;
    };

    // One row as the card draws it.
    struct Row {
        ContentActionDefinition definition;
        int index = 0;
        ActionRowModel model;
        bool isHidden = false;
        QString title;
        QString badge;
        QString detail;
        qreal opacity = 1.0;
        bool canMoveUp = false;
        bool canMoveDown = false;
        bool showsEdit = false;
        bool showsDelete = false;
        bool showsDuplicate = false;
        // The icon's colour: the warning colour for an action that creates an item.
        bool createsItem = false;

        // Everything the card draws of the row, its place in the list aside: a row that moved
        // but draws alike keeps its widgets.
        bool drawsLike(const Row& other) const
        {
            return definition == other.definition && model == other.model && isHidden == other.isHidden && title == other.title
                && badge == other.badge && detail == other.detail && opacity == other.opacity && canMoveUp == other.canMoveUp
                && canMoveDown == other.canMoveDown && showsEdit == other.showsEdit && showsDelete == other.showsDelete
                && showsDuplicate == other.showsDuplicate && createsItem == other.createsItem;
        }
    };

    static constexpr int userAuthoredLimit = 20;
    static constexpr int moveCellWidth = 50;
    static constexpr int showCellWidth = 60;
    static constexpr int actionsCellWidth = 56;
    static constexpr int rowMinimumHeight = 56;
    static constexpr int columnHeaderHeight = 32;
    static constexpr qreal hiddenOpacity = 0.58;

    explicit ContentActionSettingsListModel(Inputs inputs, QObject* parent = nullptr);

    // Derived values.
    ContentActionConfiguration configuration() const;
    QList<Row> rows() const;
    InterfaceLanguage language() const;
    QString text(const QString& chinese, const QString& english) const;
    QString title() const;
    QString explanation() const;
    QString resetTitle() const;
    QString addMenuTitle() const;
    QString addFromCatalogTitle() const;
    QString createOwnTitle() const;
    QString columnActionTitle() const;
    QString columnShowTitle() const;
    QString moveUpLabel() const;
    QString moveDownLabel() const;
    QString editLabel() const;
    QString deleteLabel() const;
    QString duplicateLabel() const;
    QString editParametersLabel() const;
    // The menu offers the catalog only while a cached catalog has Discover on.
    bool offersAddFromCatalog() const;
    // At most 20 actions of the user's own: the item is disabled, without a word, at 20.
    bool canCreateOwn() const;

    // Presentation state.
    const std::optional<ContentActionEditorRequest>& editorRequest() const { return m_editorRequest; }
    bool showsCatalogPicker() const { return m_showsCatalogPicker; }
    const std::optional<OfficialCatalogEntry>& parameterEditEntry() const { return m_parameterEditEntry; }

    // Actions.
    void reset();
    void addFromCatalog();
    void createOwn();
    void tapInformation(const QString& id);
    void moveUp(const QString& id);
    void moveDown(const QString& id);
    void setShown(const QString& id, bool shown);
    void edit(const QString& id);
    void remove(const QString& id);
    void duplicate(const QString& id);
    void editorDismissed();
    void catalogPickerDismissed();
    void parameterSheetDismissed();

signals:
    // A sheet's field changed.
    void presentationChanged();

private:
    std::optional<ContentActionDefinition> action(const QString& id) const;
    QString detail(const ContentActionDefinition& definition, const ActionRowModel& model, const DiscoverState& discover) const;

    Inputs m_inputs;
    ContentActionSettingsViewModel m_viewModel;
    std::optional<ContentActionEditorRequest> m_editorRequest;
    bool m_showsCatalogPicker = false;
    std::optional<OfficialCatalogEntry> m_parameterEditEntry;
};

} // namespace venkal
