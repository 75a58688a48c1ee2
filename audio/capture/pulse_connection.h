#pragma once

#include "audio/system-libraries/sound_libraries.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace venkal {

// One client connection to the PulseAudio server on its own threaded main loop. The server
// is the one the environment names (PULSE_SERVER, PULSE_RUNTIME_PATH) or the user's default;
// the client never spawns a server of its own. The client library is loaded by the first
// connection made.
class PulseConnection {
public:
    // None when the server cannot be reached within the time limit, or when the client library
    // cannot be loaded (`libraryError`, when given, then says why). `threadLabel` names the main
    // loop's thread: each user's connection lives apart, so each shows a name of its own.
    static std::unique_ptr<PulseConnection> open(const char* clientName, QByteArrayView threadLabel,
        int timeoutMs = 3000, QString* libraryError = nullptr);
    ~PulseConnection();

    // Whether the client library is in this process (loaded by a connection, or by anything
    // else): until it is, a question that can be asked out of process leaves it out.
    static bool clientLibraryIsLoaded();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // The client library's functions, for the calls made on this connection.
    const PulseClientLibrary& pa() const { return *m_pa; }
    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    // Whether the server still holds the connection (false once it dropped it, a restart).
    bool isReady() const;
    pa_context* context() const { return m_context; }

    // Holds the main loop's lock for the life of the object.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection) : m_pa(connection.m_pa), m_loop(connection.m_mainloop)
        {
            m_pa->threaded_mainloop_lock(m_loop);
        }
        ~Lock() { m_pa->threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const PulseClientLibrary* m_pa;
        pa_threaded_mainloop* m_loop;
    };

    // With the lock held: waits until `done` answers true or the time runs out; false on
    // time-out or when the connection failed meanwhile. Callbacks wake the wait through
    // `signal()`.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000) const;
    void signal() const { m_pa->threaded_mainloop_signal(m_mainloop, 0); }
    // With the lock held: runs an operation to its end. false when it could not be started
    // or did not finish in time (it is then cancelled).
    bool run(pa_operation* operation, int timeoutMs = 3000) const;

    struct ServerDefaults {
        QString defaultSourceName;
        QString defaultSinkName;
    };
    // With the lock held.
    bool readServerDefaults(ServerDefaults& out) const;

private:
    explicit PulseConnection(const PulseClientLibrary& pa) : m_pa(&pa) {}

    const PulseClientLibrary* m_pa;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
};

}  // namespace venkal
