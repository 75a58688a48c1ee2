#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace venkal {

// The error half of a Result, kept apart so that `return Unexpected{error};` reads plainly.
// The constructor lets `Unexpected(error)` read the same on compilers without parenthesised
// aggregate initialisation (clang before 16, the fuzz configuration's).
template <class E>
struct Unexpected {
    explicit Unexpected(E value) : error(std::move(value)) {}
    E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

// A value or a typed error: errors cross module boundaries as values, never as exceptions.
template <class T, class E>
class Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    template <class G>
    Result(Unexpected<G> error) : m_state(std::in_place_index<1>, E(std::move(error.error))) {}

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { assert(hasValue()); return std::get<0>(m_state); }
    const T& value() const& { assert(hasValue()); return std::get<0>(m_state); }
    T&& value() && { assert(hasValue()); return std::get<0>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { assert(!hasValue()); return std::get<1>(m_state); }

    T valueOr(T fallback) const { return hasValue() ? std::get<0>(m_state) : std::move(fallback); }

private:
    std::variant<T, E> m_state;
};

// For operations whose success carries nothing.
struct Done {
    bool operator==(const Done&) const = default;
};

}  // namespace venkal
