#pragma once

#include "platform/input/pasteboard.h"

#include <QMimeData>

#include <memory>
#include <mutex>

namespace venkal {

// What became of one declaration of ours: its reads, and whether it has left the clipboard.
// Shared between the mime data that Qt owns and the pasteboard that asks about it.
struct PasteboardDeclarationLog {
    QList<PasteboardRead> reads;
    bool replaced = false;
    // The owner heard that it left: it is never told twice.
    bool ownerTold = false;
};

// The clipboard contents Qt hands out for us: it lists the declared types and asks the owner
// for the data on every read (recording the read), so nothing is produced before someone
// asks. Qt deletes it when the clipboard passes to another owner or a later write of ours
// replaces it; the owner hears of that then.
class OwnerBackedMimeData final : public QMimeData {
    Q_OBJECT
public:
    OwnerBackedMimeData(QStringList mimeTypes, std::shared_ptr<PasteboardOwner> owner, std::shared_ptr<PasteboardDeclarationLog> log);
    ~OwnerBackedMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // Drops the owner without telling it anything: the declaration never took effect.
    void disown();

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QStringList m_mimeTypes;
    std::shared_ptr<PasteboardOwner> m_owner;
    std::shared_ptr<PasteboardDeclarationLog> m_log;
};

} // namespace venkal
