// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with Qt's keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include "platform/linux/desktop-stores/desktop_store_functions.h"

#include <memory>
#include <mutex>
#include <string_view>

namespace venkal {

namespace {

template <class T> struct MimeUnref {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <class T> using MimeOwned = std::unique_ptr<T, MimeUnref<T>>;

// Q-encoded words, each whole characters: a reader that decodes each word alone and one that
// joins a run of words before decoding (GMime does) read the same text. Base64 words cannot
// promise both, as a word whose bytes are not a multiple of three ends in padding in the middle
// of the run. Blanks at the ends, tabs and every other character survive the round trip; a line
// holding a word stays within 76 characters.
QByteArray encodedSubject(const QString& subject)
{
    static constexpr std::string_view literal = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!*+-/";
    static constexpr qsizetype wrapping = 12; // "=?UTF-8?Q?" and "?="
    // "Subject: " precedes the first word, one folding blank each later one.
    qsizetype room = 76 - 9 - wrapping;
    QByteArrayList words;
    QByteArray payload;
    for (const char32_t scalar : subject.toUcs4()) {
        QByteArray encoded;
        // Not QString::fromUcs4: it takes a leading U+FEFF for a byte order mark and drops it, so a
        // title's inner one would be lost in the mail alone.
        const auto character = QChar::fromUcs4(scalar);
        for (const char byte : QStringView(character).toUtf8()) {
            if (byte == ' ')
                encoded += '_';
            else if (literal.find(byte) != std::string_view::npos)
                encoded += byte;
            else
                encoded += '=' + QByteArray(1, byte).toHex().toUpper();
        }
        if (!payload.isEmpty() && payload.size() + encoded.size() > room) {
            words.append("=?UTF-8?Q?" + payload + "?=");
            payload.clear();
            room = 76 - 1 - wrapping;
        }
        payload += encoded;
    }
    if (!payload.isEmpty())
        words.append("=?UTF-8?Q?" + payload + "?=");
    return " " + words.join("\n ") + "\n";
}

} // namespace

void initializeMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QStringList mailboxAddresses(InternetAddressList* list)
{
    QStringList addresses;
    if (!list)
        return addresses;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            addresses.append(QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))));
    }
    return addresses;
}

QByteArray serializedMailDraft(const MailDraftMessage& draft)
{
    initializeMime();
    MimeOwned<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, nullptr, draft.sender.toUtf8().constData());
    const struct {
        GMimeAddressType type;
        const QStringList& list;
    } recipients[] = { { GMIME_ADDRESS_TYPE_TO, draft.to }, { GMIME_ADDRESS_TYPE_CC, draft.cc }, { GMIME_ADDRESS_TYPE_BCC, draft.bcc } };
    for (const auto& recipient : recipients)
        for (const QString& address : recipient.list)
            g_mime_message_add_mailbox(message.get(), recipient.type, nullptr, address.toUtf8().constData());
    if (!draft.subject.isEmpty()) {
        g_mime_object_set_header(GMIME_OBJECT(message.get()), "Subject", "-", nullptr);
        GMimeHeader* header = g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message.get())), "Subject");
        g_mime_header_set_raw_value(header, encodedSubject(draft.subject).constData());
    }
    g_mime_message_set_message_id(message.get(), draft.messageID.toUtf8().constData());
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);

    MimeOwned<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_charset(part.get(), "utf-8");
    const QByteArray body = draft.body.toUtf8();
    MimeOwned<GMimeStream> content(g_mime_stream_mem_new_with_buffer(body.constData(), size_t(body.size())));
    MimeOwned<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(content.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part.get()), wrapper.get());
    // Base64 keeps every byte: CR LF, long lines and a final line feed read back as written.
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part.get()));

    MimeOwned<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len));
}

Result<MailDraftMessage, QString> parsedMailDraft(const QByteArray& data)
{
    initializeMime();
    MimeOwned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data.constData(), size_t(data.size())));
    MimeOwned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    MimeOwned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return Unexpected { QStringLiteral("The saved draft is not a message.") };
    MailDraftMessage draft;
    draft.messageID = QString::fromUtf8(g_mime_message_get_message_id(message.get()));
    const QStringList from = mailboxAddresses(g_mime_message_get_from(message.get()));
    draft.sender = from.value(0);
    draft.to = mailboxAddresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO));
    draft.cc = mailboxAddresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC));
    draft.bcc = mailboxAddresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_BCC));
    draft.subject = QString::fromUtf8(g_mime_message_get_subject(message.get()));
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    if (!body || !GMIME_IS_TEXT_PART(body))
        return Unexpected { QStringLiteral("The saved draft has no text.") };
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(body));
    draft.body = QString::fromUtf8(text);
    g_free(text);
    return draft;
}

} // namespace venkal
