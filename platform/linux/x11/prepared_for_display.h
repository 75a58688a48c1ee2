#pragma once

#include <QByteArray>

#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace venkal {

// What a start makes for an X display ahead of the object that uses it, on a thread of its own:
// connecting and asking the server its first questions is waiting (a round trip each), and done
// on the GUI thread it waited in front of the main window. The user of that display made next
// takes what was prepared instead of asking the server itself.
//
// `expect` is called before the preparing thread starts, on the thread that will make the user,
// and the preparing thread fulfils the promise; `take` waits for a preparation that is still
// running, so a user made sooner than its preparation ended never makes a second one beside it.
// What no one takes is dropped with the process.
template <typename T>
class PreparedForDisplay {
public:
    using Made = std::shared_ptr<T>;

    // The display a name stands for: empty is $DISPLAY.
    static QByteArray displayOf(const QByteArray& displayName)
    {
        return displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    }

    // Announces a preparation for the display; whoever makes it sets the value (or null when it
    // could not be made, in which case the user makes its own; a promise dropped unset is the same).
    static std::promise<Made> expect(const QByteArray& displayName)
    {
        std::promise<Made> promise;
        std::lock_guard guard(lock());
        waiting()[displayOf(displayName)] = promise.get_future().share();
        return promise;
    }

    // The display's prepared object, waiting for it if it is still being made; null when none
    // was expected (or it could not be made). Each preparation is taken once.
    static Made take(const QByteArray& displayName)
    {
        std::shared_future<Made> pending;
        {
            std::lock_guard guard(lock());
            auto& all = waiting();
            const auto found = all.find(displayOf(displayName));
            if (found == all.end())
                return nullptr;
            pending = std::move(found->second);
            all.erase(found);
        }
        try {
            return pending.get();
        } catch (const std::future_error&) {
            // The preparing thread ended without a value.
            return nullptr;
        }
    }

    // The prepared object, or the one `make` makes now when none was prepared.
    template <typename Make>
    static Made takeOr(const QByteArray& displayName, Make make)
    {
        if (Made prepared = take(displayName))
            return prepared;
        return make();
    }

private:
    static std::mutex& lock()
    {
        static std::mutex shared;
        return shared;
    }
    static std::map<QByteArray, std::shared_future<Made>>& waiting()
    {
        static std::map<QByteArray, std::shared_future<Made>> shared;
        return shared;
    }
};

} // namespace venkal
