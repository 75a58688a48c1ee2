// The date title of a note without one, the opaque token of a notes destination, the revision of
// a connector's destination and the provider identifier of a connector kind.

#include "account/backend/exchange/backend_value_readers.h"
#include "app/localization/interface_language.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/executor/mcp_client_manager.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace venkal {

namespace {

const char* dateLocale(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return "en-US";
    case InterfaceLanguage::spanish:
        return "es-ES";
    case InterfaceLanguage::german:
        return "de-DE";
    case InterfaceLanguage::french:
        return "fr-FR";
    case InterfaceLanguage::portuguese:
        return "pt-PT";
    case InterfaceLanguage::chinese:
        return "zh-CN";
    case InterfaceLanguage::japanese:
        return "ja-JP";
    case InterfaceLanguage::korean:
        return "ko-KR";
    }
    return "en-US";
}

QString hexDigest(const QString& joined, int bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).left(bytes).toHex());
}

} // namespace

bool MCPClientManager::needsAppleNotesFallbackTitle(const VoiceWorkflowCandidate& candidate)
{
    for (const char* key : { "title", "subject", "name" }) {
        const auto found = candidate.arguments.constFind(QString::fromLatin1(key));
        if (found != candidate.arguments.constEnd() && !found.value().trimmed().isEmpty())
            return false;
    }
    return true;
}

QString MCPClientManager::localizedDateNoteTitle(InterfaceLanguage language, const QDateTime& date, const QTimeZone& timeZone)
{
    // ICU's long style has no weekday (Qt's long format adds one): "December 19, 2026",
    // "2026年12月19日".
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(dateLocale(language), status);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
    if (U_FAILURE(status) || !format)
        return QLocale(QString::fromLatin1(dateLocale(language))).toString(date.toTimeZone(timeZone).date(), QLocale::LongFormat);
    const QByteArray zone = timeZone.id();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
    icu::UnicodeString text;
    format->format(UDate(double(date.toMSecsSinceEpoch())), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

MCPClientManager::Outcome<QDateTime> MCPClientManager::confirmedPlanDate(const QString& confirmedAt)
{
    // An internet date-time with a zone, with or without fractional seconds; nothing looser (Qt's
    // own reader would take 24:00 as the next midnight). The shared reader trims: a date with
    // blanks around it is none.
    if (confirmedAt.trimmed() == confirmedAt) {
        if (const std::optional<QDateTime> parsed = firebaseDate(confirmedAt, RFC3339Fractions::allowed))
            return *parsed;
    }
    return Unexpected { ConnectorFailure(MCPClientManagerError::invalidResponse(QStringLiteral("The confirmed plan date is invalid."))) };
}

MCPClientManager::Outcome<QString> MCPClientManager::localizedConfirmedDateNoteTitle(
    InterfaceLanguage language, const QString& timeZoneIdentifier, const QString& confirmedAt)
{
    const QTimeZone zone(timeZoneIdentifier.toUtf8());
    if (timeZoneIdentifier.isEmpty() || !zone.isValid())
        return Unexpected { ConnectorFailure(MCPClientManagerError::unsupportedWorkflowCapability(
            MCPClientManagerError::frozenFormattingCapability())) };
    auto date = confirmedPlanDate(confirmedAt);
    if (!date)
        return Unexpected { date.error() };
    return localizedDateNoteTitle(language, *date, zone);
}

QString MCPClientManager::appleNotesTargetToken(const QUuid& connectorID, const AppleNotesDestination& destination)
{
    const QString joined = connectorID.toString(QUuid::WithoutBraces).toLower() + QChar(0x1F) + destination.accountID
        + QChar(0x1F) + destination.folderID;
    return QStringLiteral("notes-target-") + hexDigest(joined, 16);
}

QString MCPClientManager::destinationRevision(const VoiceWorkflowConnectorConfig& connector)
{
    // The seconds since 2001 as the document stores them, made from the whole milliseconds the
    // configuration keeps, so a restart that reads them back gives the same bits.
    constexpr qint64 referenceDateMSecs = 978'307'200'000;
    const double interval = double(connector.updatedAt.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
    const auto bits = std::bit_cast<std::uint64_t>(interval);
    const QString joined = connector.id.toString(QUuid::WithoutBraces).toLower() + QChar(0x1F)
        + rawValue(connector.kind) + QChar(0x1F) + QString::number(bits, 16);
    return hexDigest(joined, 32);
}

std::optional<QString> MCPClientManager::canonicalProviderID(VoiceWorkflowConnectorKind kind)
{
    // Each connected application's raw value; a remote server is no one product.
    if (kind == VoiceWorkflowConnectorKind::remoteMCP)
        return std::nullopt;
    return rawValue(connectedAppID(kind));
}

} // namespace venkal
