#include "connector-errors/apple-mail/apple_mail_native_error.h"

#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>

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

using Row = std::array<const char*, 8>;

// A draft's field a length refusal names, by its code; English, Spanish, German, French,
// Portuguese, Chinese, Japanese, Korean.
std::optional<Row> boundedFieldWords(const QString& code)
{
    static const struct {
        const char* code;
        Row words;
    } fields[] = {
        { "subject", { "subject", "asunto", "Betreff", "objet", "assunto", "主题", "件名", "제목" } },
        { "body", { "text", "texto", "Text", "texte", "texto", "正文", "本文", "본문" } },
        { "recipient", { "recipient's address", "dirección del destinatario", "Empfängeradresse", "adresse du destinataire",
                           "endereço do destinatário", "收件人地址", "宛先アドレス", "받는 사람 주소" } },
        { "sender", { "sender's address", "dirección del remitente", "Absenderadresse", "adresse de l’expéditeur",
                        "endereço do remetente", "发件人地址", "差出人アドレス", "보내는 사람 주소" } },
        { "account", { "account", "cuenta", "Konto", "compte", "conta", "账户", "アカウント", "계정" } },
    };
    for (const auto& field : fields) {
        if (code == QLatin1String(field.code))
            return field.words;
    }
    return std::nullopt;
}

// The length refusal of a draft's field ("mail_field_too_long:<field>:<bound>"), in the words the
// count is made in: a bound of Unicode scalar values, an emoji of several parts counting as several.
std::optional<QString> fieldTooLongText(const QString& reason, InterfaceLanguage language)
{
    static const QRegularExpression shape(QStringLiteral("^mail_field_too_long:([a-z]{1,16}):([0-9]{1,9})$"));
    const QRegularExpressionMatch match = shape.match(reason);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<Row> field = boundedFieldWords(match.captured(1));
    if (!field)
        return std::nullopt;
    static const Row texts {
        "Nothing was written: the draft's {0} is too long. A draft takes at most {1} characters there, an emoji or accent "
        "made of several parts counting as several. Shorten it, then try again.",
        "No se escribió nada: el campo «{0}» del borrador es demasiado largo. Admite como máximo {1} caracteres, y un emoji "
        "o acento formado por varias partes cuenta como varios. Acórtalo y vuelve a intentarlo.",
        "Nichts wurde geschrieben: Das Feld „{0}“ des Entwurfs ist zu lang. Dort sind höchstens {1} Zeichen möglich; ein "
        "Emoji oder Akzent aus mehreren Teilen zählt mehrfach. Kürze es und versuche es erneut.",
        "Rien n’a été écrit : le champ « {0} » du brouillon est trop long. Il accepte au plus {1} caractères ; un emoji ou "
        "un accent composé de plusieurs parties compte pour plusieurs. Raccourcissez-le, puis réessayez.",
        "Nada foi gravado: o campo \"{0}\" do rascunho é longo demais. Ele aceita no máximo {1} caracteres, e um emoji ou "
        "acento formado por várias partes conta como vários. Encurte-o e tente novamente.",
        "未写入任何内容：草稿的“{0}”过长。此处最多 {1} 个字符，由多个部分组成的表情符号或重音字符按多个计算。请缩短后重试。",
        "何も書き込まれていません。下書きの「{0}」が長すぎます。ここには最大 {1} 文字まで入り、複数の部分からなる絵文字やアクセントは複数として数えます。短くしてから、もう一度お試しください。",
        "아무것도 쓰지 않았습니다. 초안의 \"{0}\"이(가) 너무 깁니다. 이곳에는 최대 {1}자까지 들어가며, 여러 부분으로 된 이모지나 악센트는 여러 개로 셉니다. 줄인 뒤 다시 시도하세요.",
    };
    const QString bound = QLocale(interface_language::regionDefaultLocale(language)).toString(match.captured(2).toLongLong());
    QString text = interface_language::textInRow(language, texts);
    text.replace(QLatin1String("{1}"), bound);
    return text.replace(QLatin1String("{0}"), interface_language::textInRow(language, *field));
}

