#pragma once

#include "platform/system/files/owned_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// A defaults domain: a flat map from key to a property-list-like value.
//
// Stored values are one of: bool, qint64, double, QString, QByteArray (data),
// QDateTime (date), QVariantList and QVariantMap of those. The typed readers follow the
// classic defaults semantics: a missing key or a value of another type reads as the
// reader's empty answer (false, 0, no string...), never as an error.
class UserDefaults {
public:
    virtual ~UserDefaults();

    // The raw value, or an invalid QVariant when the key is missing.
    virtual QVariant object(const QString& key) const = 0;
    // Stores a value; an invalid QVariant removes the key.
    virtual void set(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    // Writes what is waiting to disk now (the implementation also writes on its own).
    virtual void synchronize() = 0;
    // Has what is waiting written on the implementation's own thread as soon as it can, without
    // the delay that gathers a burst of writes: for a change a person made by one action and
    // already sees done. Never blocks the caller. A domain without a document has nothing to do.
    virtual void writeSoon() { }
    // Between beginChange() and its endChange(), what is set is one change: the document is
    // written with all of it or none of it, and a writeSoon() asked for meanwhile records it whole
    // when the change ends (a kill in between keeps none of it). For one action that stores
    // under several keys, where a part kept alone would be wrong data. Nests; a synchronize()
    // inside leaves the write to the change's end. A domain without a document has nothing to do.
    virtual void beginChange() { }
    virtual void endChange() { }

    // beginChange() for its lifetime.
    class OneChange {
    public:
        explicit OneChange(UserDefaults& defaults) : m_defaults(defaults) { m_defaults.beginChange(); }
        ~OneChange() { m_defaults.endChange(); }
        OneChange(const OneChange&) = delete;
        OneChange& operator=(const OneChange&) = delete;

    private:
        UserDefaults& m_defaults;
    };

    bool contains(const QString& key) const { return object(key).isValid(); }

    // Told what went wrong with the domain's document: found damaged, unreadable or not a
    // file when it was read, or a write that failed. What was found before an observer was
    // set is told when it is set. Called from any thread: the observer must return quickly
    // and never call the defaults; once this returns, no call of an earlier observer is
    // running. A domain without a document of its own has nothing to tell.
    using ProblemObserver = std::function<void(const StorageProblem& problem)>;
    virtual void setProblemObserver(ProblemObserver observer);

    // false when missing; numbers count as true when non-zero; the strings "YES", "true"
    // and "1" (any case) count as true.
    bool boolValue(const QString& key) const;
    // 0 when missing or not a number (numeric strings are parsed).
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    // The string, or a number's text; nothing for any other type.
    std::optional<QString> stringValue(const QString& key) const;
    // Only a data value; a string or anything else reads as absent.
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<QVariantList> arrayValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;

    // The application's own domain. Made on first use over the XDG config folder unless
    // one was installed (tests install an isolated one).
    static std::shared_ptr<UserDefaults> standard();
    static void setStandard(std::shared_ptr<UserDefaults> defaults);

    // A separate named domain ("suite"), one document of its own beside the standard one.
    // Repeated calls with one name return the same live object.
    static std::shared_ptr<UserDefaults> suite(const QString& name);
};

}  // namespace venkal
