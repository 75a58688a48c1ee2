#include "platform/access/accessibility_attributed_string.h"

#include <QStringList>

#include <algorithm>

namespace venkal {

namespace {

const QString kAttributedStringTag = QStringLiteral("AXAttributedString");

} // namespace

AccessibilityValue AccessibilityAttributedString::toValue() const
{
    AccessibilityValue::List runList;
    for (const Run& run : runs) {
        AccessibilityValue::List entry { run.range.location, run.range.length };
        for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
            entry.emplace_back(it.key());
            entry.emplace_back(it.value());
        }
        runList.emplace_back(std::move(entry));
    }
    return AccessibilityValue::List { kAttributedStringTag, text, std::move(runList) };
}

std::optional<AccessibilityAttributedString> AccessibilityAttributedString::from(const AccessibilityValue& value)
{
    const auto* list = value.get<AccessibilityValue::List>();
    if (!list || list->size() != 3 || !((*list)[0] == AccessibilityValue(kAttributedStringTag)))
        return std::nullopt;
    const QString* text = (*list)[1].get<QString>();
    const auto* runList = (*list)[2].get<AccessibilityValue::List>();
    if (!text || !runList)
        return std::nullopt;
    AccessibilityAttributedString string;
    string.text = *text;
    qint64 next = 0;
    for (const AccessibilityValue& entryValue : *runList) {
        const auto* entry = entryValue.get<AccessibilityValue::List>();
        if (!entry || entry->size() < 2 || entry->size() % 2 != 0)
            return std::nullopt;
        const qint64* location = (*entry)[0].get<qint64>();
        const qint64* length = (*entry)[1].get<qint64>();
        if (!location || !length || *location != next || *length < 1 || *length > text->size() - *location)
            return std::nullopt;
        Run run { { *location, *length }, {} };
        for (std::size_t i = 2; i < entry->size(); i += 2) {
            const QString* name = (*entry)[i].get<QString>();
            const QString* attribute = (*entry)[i + 1].get<QString>();
            if (!name || !attribute)
                return std::nullopt;
            run.attributes.insert(*name, *attribute);
        }
        next += *length;
        string.runs.push_back(std::move(run));
    }
    if (next != text->size())
        return std::nullopt;
    return string;
}

const AccessibilityAttributedString::Run* AccessibilityAttributedString::runAt(qint64 index) const
{
    for (const Run& run : runs) {
        if (index >= run.range.location && index < run.range.location + run.range.length)
            return &run;
    }
    return nullptr;
}

void AccessibilityAttributedString::normalize()
{
    std::vector<Run> joined;
    for (Run& run : runs) {
        if (run.range.length < 1)
            continue;
        if (!joined.empty() && joined.back().attributes == run.attributes)
            joined.back().range.length += run.range.length;
        else
            joined.push_back(std::move(run));
    }
    runs = std::move(joined);
}

AccessibilityAttributedString AccessibilityAttributedString::slice(AccessibilityRange range) const
{
    AccessibilityAttributedString part;
    part.text = text.mid(range.location, range.length);
    const qint64 end = range.location + range.length;
    for (const Run& run : runs) {
        const qint64 from = std::max(run.range.location, range.location);
        const qint64 to = std::min(run.range.location + run.range.length, end);
        if (to > from)
            part.runs.push_back({ { from - range.location, to - from }, run.attributes });
    }
    return part;
}

AccessibilityAttributedString AccessibilityAttributedString::without(const QStringList& names) const
{
    AccessibilityAttributedString copy = *this;
    for (Run& run : copy.runs) {
        for (const QString& name : names)
            run.attributes.remove(name);
    }
    copy.normalize();
    return copy;
}

AccessibilityAttributedString AccessibilityAttributedString::replacing(
    AccessibilityRange range, const QString& replacement, const QMap<QString, QString>& attributes) const
{
    AccessibilityAttributedString result;
    result.text = text.left(range.location) + replacement + text.mid(range.location + range.length);
    const qint64 end = range.location + range.length;
    const qint64 shift = replacement.size() - range.length;
    bool inserted = false;
    auto insert = [&] {
        if (!inserted && !replacement.isEmpty())
            result.runs.push_back({ { range.location, replacement.size() }, attributes });
        inserted = true;
    };
    for (const Run& run : runs) {
        const qint64 start = run.range.location;
        const qint64 stop = start + run.range.length;
        if (start < range.location)
            result.runs.push_back({ { start, std::min(stop, range.location) - start }, run.attributes });
        if (stop > range.location || (stop == range.location && stop == end))
            insert();
        if (stop > end) {
            const qint64 from = std::max(start, end);
            result.runs.push_back({ { from + shift, stop - from }, run.attributes });
        }
    }
    insert();
    result.normalize();
    return result;
}

} // namespace venkal