// The draft's own refusals before anything is written, by the code the item's line keeps: each
// says what to change, since a retry of the same draft meets the same refusal.
std::optional<QString> preparationRefusalText(const QString& reason, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    static const QRegularExpression recipients(QStringLiteral("^mail_too_many_recipients:([0-9]{1,9})$"));
    if (const QRegularExpressionMatch match = recipients.match(reason); match.hasMatch()) {
        const QString bound = QLocale(interface_language::regionDefaultLocale(language)).toString(match.captured(1).toLongLong());
        return copy.templateText(QString::fromUtf8("草稿的收件人太多：最多 {0} 个。请删除一些后重试。"),
            QStringLiteral("The draft has too many recipients: at most {0}. Remove some, then try again."), { bound });
    }
    if (reason == QLatin1String("mail_blank_recipient"))
        return copy.text(QString::fromUtf8("草稿的某个收件人为空。请填写或删除后重试。"),
            QStringLiteral("One of the draft's recipients is empty. Fill it in or remove it, then try again."));
    if (reason == QLatin1String("mail_draft_too_large"))
        return copy.text(QString::fromUtf8("草稿整体过大，无法保存。请缩短后重试。"),
            QStringLiteral("The draft is too large to save as a whole. Shorten it, then try again."));
    if (reason == QLatin1String("mail_no_sender"))
        return copy.text(QString::fromUtf8("该邮件账户没有发件人地址。请在邮件 App 中设置后重试。"),
            QStringLiteral("The mail account has no sender address. Set one in the mail app, then try again."));
    if (reason == QLatin1String("mail_no_account"))
        return copy.text(QString::fromUtf8("尚未设置邮件账户。请在邮件 App 中添加一个后重试。"),
            QStringLiteral("No mail account is set up. Add one in the mail app, then try again."));
    if (reason == QLatin1String("mail_account_not_chosen"))
        return copy.text(QString::fromUtf8("无法选定草稿的邮件账户。请重新选择账户后重试。"),
            QStringLiteral("The draft's mail account could not be chosen. Choose the account again, then try again."));
    if (reason == QLatin1String("mail_write_not_permitted"))
        return copy.text(QString::fromUtf8("Venkal 无权写入邮件 App 的草稿。请检查邮件连接后重试。"),
            QStringLiteral("Venkal may not write into the mail app's drafts. Check the mail connection, then try again."));
    return std::nullopt;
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
    // The account checked again at the write (removed or changed since the plan was shown) is
    // the draft's own refusal that it could not be chosen, told in the same words.
    if (m_case == Case::selectedAccountChanged)
        return QStringLiteral("mail_account_not_chosen");
    return std::nullopt;
}

std::optional<QString> AppleMailNativeError::refusalText(const QString& reason, InterfaceLanguage language)
{
    if (std::optional<QString> tooLong = fieldTooLongText(reason, language))
        return tooLong;
    if (std::optional<QString> draft = preparationRefusalText(reason, language))
        return draft;
    for (const Case refused : { Case::draftsFolderIsALink, Case::permissionDenied }) {
        if (reason == QLatin1String(caseName(refused)))
            return AppleMailNativeError(refused).message(language);
    }
    return std::nullopt;
}

QString AppleMailNativeError::errorDescription() const
{
    // A refusal the person can act on reads as its own words wherever only the description is carried.
    if (const std::optional<QString> reason = refusalReason())
        return refusalText(*reason, InterfaceLanguage::english).value_or(message(InterfaceLanguage::english));
    QString text = QStringLiteral("Mail automation failed: ") + QString::fromLatin1(caseName(m_case));
    if (m_outgoingMessageID)
        text += QStringLiteral(" (message id %1)").arg(*m_outgoingMessageID);
    return text;
}

} // namespace venkal
