#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace venkal {

// An optional value held out of line, one block shared by every copy until one of them is
// changed (a change through operator-> or operator* copies the value first when another copy
// still holds it). It reads as std::optional<T> does. A History entry carries a few large
// parts that are written once and read many times (a run's timings, its polish attribution),
// and History, its pages and a waiting save copy every entry: held in line, each copy was the
// whole of them, absent or not; held here, a copy is a pointer.
template <typename T> class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) { }
    SharedOptional(T value)
        : m_value(std::make_shared<T>(std::move(value)))
    { }
    SharedOptional(const std::optional<T>& value)
        : m_value(value ? std::make_shared<T>(*value) : nullptr)
    { }
    SharedOptional(std::optional<T>&& value)
        : m_value(value ? std::make_shared<T>(std::move(*value)) : nullptr)
    { }

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    // Mutable access: the value becomes this copy's own first.
    T& operator*() { return *owned(); }
    T* operator->() { return owned(); }
    const T& value() const
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    template <typename U> T value_or(U&& fallback) const
    {
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { m_value.reset(); }
    template <typename... Args> T& emplace(Args&&... args)
    {
        m_value = std::make_shared<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    std::optional<T> toOptional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    // Whether this copy and `other` hold the same block (not merely equal values).
    bool sharesWith(const SharedOptional& other) const { return m_value == other.m_value; }

    bool operator==(const SharedOptional& other) const
    {
        if (m_value == other.m_value)
            return true;
        return m_value && other.m_value && *m_value == *other.m_value;
    }
    bool operator==(const std::optional<T>& other) const
    {
        return m_value ? other && *m_value == *other : !other;
    }
    bool operator==(std::nullopt_t) const { return !m_value; }

private:
    T* owned()
    {
        if (m_value && m_value.use_count() > 1)
            m_value = std::make_shared<T>(*m_value);
        return m_value.get();
    }

    std::shared_ptr<T> m_value;
};

} // namespace venkal
