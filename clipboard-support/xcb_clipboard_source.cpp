#include "clipboard-support/xcb_clipboard_source.h"

#include "clipboard-support/core/xcb_selection_pasteboard.h"

namespace venkal {

XcbClipboardSource::XcbClipboardSource(
    const QByteArray& selectionName, const QByteArray& displayName, double timeoutSeconds, int stopDescriptor)
    : m_pasteboard(std::make_unique<XcbSelectionPasteboard>(selectionName.toStdString(), displayName.toStdString()))
{
    if (timeoutSeconds > 0)
        m_pasteboard->setDeadline(m_pasteboard->uptimeSeconds() + timeoutSeconds);
    m_pasteboard->setStopDescriptor(stopDescriptor);
}

XcbClipboardSource::~XcbClipboardSource() = default;

std::int64_t XcbClipboardSource::changeCount()
{
    return m_pasteboard->changeCount();
}

std::optional<QList<QStringList>> XcbClipboardSource::itemTypes()
{
    const std::optional<std::vector<std::vector<std::string>>> listed = m_pasteboard->itemTypes();
    m_listed.reset();
    if (!listed)
        return std::nullopt;
    QList<QStringList> types;
    for (const std::vector<std::string>& item : *listed) {
        QStringList& names = types.emplace_back();
        for (const std::string& name : item)
            names.append(QString::fromStdString(name));
    }
    m_listed = types;
    return types;
}

std::optional<QByteArray> XcbClipboardSource::data(int item, const QString& type, std::int64_t byteLimit)
{
    if (!m_listed || item < 0 || item >= m_listed->size())
        return std::nullopt;
    const qsizetype index = m_listed->at(item).indexOf(type);
    if (index < 0)
        return std::nullopt;
    const std::optional<ClipboardBytes> bytes = m_pasteboard->data(item, int(index), byteLimit);
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes->data, qsizetype(bytes->size));
}

std::optional<QString> XcbClipboardSource::plainTextString()
{
    const std::optional<ClipboardText> text = m_pasteboard->plainTextString();
    if (!text)
        return std::nullopt;
    const std::string_view bytes = text->bytes.view();
    if (text->encoding == ClipboardTextEncoding::latin1)
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace venkal
