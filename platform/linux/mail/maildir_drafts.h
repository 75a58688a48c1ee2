#pragma once

#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// One draft as an RFC 5322 message: what is written and what a saved file reads back as.
struct MailDraftMessage {
    QString messageID;
    QString sender;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;

    bool operator==(const MailDraftMessage&) const = default;
};

// A Maildir drafts folder (Evolution's local Drafts by default; Mutt and Thunderbird read it
// too). A draft is written into tmp/, synced, then renamed into cur/ with the draft flag and the
// folder synced: the file in tmp/ is the issued draft, the rename the saved one. Encodings are
// chosen to read back exactly: the subject as UTF-8 encoded words, the body as base64.
class MaildirDrafts {
public:
    struct Issued {
        QString temporaryPath;
        QString uniqueName;
    };

    static QString defaultFolder();

    // `counterFile` keeps the last outgoing id across restarts.
    MaildirDrafts(QString folder, QString counterFile);

    const QString& folder() const { return m_folder; }
    // Why the folder cannot take a draft, with its English detail for the log.
    struct Unusable {
        enum class Kind {
            // The folder, or its tmp/, cur/ or new/, is a link to another place.
            linked,
            unwritable,
        };
        Kind kind = Kind::unwritable;
        QString detail;
    };
    // The folder and its tmp/, cur/ and new/ exist (made when missing) and can be written.
    Result<bool, Unusable> ensureWritable() const;
    // The next positive id, persisted before it is handed out.
    Result<qint64, QString> nextOutgoingID() const;
    // The message and its parse use GMime, in the desktop stores' module: without it a draft
    // can be neither written nor read.
    static Result<QByteArray, QString> serialized(const MailDraftMessage& message);
    Result<Issued, QString> issue(const MailDraftMessage& message) const;
    Result<QString, QString> save(const Issued& issued) const;
    // The saved draft whose Message-ID is `messageID`.
    Result<MailDraftMessage, QString> readBack(const QString& messageID) const;
    // The file of the newest saved draft of ours whose addresses, subject and body are
    // `like`'s (its sender and Message-ID aside); none when no saved draft is.
    std::optional<QString> savedDraftFile(const MailDraftMessage& like) const;
    static Result<MailDraftMessage, QString> parsed(const QByteArray& data);

private:
    QString m_folder;
    QString m_counterFile;
};

} // namespace venkal
