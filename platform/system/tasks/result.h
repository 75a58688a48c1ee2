#pragma once

#include <cassert>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
// std::bad_variant_access for a read of the half not held; many users also hold their own
// alternatives in a std::variant and have it through this header.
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
// The two are held in a union with a flag rather than a std::variant: each of its over a
// thousand instantiations compiled the variant's visitation, its checked access and its
// assignment rules into every user (at -O2 up to a tenth of a library batch's compile, and a
// fifth of the heaviest batch's memory). Copying and moving keep the variant's rules: a Result
// copies only when both halves do, and moves without throwing when both halves do.
template <class T, class E>
class Result {
public:
    Result(T value) : m_hasValue(true) { ::new (static_cast<void*>(std::addressof(m_value))) T(std::move(value)); }
    template <class G>
    Result(Unexpected<G> error) : m_hasValue(false)
    {
        ::new (static_cast<void*>(std::addressof(m_error))) E(std::move(error.error));
    }

    Result(const Result& other)
        requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
        : m_hasValue(other.m_hasValue)
    {
        if (m_hasValue)
            ::new (static_cast<void*>(std::addressof(m_value))) T(other.m_value);
        else
            ::new (static_cast<void*>(std::addressof(m_error))) E(other.m_error);
    }
    Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_constructible_v<E>)
        : m_hasValue(other.m_hasValue)
    {
        if (m_hasValue)
            ::new (static_cast<void*>(std::addressof(m_value))) T(std::move(other.m_value));
        else
            ::new (static_cast<void*>(std::addressof(m_error))) E(std::move(other.m_error));
    }
    Result& operator=(const Result& other)
        requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
    {
        if (this != &other) {
            Result copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Result& operator=(Result&& other) noexcept(
        std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_constructible_v<E>
        && std::is_nothrow_move_assignable_v<T> && std::is_nothrow_move_assignable_v<E>)
    {
        if (this == &other)
            return *this;
        if (m_hasValue && other.m_hasValue) {
            m_value = std::move(other.m_value);
        } else if (!m_hasValue && !other.m_hasValue) {
            m_error = std::move(other.m_error);
        } else {
            destroy();
            m_hasValue = other.m_hasValue;
            if (m_hasValue)
                ::new (static_cast<void*>(std::addressof(m_value))) T(std::move(other.m_value));
            else
                ::new (static_cast<void*>(std::addressof(m_error))) E(std::move(other.m_error));
        }
        return *this;
    }
    ~Result() { destroy(); }

    bool hasValue() const { return m_hasValue; }
    explicit operator bool() const { return hasValue(); }

    // Reading the half that is not held stops the program, as the variant's checked access did:
    // never a read of the other half's bytes.
    T& value() & { requireValue(); return m_value; }
    const T& value() const& { requireValue(); return m_value; }
    T&& value() && { requireValue(); return std::move(m_value); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const
    {
        assert(!hasValue());
        if (m_hasValue)
            wrongHalf();
        return m_error;
    }

    T valueOr(T fallback) const { return hasValue() ? m_value : std::move(fallback); }

private:
    // Out of the way of the callers' code: only a caller's fault reaches it.
    [[noreturn, gnu::cold, gnu::noinline]] static void wrongHalf() { throw std::bad_variant_access(); }
    void requireValue() const
    {
        assert(hasValue());
        if (!m_hasValue)
            wrongHalf();
    }
    void destroy()
    {
        if (m_hasValue)
            m_value.~T();
        else
            m_error.~E();
    }

    union {
        T m_value;
        E m_error;
    };
    bool m_hasValue;
};

// For operations whose success carries nothing.
struct Done {
    bool operator==(const Done&) const = default;
};

}  // namespace venkal
