#include "connector-errors/apple-mail/apple_mail_native_error.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

namespace {

const char* caseName(AppleMailNativeError::Case errorCase)
{
    switch (errorCase) {
    case AppleMailNativeError::Case::outcomeUnknown:
        return "outcome_unknown";
    case AppleMailNativeError::Case::permissionDenied:
        return "permission_denied";
    case AppleMailNativeError::Case::noEnabledAccounts:
        return "no_enabled_accounts";
    case AppleMailNativeError::Case::unavailable:
        return "unavailable";
    case AppleMailNativeError::Case::invalidResponse:
        return "invalid_response";
    case AppleMailNativeError::Case::writeFailed:
        return "write_failed";
    case AppleMailNativeError::Case::ambiguousSender:
        return "ambiguous_sender";
    case AppleMailNativeError::Case::selectedAccountChanged:
        return "selected_account_changed";
    case AppleMailNativeError::Case::replayProhibited:
        return "replay_prohibited";
    case AppleMailNativeError::Case::issuanceCapacityReached:
        return "issuance_capacity_reached";
    case AppleMailNativeError::Case::draftsFolderIsALink:
        return "drafts_folder_is_a_link";
    }
    return "unavailable";
}

} // namespace

QString AppleMailNativeError::message(InterfaceLanguage language) const
{
    const VenkalCopy copy(language);
    switch (m_case) {
    case Case::permissionDenied:
        return copy.text(QString::fromUtf8("Venkal 无法写入邮件的草稿文件夹。请确认该文件夹存在且可以写入，然后再检查一次。"),
            QStringLiteral("Venkal cannot write to the mail Drafts folder. Check that the folder exists and that you can "
                           "write to it, then check again."));
    case Case::noEnabledAccounts:
        return copy.text(QString::fromUtf8("请打开 Evolution 并设置或启用一个邮件账户，然后再检查一次。"),
            QStringLiteral("Open Evolution and set up or enable a mail account, then check again."));
    case Case::draftsFolderIsALink:
        return copy.text(QString::fromUtf8("未写入任何内容：邮件的“草稿”文件夹（或其中的文件夹）是指向其他位置的链接。请将其改为独立的文件夹后重试。"),
            QStringLiteral("Nothing was written: the mail Drafts folder (or a folder inside it) is a link to another place. "
                           "Make it a folder of its own, then try again."));
    default:
        return copy.text(QString::fromUtf8("请打开 Evolution，检查邮件账户设置，然后重新检查连接。"),
            QStringLiteral("Open Evolution, check its mail account settings, then retry the connection check."));
    }
}

QString AppleMailNativeError::analyticsCode() const
{
    return QStringLiteral("apple_mail_") + QString::fromLatin1(caseName(m_case));
}

std::optional<QString> AppleMailNativeError::serverDebugDetail() const
{
    return errorDescription();
}

std::optional<QString> AppleMailNativeError::refusalReason() const
{
    if (m_case == Case::draftsFolderIsALink || m_case == Case::permissionDenied)
        return QString::fromLatin1(caseName(m_case));
    return std::nullopt;
}

std::optional<QString> AppleMailNativeError::refusalText(const QString& reason, InterfaceLanguage language)
{
    for (const Case refused : { Case::draftsFolderIsALink, Case::permissionDenied }) {
        if (reason == QLatin1String(caseName(refused)))
            return AppleMailNativeError(refused).message(language);
    }
    return std::nullopt;
}

QString AppleMailNativeError::errorDescription() const
{
    // A refusal the person can act on reads as its own words wherever only the description is carried.
    if (refusalReason())
        return message(InterfaceLanguage::english);
    QString text = QStringLiteral("Mail automation failed: ") + QString::fromLatin1(caseName(m_case));
    if (m_outgoingMessageID)
        text += QStringLiteral(" (message id %1)").arg(*m_outgoingMessageID);
    return text;
}

} // namespace venkal
