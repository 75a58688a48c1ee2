#include "platform/linux/x11/owner_backed_mime_data.h"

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
    if (m_log)
        m_log->replaced = true;
    if (m_owner)
        m_owner->pasteboardChangedOwner();
}

QStringList OwnerBackedMimeData::formats() const
{
    return m_mimeTypes;
}

bool OwnerBackedMimeData::hasFormat(const QString& mimeType) const
{
    return m_mimeTypes.contains(mimeType) || (!m_plainTextAlias.isEmpty() && mimeType == QLatin1String("text/plain"));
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
    const QString declared = !m_mimeTypes.contains(mimeType) && !m_plainTextAlias.isEmpty() && mimeType == QLatin1String("text/plain")
        ? m_plainTextAlias
        : mimeType;
    if (!m_owner || !m_mimeTypes.contains(declared))
        return {};
    if (m_log)
        m_log->reads.append(PasteboardRead{declared, mimeReadUptimeNanoseconds()});
    return m_owner->dataForType(declared);
}

} // namespace venkal
