#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>
#include <vector>

namespace venkal {

class ScreenEnvironment;

// Keeps the floating panels (HUDs) of the application orderly: one HUD on screen at a time,
// an answer to whether a HUD that counts is visible, and repositioning of every visible HUD
// when the screen arrangement or the size of any window of the application changes.
//
// HUD controllers register once, in their constructor, and call willPresent() with
// themselves just before they show their panel. The arbiter holds every owner weakly: it
// never keeps a controller alive, and a controller that goes away needs no call to leave;
// its entry is dropped at the next willPresent(), hasVisiblePresentation() or geometry change.
//
// GUI thread only. Repositioning after a notice runs in a later turn of the event loop, one
// turn per notice, never inside the desktop's notice itself.
class VenkalHUDPresentationArbiter final : public QObject {
    Q_OBJECT
public:
    // Watches `screens` for changes; null watches nothing.
    explicit VenkalHUDPresentationArbiter(ScreenEnvironment* screens, QObject* parent = nullptr);
    ~VenkalHUDPresentationArbiter() override;

    // The application's one arbiter over the desktop's screens, made on first use and kept
    // as long as the application object.
    static VenkalHUDPresentationArbiter& shared();

    // Registers `owner` (again: its earlier entry is replaced and the new one goes to the
    // end). `hide` must be harmless for a HUD that is already hidden; `isVisible` answers
    // whether its panel exists and is shown; `reposition` re-runs its own placement and does
    // nothing without a panel. The functions are called only while `owner` exists.
    template <typename Owner>
    void registerHUD(Owner* owner, bool countsAsVisiblePresentation, std::function<void(Owner&)> hide,
                     std::function<bool(Owner&)> isVisible, std::function<void(Owner&)> reposition)
    {
        static_assert(std::is_base_of_v<QObject, Owner>, "a HUD owner is a QObject");
        // One weak reference per function, so no function depends on another's capture.
        Entry entry;
        entry.identifier = owner;
        entry.hide = [weak = QPointer<Owner>(owner), hide = std::move(hide)] {
            if (weak)
                hide(*weak);
        };
        entry.isAlive = [weak = QPointer<Owner>(owner)] { return !weak.isNull(); };
        entry.isVisible = [weak = QPointer<Owner>(owner), isVisible = std::move(isVisible)] {
            return weak ? isVisible(*weak) : false;
        };
        entry.reposition = [weak = QPointer<Owner>(owner), reposition = std::move(reposition)] {
            if (weak)
                reposition(*weak);
        };
        entry.countsAsVisiblePresentation = countsAsVisiblePresentation;
        addEntry(std::move(entry));
    }

    // Hides every registered HUD but `presenter` (all of them when it never registered),
    // hidden ones and those that do not count alike.
    void willPresent(const QObject* presenter);

    // Whether a HUD that counts as a visible presentation reports itself visible.
    bool hasVisiblePresentation();

    // Entries held, live or not yet dropped; for diagnostics and tests.
    int entryCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        // Identity only: never dereferenced.
        const QObject* identifier = nullptr;
        std::function<void()> hide;
        std::function<bool()> isAlive;
        std::function<bool()> isVisible;
        std::function<void()> reposition;
        bool countsAsVisiblePresentation = false;
    };

    void addEntry(Entry entry);
    void prune();
    void scheduleReposition();
    void repositionVisible();

    std::vector<Entry> m_entries;
};

} // namespace venkal
