#pragma once

#include "platform/calendar/calendar_store.h"
#include "platform/linux/mail/eds_mail_accounts.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace venkal {

// The desktop's stores the connectors write into, over the GNOME libraries: Evolution Data
// Server's calendars, task lists and mail accounts (with libsoup, SQLite and libxml2 behind
// them), GMime's messages and GIO's default applications. They live in a module of the program's own,
// libvenkal-desktop-stores.so, loaded with the first connector operation that needs one: linked
// into the program they would be mapped into every start, most of which write nothing.
//
// The module is built from this tree with the program, so the interface is plain C++ over
// types whose code is all in headers; it is resolved through one C function that checks the
// interface's revision.
class DesktopStores {
public:
    // A fresh calendar store for one operation (see EdsCalendarStore).
    virtual std::shared_ptr<CalendarStore> calendarStore() const = 0;
    // The enabled mail accounts of the desktop's registry (see EdsMailAccounts).
    virtual Result<QList<DesktopMailAccount>, QString> enabledMailAccounts() const = 0;
    // A draft as an RFC 5322 message, and such a message read back (see MaildirDrafts).
    virtual QByteArray serializedMailDraft(const MailDraftMessage& draft) const = 0;
    virtual Result<MailDraftMessage, QString> parsedMailDraft(const QByteArray& data) const = 0;
    // Whether the desktop has an application registered for this MIME type itself
    // ("message/rfc822", "x-scheme-handler/things"): one for a parent type only (the text
    // editor for "text/plain" under "message/rfc822") does not count.
    virtual bool hasMimeTypeHandler(const QString& mimeType) const = 0;
    // Opens the file URL with that application for `mimeType` (the default where it is one),
    // whatever type its name or content suggest; false when there is none or it did not start.
    virtual bool openWithMimeTypeHandler(const QString& mimeType, const QByteArray& fileURL) const = 0;
    // Tests only: `before` is called on the calling thread just before each request a calendar
    // store makes of the calendar service, with its name ("connect", "add zone", "create",
    // "read", "read zone", "remove"), so that a test stops the service at that very step (one
    // stopped when the call passes on the bus races an answer given within a millisecond). None
    // unless a test sets one: each request checks a pointer, no more.
    virtual void setBeforeCalendarRequestForTesting(void (*before)(const char* request)) const = 0;

    // The module's stores, loaded by the first caller on any thread, once per process; null
    // when the module or a library it needs is missing, with the reason in `error`, which is
    // also logged once.
    static const DesktopStores* shared(QString* error = nullptr);
    // The module at this path, loaded now and kept (tests point it at one that is missing or
    // broken); null with the reason in `error`.
    static const DesktopStores* load(const QString& path, QString& error);

protected:
    virtual ~DesktopStores() = default;
};

// The desktop's account and calendar registry on the session bus (Evolution Data Server's).
inline constexpr char desktopCalendarRegistryService[] = "org.gnome.evolution.dataserver.Sources5";

// A calendar store from the module; one that refuses every operation with the reason when the
// module is missing. A `CalendarStoreFactory`.
std::shared_ptr<CalendarStore> makeDesktopCalendarStore();

} // namespace venkal

// The module's one entry point, `const venkal::DesktopStores* venkal_desktop_stores(int)`: its
// stores when `revision` is the one it was built with (openLoadableModuleTable).
#define VENKAL_DESKTOP_STORES_ENTRY "venkal_desktop_stores"
inline constexpr int venkalDesktopStoresRevision = 3;
