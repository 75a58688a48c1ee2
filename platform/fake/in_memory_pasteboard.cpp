#include "platform/fake/in_memory_pasteboard.h"

#include <utility>

namespace venkal {

InMemoryPasteboard::~InMemoryPasteboard() = default;

std::int64_t InMemoryPasteboard::changeCount()
{
    ++m_roundTrips;
    if (std::this_thread::get_id() == m_ownThread)
        ++m_ownThreadRoundTrips;
    m_arrivedCount = m_changeCount.load();
    if (const std::shared_ptr<PasteboardOwner> untold = std::exchange(m_untoldOwner, nullptr))
        untold->pasteboardChangedOwner();
    return m_changeCount;
}

std::int64_t InMemoryPasteboard::arrivedChangeCount()
{
    return m_arrivedCount;
}

void InMemoryPasteboard::replaceContents(bool toldAtOnce)
{
    std::shared_ptr<PasteboardOwner> previous = std::move(m_owner);
    m_owner.reset();
    m_types.clear();
    m_data.clear();
    m_reads.clear();
    m_ours = false;
    m_clearedByUs = false;
    if (m_changeCount != kUnavailableChangeCount)
        ++m_changeCount;
    if (previous && toldAtOnce)
        previous->pasteboardChangedOwner();
    else if (previous)
        m_untoldOwner = std::move(previous);
}

std::optional<std::int64_t> InMemoryPasteboard::declareTypes(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner)
{
    if (m_refuseWrites || !owner)
        return std::nullopt;
    replaceContents();
    m_types = mimeTypes;
    m_owner = std::move(owner);
    m_ours = true;
    m_arrivedCount = m_changeCount.load();
    return m_changeCount;
}

std::optional<std::int64_t> InMemoryPasteboard::writeItem(const QList<QPair<QString, QByteArray>>& item)
{
    if (m_refuseWrites)
        return std::nullopt;
    replaceContents();
    for (const auto& [type, data] : item) {
        if (!m_types.contains(type))
            m_types.append(type);
        m_data.insert(type, data);
    }
    m_ours = true;
    m_arrivedCount = m_changeCount.load();
    return m_changeCount;
}

std::optional<std::int64_t> InMemoryPasteboard::clear()
{
    // Another application's contents are emptied too; an empty clipboard stays as it is.
    if (m_refuseWrites || (!m_ours && m_types.isEmpty()))
        return std::nullopt;
    replaceContents();
    m_clearedByUs = true;
    m_arrivedCount = m_changeCount.load();
    return m_changeCount;
}

QByteArray InMemoryPasteboard::readAsOtherApplication(const QString& mimeType, std::uint64_t uptimeNanoseconds)
{
    if (!m_types.contains(mimeType))
        return {};
    if (m_ours)
        m_reads.append(PasteboardRead{mimeType, uptimeNanoseconds});
    if (m_owner)
        return m_owner->dataForType(mimeType);
    return m_data.value(mimeType);
}

std::optional<QList<QPair<QString, QByteArray>>> InMemoryPasteboard::ownWrittenItem()
{
    if (m_clearedByUs)
        return QList<QPair<QString, QByteArray>> {};
    if (!m_ours || m_owner)
        return std::nullopt;
    QList<QPair<QString, QByteArray>> item;
    for (const QString& type : m_types)
        item.append({type, m_data.value(type)});
    return item;
}

QList<QPair<QString, QByteArray>> InMemoryPasteboard::itemAsOtherApplication()
{
    QList<QPair<QString, QByteArray>> item;
    for (const QString& type : QStringList(m_types))
        item.append({type, readAsOtherApplication(type)});
    return item;
}

void InMemoryPasteboard::copyAsOtherApplication(const QList<QPair<QString, QByteArray>>& item)
{
    replaceContents(!m_holdArrivals);
    for (const auto& [type, data] : item) {
        if (!m_types.contains(type))
            m_types.append(type);
        m_data.insert(type, data);
    }
    if (!m_holdArrivals)
        m_arrivedCount = m_changeCount.load();
}

} // namespace venkal
