#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace venkal {

// One exact product an exception may name.
struct ExactProductIdentity {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> normalizedHost;
    std::optional<QString> productVersion;
    std::optional<QString> browserFamily;

    bool operator==(const ExactProductIdentity&) const = default;
};

// Why an application-specific exception of result-time writeback exists, whom it covers, how
// it was validated and when it goes away. Declarative: it changes no write by itself.
struct CompatibilityAdapterMetadata {
    QString adapterID;
    QSet<QString> exactBundleIdentifiers;
    QSet<QString> exactNormalizedHosts;
    QString externalConstraint;
    QString owner;
    QString validatedVersionDescription;
    // Year-month-day.
    QString introducedAt;
    QString removalCondition;
    QStringList positiveCaseIDs;
    QStringList negativeCaseIDs;

    bool operator==(const CompatibilityAdapterMetadata&) const = default;
};

struct WeChatDesktopWeakComposerAdapter {
    CompatibilityAdapterMetadata metadata;
    bool operator==(const WeChatDesktopWeakComposerAdapter&) const = default;
};

struct ExcelSingleEmptyCellAdapter {
    // Exact versions admitted; none unless validated in internal test mode.
    QSet<QString> validatedProductVersions;
    CompatibilityAdapterMetadata metadata;
    bool operator==(const ExcelSingleEmptyCellAdapter&) const = default;
};

struct SublimeTextWindowEditorAdapter {
    static QSet<QString> bundleIdentifiers();
    CompatibilityAdapterMetadata metadata;
    bool operator==(const SublimeTextWindowEditorAdapter&) const = default;
};

using WritebackCompatibilityAdapter
    = std::variant<WeChatDesktopWeakComposerAdapter, ExcelSingleEmptyCellAdapter, SublimeTextWindowEditorAdapter>;

const CompatibilityAdapterMetadata& metadataOf(const WritebackCompatibilityAdapter& adapter);

namespace ExcelSingleEmptyCellQualification {
// Default closed: empty unless internal test mode is on, then the comma-separated exact
// versions of VENKAL_EXCEL_SINGLE_CELL_VALIDATED_VERSIONS.
QSet<QString> validatedVersions(const QHash<QString, QString>& environment, bool internalTestMode);
}

struct WritebackCompatibilityAdapterRegistry {
    std::vector<WritebackCompatibilityAdapter> adapters;

    // WeChat, Excel, Sublime Text, in that order. The caller reads the environment and the
    // internal-test-mode switch once, at start-up.
    static WritebackCompatibilityAdapterRegistry standard(const QHash<QString, QString>& environment, bool internalTestMode);
};

// The registry together with the guard that forbids the older per-application router for
// expression writeback; no delivery path calls the router.
struct ExpressionWritebackRoutingBoundary {
    WritebackCompatibilityAdapterRegistry registry;
    std::function<void(const ExactProductIdentity&)> forbiddenLegacyRouter;

    static ExpressionWritebackRoutingBoundary standard(const QHash<QString, QString>& environment, bool internalTestMode);
    static QString forbiddenLegacyRouterMessage() { return QStringLiteral("Legacy application routing is forbidden for expression writeback"); }
};

} // namespace venkal
