#pragma once

#include <cstdint>

namespace venkal::testing {

// Where a test helper was called from, for its failure message. venkal::testing::CallerLocation needs a
// builtin that clang 14 (the test configuration's compiler) lacks beside GCC 12's library; the
// older builtins in a default argument name the same place: the caller's.
class CallerLocation {
public:
    static constexpr CallerLocation current(
        const char* file = __builtin_FILE(), std::uint_least32_t line = __builtin_LINE()) noexcept
    {
        return CallerLocation(file, line);
    }

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

private:
    constexpr CallerLocation(const char* file, std::uint_least32_t line) noexcept
        : file_(file)
        , line_(line)
    {
    }

    const char* file_;
    std::uint_least32_t line_;
};

} // namespace venkal::testing
