#include "platform/linux/x11/clipboard/owner_backed_mime_data.h"

#include <ctime>

namespace venkal {

namespace {

std::uint64_t mimeReadUptimeNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

} // namespace

OwnerBackedMimeData::OwnerBackedMimeData(QStringList mimeTypes, std::shared_ptr<PasteboardOwner> owner, std::shared_ptr<PasteboardDeclarationLog> log)
    : m_mimeTypes(std::move(mimeTypes))
    , m_owner(std::move(owner))
    , m_log(std::move(log))
{
}

OwnerBackedMimeData::~OwnerBackedMimeData()
{
    const bool told = m_log && m_log->ownerTold;
    if (m_log) {
        m_log->replaced = true;
        m_log->ownerTold = true;
    }
    if (m_owner && !told)
        m_owner->pasteboardChangedOwner();
}

QStringList OwnerBackedMimeData::formats() const
{
    return m_mimeTypes;
}

bool OwnerBackedMimeData::hasFormat(const QString& mimeType) const
{
    return m_mimeTypes.contains(mimeType);
}

void OwnerBackedMimeData::disown()
{
    m_owner.reset();
}

QVariant OwnerBackedMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    // Qt also tries types it prefers (text/plain;charset=utf-8 before text/plain): those
    // were not declared, are not reads of ours, and must not reach the owner.
    // A declaration that already left the clipboard answers nothing, even while Qt still
    // believes it owns it.
    if (!m_owner || !m_mimeTypes.contains(mimeType) || (m_log && m_log->replaced))
        return {};
    if (m_log)
        m_log->reads.append(PasteboardRead{mimeType, mimeReadUptimeNanoseconds()});
    return m_owner->dataForType(mimeType);
}

} // namespace venkal

#include "moc_owner_backed_mime_data.cpp"
