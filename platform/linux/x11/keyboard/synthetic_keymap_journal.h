#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace venkal {

// What one synthetic keyboard has remapped on a display, kept in a file of its own before each
// change of the keymap: a process that is killed while it types (SIGKILL cannot be caught)
// leaves the record behind, and the next keyboard on that display puts those keys back. The
// file names the process (its pid and start time, so a reused pid is not mistaken for it);
// it is written whole each time (temporary file, flush, rename) and removed once nothing of
// ours is left in the keymap. One object per keyboard; not thread-safe (the keyboard's lock).
class SyntheticKeymapJournal {
public:
    struct Remap {
        std::uint16_t keyCode = 0;
        // Every character the key gives now (one per group and level put on it).
        std::vector<std::uint32_t> keysyms;
        // The key's XKB symbol map before (as XkbGetMap gives it); empty when not known.
        QByteArray original;
        // What the key gave before the change this record was written for, when it was one of
        // ours already (empty: its own symbol map): a kill after the record and before the
        // server made the change leaves the key with these.
        std::vector<std::uint32_t> previousKeysyms;
        friend bool operator==(const Remap&, const Remap&) = default;
    };
    // The X connection that makes the changes, as the server knows it: its resource id base and
    // the process id the server sees on its socket (0: not known). Requests a killed process had
    // sent may still be carried out until the server has closed that connection.
    struct Client {
        std::uint32_t resourceBase = 0;
        std::uint32_t serverPid = 0;
        friend bool operator==(const Client&, const Client&) = default;
    };
    // A record of a process that has ended.
    struct Abandoned {
        QString path;
        std::vector<Remap> remaps;
        Client client;
        // The group the person had locked, where the process was typing in others.
        std::optional<std::uint32_t> lockedGroup;
        // The person had Caps Lock on, and the process had unlocked it to type.
        bool capsLocked = false;
        // Every key the process had pressed through XTest (some may have been up again); none:
        // a record that does not list them.
        std::optional<std::vector<std::uint16_t>> held;
    };

    // `folder` empty: defaultFolder(). `display` as the keyboard was given it (empty: $DISPLAY).
    SyntheticKeymapJournal(QByteArray display, QString folder = {});
    ~SyntheticKeymapJournal();
    SyntheticKeymapJournal(const SyntheticKeymapJournal&) = delete;
    SyntheticKeymapJournal& operator=(const SyntheticKeymapJournal&) = delete;

    // The runtime state folder's "synthetic-keymap": it lasts as long as the session, as the
    // server's keymap does.
    static QString defaultFolder();

    // Records `remaps` as everything this keyboard has remapped now, on the disk before the
    // call returns (none and no lock to give back: no record at all). False when it could not
    // be written: then the keymap must not change.
    bool record(const std::vector<Remap>& remaps);
    // The connection the next records name.
    void setClient(Client client) { m_client = client; }
    // The group the person has locked while the keyboard types in others (none: it does not),
    // named by the next records.
    void setLockedGroup(std::optional<std::uint32_t> group) { m_lockedGroup = group; }
    // Whether the person's Caps Lock is unlocked for the while (the record is kept for it even
    // with no key remapped), named by the next records.
    void setCapsUnlocked(bool unlocked) { m_capsUnlocked = unlocked; }
    // The keys the keyboard may hold down through XTest, named by the next records (the record
    // is kept for them even with no key remapped): a process killed with one down leaves it held
    // on the XTest keyboard, and nothing else lets it go.
    void setHeld(std::vector<std::uint16_t> keyCodes) { m_held = std::move(keyCodes); }

    // The records of ended processes for this display (a damaged record counts as empty).
    std::vector<Abandoned> abandoned() const;
    // Removes an ended process's record once its keys are back.
    static void forget(const Abandoned& record);

    QString path() const { return m_path; }

private:
    QString m_folder;
    QByteArray m_display;
    QString m_path;
    Client m_client;
    std::optional<std::uint32_t> m_lockedGroup;
    bool m_capsUnlocked = false;
    std::vector<std::uint16_t> m_held;
    bool m_written = false;
};

} // namespace venkal
