#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

namespace venkal {

// Closed vocabularies whose stored form is the case name. A vocabulary specializes
// RawValueTable with its names in declaration order; the case with ordinal i has names[i].
template <class E> struct RawValueTable;

template <class E> constexpr std::size_t caseCount()
{
    return RawValueTable<E>::names.size();
}

template <class E> constexpr auto allCases()
{
    std::array<E, caseCount<E>()> cases {};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

template <class E> QString rawValue(E value)
{
    return QString::fromLatin1(RawValueTable<E>::names[static_cast<std::size_t>(value)]);
}

// Exact, case-sensitive match of a case name.
template <class E> std::optional<E> fromRawValue(QStringView text)
{
    const auto& names = RawValueTable<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Hashing of a vocabulary by case, for QHash and qHashMulti (Qt 6.4 offers no qHash of a scoped
// enumeration). Beside the vocabularies, so every file that sees one's names hashes it alike. A
// file that sees the enumeration without its names hashes it through std::hash, seed set aside:
// this gives the very same number, so a table filled in one file is read alike in another
// whatever each includes (the main window's rows by page, filled by the sidebar and read by its
// callers).
template <class E>
    requires std::is_enum_v<E> && requires { RawValueTable<E>::names; }
size_t qHash(E value, size_t = 0)
{
    return std::hash<E> {}(value);
}

} // namespace venkal
