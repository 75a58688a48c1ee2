#pragma once

#include <concepts>
#include <utility>

namespace venkal {

// Whether a write of the same value stays silent. Values with equality notify only when
// they change; records that the hub treats as having no equality (snapshots, sessions,
// callbacks) notify on every write. Specialise this to false for such a record even when
// it defines operator== for other uses.
template <class T>
struct ObservedHasEquality : std::bool_constant<std::equality_comparable<T>> {};

// Stores a new value in an observed property's slot and tells whether observers must be
// notified. The value is always stored: an equal value replaces the old one silently, so
// a write followed by its reaction behaves the same whether or not anything changed.
template <class T, class U>
[[nodiscard]] bool storeObserved(T& slot, U&& value)
{
    if constexpr (ObservedHasEquality<T>::value) {
        const bool changed = !(slot == value);
        slot = std::forward<U>(value);
        return changed;
    } else {
        slot = std::forward<U>(value);
        return true;
    }
}

}  // namespace venkal
