#pragma once

#include "platform/input/input_source_probe.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The selected input source of Fcitx5 (on the session bus) or IBus (on its own bus), asked
// over D-Bus on a worker thread so that a framework that does not answer never holds the GUI
// thread. `currentKind` answers from the last finished query (unknown before the first) and
// starts a new one when none is running. Without either framework the keys of the X keymap
// are typed as they are: a plain layout.
class DBusInputSourceProbe final : public QObject, public InputSourceProbe {
    Q_OBJECT
public:
    struct Buses {
        // The session bus's address; empty for the process's session bus.
        QString sessionBusAddress;
        // The IBus daemon's bus address, when it is running; read again for every query.
        std::function<std::optional<QString>()> ibusAddress;
    };

    DBusInputSourceProbe();
    explicit DBusInputSourceProbe(Buses buses);
    ~DBusInputSourceProbe() override;

    CorrectionInputSourceKind currentKind() override;
    // Starts a query unless one is running.
    void refresh();
    // One query, on the calling thread (the worker's body; tests call it directly).
    static CorrectionInputSourceKind query(const Buses& buses);
    // IBUS_ADDRESS, else the address in the daemon's bus file for this machine and display.
    static std::optional<QString> defaultIBusAddress();

signals:
    void kindChanged(venkal::CorrectionInputSourceKind kind);

private:
    Buses m_buses;
    std::atomic<CorrectionInputSourceKind> m_cached { CorrectionInputSourceKind::unknown };
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace venkal
