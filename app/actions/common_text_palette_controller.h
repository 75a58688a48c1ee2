#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class VenkalHUDScreenContext;

// The floating snippet palette: what it shows, where it is placed and whether it is open. The
// hub presents it and reads its visibility to decide whether the palette is open; a panel
// that draws it follows `presentationChanged` and `visibilityChanged` and forwards the user's
// choices to `select`, `copy` and `close`. GUI thread.
class CommonTextPaletteController final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QUuid id;
        QString title;
        // The body on one line, cut to a preview length.
        QString preview;
        QString fullText;

        bool operator==(const Entry&) const = default;
    };

    struct Presentation {
        QString title;
        QString shortcutLabel;
        QString copyLabel;
        // Each row's Copy button named by its snippet for assistive technology: hundreds of
        // buttons all read as "Copy" leave a listener no way to tell which one copies what.
        std::function<QString(const Entry&)> copyName;
        // The close button's name for assistive technology (it shows only a cross).
        QString closeLabel;
        QList<Entry> entries;
        QString emptyTitle;
        QString emptyBody;
        std::function<void(const Entry&)> onSelect;
        std::function<void(const Entry&)> onCopy;
        std::function<void()> onClose;
    };

    explicit CommonTextPaletteController(QObject* parent = nullptr);
    ~CommonTextPaletteController() override;

    // Replaced at every opening, so that the palette appears on the screen that was current
    // when it was opened.
    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context);

    // Shows the presentation, replacing the content when the palette is already open.
    void show(Presentation presentation);
    // Closes the palette; its last presentation is dropped with it.
    void hide();
    bool isVisible() const { return m_visible; }
    const std::optional<Presentation>& presentation() const { return m_presentation; }

    // The panel's actions: the entry with this identifier chosen or copied, or the palette's
    // own close. An identifier the presentation does not list does nothing.
    void select(const QUuid& entryID);
    void copy(const QUuid& entryID);
    void close();

signals:
    void presentationChanged();
    void visibilityChanged();

private:
    std::optional<Entry> entry(const QUuid& entryID) const;

    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    std::optional<Presentation> m_presentation;
    bool m_visible = false;
};

} // namespace venkal
