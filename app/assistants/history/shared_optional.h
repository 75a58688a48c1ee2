#pragma once

#include "platform/system/compact_fields.h"

#include <QByteArray>

#include <optional>
#include <utility>

namespace venkal {

// An optional value held out of line and packed (platform/system/compact_fields.h), one block
// shared by every copy until one of them is changed. It reads as std::optional<T> does, but for
// what a read returns: the value unpacked, by value (through operator-> for the expression it is
// in). A History entry carries a few large parts that are written once and read rarely (a run's
// timings, its polish attribution), and History, its pages and a waiting save copy every entry:
// held in line, each copy was the whole of them, absent or not; held as one unpacked value, each
// entry kept some 1.3 KB of members, most of them absent or short texts; packed, it keeps a few
// hundred bytes and a copy is a handle.
template <typename T> class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) { }
    SharedOptional(const T& value)
        : m_packed(compactFieldsPacked(value))
    { }
    SharedOptional(const std::optional<T>& value)
    {
        if (value)
            m_packed = compactFieldsPacked(*value);
    }

    // A packed value is never empty: it holds at least its members' presence.
    bool has_value() const { return !m_packed.isEmpty(); }
    explicit operator bool() const { return has_value(); }

    // The value, unpacked; it must be present.
    T operator*() const
    {
        Q_ASSERT(has_value());
        return compactFieldsUnpacked<T>(m_packed);
    }
    // A read of a member: the value unpacked for the expression it is in. A reader of several
    // members takes the value once (`const T value = *shared;`).
    class Reading {
    public:
        explicit Reading(T value)
            : m_value(std::move(value))
        { }
        const T* operator->() const { return &m_value; }

    private:
        T m_value;
    };
    Reading operator->() const { return Reading(**this); }
    // A change of a member: the value unpacked for the expression and packed again after it, as
    // this copy's own when it changed; a copy that only read keeps sharing its block.
    class Change {
    public:
        explicit Change(SharedOptional& owner)
            : m_owner(owner)
            , m_value(*owner)
        { }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        ~Change()
        {
            QByteArray packed = compactFieldsPacked(m_value);
            if (packed != m_owner.m_packed)
                m_owner.m_packed = std::move(packed);
        }
        T* operator->() { return &m_value; }

    private:
        SharedOptional& m_owner;
        T m_value;
    };
    Change operator->() { return Change(*this); }

    T value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return **this;
    }
    template <typename U> T value_or(U&& fallback) const
    {
        return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { m_packed = QByteArray(); }
    template <typename... Args> void emplace(Args&&... args) { m_packed = compactFieldsPacked(T(std::forward<Args>(args)...)); }
    std::optional<T> toOptional() const { return has_value() ? std::optional<T>(**this) : std::nullopt; }

    // Whether this copy and `other` hold the same block (not merely equal values).
    bool sharesWith(const SharedOptional& other) const
    {
        return has_value() == other.has_value() && (!has_value() || m_packed.constData() == other.m_packed.constData());
    }
    // The bytes the value is held in; 0 when there is none.
    qsizetype heldBytes() const { return m_packed.size(); }

    bool operator==(const SharedOptional& other) const
    {
        // The same bytes are the same value; equal values may still differ in bytes (a null text
        // and an empty one, 0 and -0).
        if (m_packed == other.m_packed)
            return true;
        return has_value() && other.has_value() && **this == *other;
    }
    bool operator==(const std::optional<T>& other) const
    {
        return has_value() ? other && **this == *other : !other;
    }
    bool operator==(std::nullopt_t) const { return !has_value(); }

private:
    QByteArray m_packed;
};

} // namespace venkal
