#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace venkal {

struct AppSettings;
struct ExpressionWorkspace;
struct FirebaseAuthenticatedUser;
struct PermissionSnapshot;

// A parameter value of a product-analytics event: a string, an integer or a Boolean. Free
// texts of the user never belong here: counts travel as buckets, durations as whole
// milliseconds.
struct AnalyticsValue {
    enum class Kind { text, integer, boolean, decimal };

    explicit AnalyticsValue(QString value)
        : kind(Kind::text)
        , text(std::move(value))
    {
    }
    explicit AnalyticsValue(qint64 value)
        : kind(Kind::integer)
        , integer(value)
    {
    }
    explicit AnalyticsValue(bool value)
        : kind(Kind::boolean)
        , boolean(value)
    {
    }

    // A number with a fraction, as durations in seconds are sent.
    static AnalyticsValue decimal(double value)
    {
        AnalyticsValue made(qint64(0));
        made.kind = Kind::decimal;
        made.number = value;
        return made;
    }

    Kind kind;
    QString text;
    qint64 integer = 0;
    bool boolean = false;
    double number = 0.0;

    bool operator==(const AnalyticsValue&) const = default;
};
// Parameters as callers build them; an absent value is dropped before sending.
using AnalyticsParameters = std::map<QString, std::optional<AnalyticsValue>>;
// Parameters as the analytics client receives them.
using AnalyticsEventParameters = std::map<QString, AnalyticsValue>;

// The single entry for product analytics events, the user identifier and the user
// properties. It normalizes everything the same way, whatever client finally receives it:
// names lower-cased, characters outside a-z, 0-9 and "_" replaced by "_", cut to 40 characters
// (24 for a user property); string values trimmed and cut to 100 characters (36 for a user
// property); absent and empty values dropped. An event with a parameter allow-list keeps only
// the listed keys, matched as the caller wrote them, and "agent_name" never leaves. Every
// operation is a no-op while the service is not configured. Implementations only deliver.
class AnalyticsService {
public:
    static constexpr int maximumNameLength = 40;
    static constexpr int maximumValueLength = 100;
    static constexpr int maximumUserPropertyNameLength = 24;
    static constexpr int maximumUserPropertyValueLength = 36;

    // With the allow-lists of the events that have one ("voice_delivery", "vc_run_finished"...).
    AnalyticsService();
    virtual ~AnalyticsService();

    // Never fails and never blocks; does nothing while the service is not configured.
    void logEvent(const QString& name, const AnalyticsParameters& parameters);
    // "screen_view" with the screen's name, its surface and how the user got there.
    void logScreenView(const QString& screenName, const QString& surface, const std::optional<QString>& entrySource);
    // Sets one user property; an absent or blank value clears it.
    void setUserProperty(const std::optional<QString>& value, const QString& name);
    // The user identifier (the account's uid unchanged, none without an account) and the whole
    // set of user properties from the current state, always overwritten, never patched.
    void syncUserProperties(const AppSettings& settings, const ExpressionWorkspace& workspace,
        const PermissionSnapshot& permissions, const std::optional<FirebaseAuthenticatedUser>& user);

    // Limits the parameters of one event to these keys, matched exactly as callers write them.
    void setParameterAllowList(const QString& eventName, const QSet<QString>& keys);
    // Whether an event (by its normalized name) keeps the parameter `key`: every key of an event
    // without an allow-list, only the listed ones of an event with one.
    bool keepsParameter(const QString& normalizedEventName, const QString& key) const;

    virtual bool isConfigured() const { return true; }

    static QString normalizedName(const QString& name, int maximumLength = maximumNameLength);
    static std::optional<AnalyticsValue> normalizedValue(
        const std::optional<AnalyticsValue>& value, int maximumLength = maximumValueLength);

    // The user-property words of the state they describe.
    static QString userPropertyCustomBucket(qsizetype customAgentCount);

protected:
    virtual void deliver(const QString& name, const AnalyticsEventParameters& parameters) = 0;
    virtual void deliverUserID(const std::optional<QString>& userID) { Q_UNUSED(userID); }
    virtual void deliverUserProperty(const QString& name, const std::optional<QString>& value)
    {
        Q_UNUSED(name);
        Q_UNUSED(value);
    }

private:
    // The allow-lists set at run time, each in place of the built-in list of its event. The
    // built-in lists are read where they are compiled in, never copied into sets of strings.
    QHash<QString, QSet<QString>> m_allowLists;
};

}  // namespace venkal
