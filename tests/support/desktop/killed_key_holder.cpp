#include "tests/support/desktop/killed_key_holder.h"

#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace venkal::testing {

bool killWithKeysDown(const QByteArray& display, const std::vector<std::uint16_t>& keyCodes, const std::vector<std::uint16_t>& letGo)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(ready[0]);
        XTestSyntheticKeyboard keyboard(nullptr, display);
        bool down = keyboard.isAvailable();
        for (const std::uint16_t keyCode : keyCodes)
            down = down && keyboard.postKey(keyCode, true);
        for (const std::uint16_t keyCode : letGo)
            down = down && keyboard.postKey(keyCode, false);
        // Each press was checked by the server: it has them all when this is read.
        const char told = down ? 'y' : 'n';
        static_cast<void>(::write(ready[1], &told, 1));
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char told = 0;
    // Read until the child tells, or ends without telling (the pipe's end closes with it).
    const bool heard = ::read(ready[0], &told, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return heard && told == 'y' && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace venkal::testing
