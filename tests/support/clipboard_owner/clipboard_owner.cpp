// venkal-test-clipboard-owner: owns the X CLIPBOARD the way other applications do, or reads it
// the moment it changes, for tests of our clipboard code. Plain xcb, so that every answer (and
// every failure to answer) is under the test's control. Prints one JSON line per event on
// stdout: {"event":"owned"}, {"event":"request","target":...}, {"event":"lost"},
// {"event":"read","text":...}, {"event":"changed","text":...}.
//
//   --text TEXT        offer TEXT as UTF8_STRING, STRING, TEXT, text/plain;charset=utf-8
//   --hex-text HEX     the same with the text given as hex digits (any bytes, NUL included)
//   --html HTML        also offer text/html
//   --image            also offer a small image/png
//   --targets N        also offer N more targets, application/x-venkal-test-1..N
//   --hex-target HEX   also offer a target whose name is the bytes HEX gives (Latin-1)
//   --incr BYTES       offer BYTES bytes of text, always sent with the INCR protocol
//   --incr-hint BYTES  announce BYTES as the INCR size, whatever is sent
//   --incr-chunk-ms MS wait MS milliseconds before each INCR chunk (a slow owner)
//   --slow MS          answer each request MS milliseconds late
//   --hung             take the clipboard but never answer a request
//   --changing MS      take the clipboard again every MS milliseconds with a new text
//   --eager-reader     own nothing; read UTF8_STRING every time another client takes it
//   --exit-after MS    end after MS milliseconds (default: run until killed)

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct OwnerOptions {
    std::string text = "venkal clipboard owner";
    std::string html;
    bool image = false;
    int extraTargets = 0;
    std::string hexTargetName;
    long incrBytes = -1;
    long incrHint = -1;
    int incrChunkMs = 0;
    // The text came as hex: it may not be UTF-8, so the JSON lines leave it out.
    bool binaryText = false;
    int slowMs = 0;
    bool hung = false;
    int changingMs = 0;
    bool eagerReader = false;
    long exitAfterMs = -1;
};

// A 1x1 PNG.
const unsigned char kOwnerPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89,
    0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00,
    0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

void emit(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class ClipboardOwnerTool {
public:
    ClipboardOwnerTool(xcb_connection_t* connection, OwnerOptions options)
        : m_connection(connection)
        , m_options(std::move(options))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        for (const char* name : {"CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "INCR", "UTF8_STRING", "TEXT",
                 "text/plain;charset=utf-8", "text/html", "image/png", "VENKAL_OWNER_READ"})
            m_atoms[name] = atom(name);
        // Made once: an INCR text may be tens of megabytes.
        const std::string text = currentText();
        m_payloads[m_atoms["UTF8_STRING"]] = text;
        m_payloads[XCB_ATOM_STRING] = text;
        m_payloads[m_atoms["TEXT"]] = text;
        m_payloads[m_atoms["text/plain;charset=utf-8"]] = text;
        if (!m_options.html.empty())
            m_payloads[m_atoms["text/html"]] = m_options.html;
        if (m_options.image)
            m_payloads[m_atoms["image/png"]] = std::string(reinterpret_cast<const char*>(kOwnerPng), sizeof kOwnerPng);
        if (!m_options.hexTargetName.empty())
            m_payloads[atom(m_options.hexTargetName)] = "named in Latin-1";
        for (int i = 1; i <= m_options.extraTargets; ++i)
            m_payloads[atom("application/x-venkal-test-" + std::to_string(i))] = "target " + std::to_string(i);
    }

    int run()
    {
        if (m_options.eagerReader) {
            const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
            if (!xfixes || !xfixes->present) {
                std::fprintf(stderr, "venkal-test-clipboard-owner: the display has no XFixes\n");
                return 2;
            }
            m_xfixesFirstEvent = xfixes->first_event;
            free(xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
            xcb_xfixes_select_selection_input(m_connection, m_window, m_atoms["CLIPBOARD"],
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
            xcb_flush(m_connection);
            emit("{\"event\":\"ready\"}");
        } else {
            takeClipboard();
        }
        const auto started = std::chrono::steady_clock::now();
        auto nextChange = started + std::chrono::milliseconds(m_options.changingMs);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (m_options.exitAfterMs >= 0 && now - started >= std::chrono::milliseconds(m_options.exitAfterMs))
                return 0;
            if (m_options.changingMs > 0 && now >= nextChange) {
                ++m_generation;
                const std::string text = currentText();
                for (const char* name : {"UTF8_STRING", "TEXT", "text/plain;charset=utf-8"})
                    m_payloads[m_atoms[name]] = text;
                m_payloads[XCB_ATOM_STRING] = text;
                takeClipboard();
                nextChange = now + std::chrono::milliseconds(m_options.changingMs);
            }
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&descriptor, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                handle(event);
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection))
                return 1;
        }
    }

private:
    std::string currentText() const
    {
        if (m_options.incrBytes >= 0) {
            std::string text(std::size_t(m_options.incrBytes), 'a');
            for (std::size_t i = 0; i < text.size(); ++i)
                text[i] = char('a' + i % 26);
            return text;
        }
        return m_generation == 0 ? m_options.text : m_options.text + " " + std::to_string(m_generation);
    }

    xcb_atom_t atom(const std::string& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    std::string atomName(xcb_atom_t value)
    {
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, value), nullptr);
        std::string name = reply ? std::string(xcb_get_atom_name_name(reply), std::size_t(xcb_get_atom_name_name_length(reply))) : "";
        std::free(reply);
        return name;
    }

    // A server time stamp for the ownership: a zero-length property append answers with one.
    xcb_timestamp_t serverTime()
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atoms["VENKAL_OWNER_READ"], XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(m_connection);
        for (;;) {
            xcb_generic_event_t* event = xcb_wait_for_event(m_connection);
            if (!event)
                return XCB_CURRENT_TIME;
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window == m_window && notify->atom == m_atoms["VENKAL_OWNER_READ"]) {
                    const xcb_timestamp_t time = notify->time;
                    std::free(event);
                    return time;
                }
            }
            handle(event);
            std::free(event);
        }
    }

    void takeClipboard()
    {
        m_ownedSince = serverTime();
        xcb_set_selection_owner(m_connection, m_window, m_atoms["CLIPBOARD"], m_ownedSince);
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_atoms["CLIPBOARD"]), nullptr);
        const bool owned = owner && owner->owner == m_window;
        std::free(owner);
        emit(owned ? "{\"event\":\"owned\",\"text\":" + jsonString(m_options.incrBytes >= 0 || m_options.binaryText ? "" : currentText()) + "}"
                   : std::string("{\"event\":\"not_owned\"}"));
    }

    void handle(xcb_generic_event_t* event)
    {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
        } else if (type == XCB_SELECTION_CLEAR) {
            emit("{\"event\":\"lost\"}");
        } else if (type == XCB_PROPERTY_NOTIFY) {
            continueIncr(*reinterpret_cast<xcb_property_notify_event_t*>(event));
        } else if (type == XCB_SELECTION_NOTIFY) {
            finishRead(*reinterpret_cast<xcb_selection_notify_event_t*>(event));
        } else if (m_xfixesFirstEvent != 0 && type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            emit("{\"event\":\"changed\"}");
            if (notify->owner != XCB_NONE && notify->owner != m_window) {
                xcb_convert_selection(m_connection, m_window, m_atoms["CLIPBOARD"], m_atoms["UTF8_STRING"],
                    m_atoms["VENKAL_OWNER_READ"], notify->timestamp);
                xcb_flush(m_connection);
            }
        }
    }

    void finishRead(const xcb_selection_notify_event_t& notify)
    {
        if (notify.property == XCB_NONE) {
            emit("{\"event\":\"read_refused\"}");
            return;
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, notify.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
        if (!reply) {
            emit("{\"event\":\"read_refused\"}");
            return;
        }
        if (reply->type == m_atoms["INCR"]) {
            std::free(reply);
            emit("{\"event\":\"read_incr\"}");
            return;
        }
        const std::string text(static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        emit("{\"event\":\"read\",\"text\":" + jsonString(text) + "}");
    }

    void notifyRequestor(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        emit("{\"event\":\"request\",\"target\":" + jsonString(atomName(request.target)) + "}");
        if (m_options.hung)
            return;
        if (m_options.slowMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.slowMs));
        // Obsolete clients name no property: the target is the property then.
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (request.target == m_atoms["TARGETS"]) {
            std::vector<xcb_atom_t> targets{m_atoms["TARGETS"], m_atoms["TIMESTAMP"]};
            for (const auto& [target, data] : m_payloads)
                targets.push_back(target);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                std::uint32_t(targets.size()), targets.data());
            notifyRequestor(request, property);
            return;
        }
        if (request.target == m_atoms["TIMESTAMP"]) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1, &m_ownedSince);
            notifyRequestor(request, property);
            return;
        }
        const auto payload = m_payloads.find(request.target);
        if (payload == m_payloads.end()) {
            notifyRequestor(request, XCB_NONE);
            return;
        }
        if (m_options.incrBytes >= 0) {
            // The requestor deletes the property to ask for each next chunk.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &events);
            const std::uint32_t size = std::uint32_t(m_options.incrHint >= 0 ? std::size_t(m_options.incrHint) : payload->second.size());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_atoms["INCR"], 32, 1, &size);
            m_incr = IncrTransfer{request.requestor, property, request.target, payload->second, 0, true};
            notifyRequestor(request, property);
            return;
        }
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
            std::uint32_t(payload->second.size()), payload->second.data());
        notifyRequestor(request, property);
    }

    void continueIncr(const xcb_property_notify_event_t& notify)
    {
        if (!m_incr.active || notify.window != m_incr.requestor || notify.atom != m_incr.property
            || notify.state != XCB_PROPERTY_DELETE)
            return;
        // Chunks of a size real owners send (they fill a good part of a request); 4 KiB chunks
        // made a 4 MiB text a thousand round trips, over a second even for xclip as the reader.
        constexpr std::size_t kChunk = 256 * 1024;
        if (m_options.incrChunkMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.incrChunkMs));
        const std::size_t left = m_incr.data.size() - m_incr.sent;
        const std::size_t size = left < kChunk ? left : kChunk;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_incr.requestor, m_incr.property, m_incr.target, 8,
            std::uint32_t(size), m_incr.data.data() + m_incr.sent);
        m_incr.sent += size;
        if (size == 0) {
            m_incr.active = false;
            emit("{\"event\":\"incr_done\"}");
        }
        xcb_flush(m_connection);
    }

    struct IncrTransfer {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = 0;
        xcb_atom_t target = 0;
        std::string data;
        std::size_t sent = 0;
        bool active = false;
    };

    xcb_connection_t* m_connection;
    OwnerOptions m_options;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_window = XCB_NONE;
    std::map<std::string, xcb_atom_t> m_atoms;
    std::map<xcb_atom_t, std::string> m_payloads;
    xcb_timestamp_t m_ownedSince = XCB_CURRENT_TIME;
    int m_generation = 0;
    std::uint8_t m_xfixesFirstEvent = 0;
    IncrTransfer m_incr;
};

} // namespace

int main(int argc, char** argv)
{
    OwnerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "venkal-test-clipboard-owner: %s needs a value\n", argument.c_str());
                std::exit(64);
            }
            return argv[++i];
        };
        if (argument == "--text")
            options.text = value();
        else if (argument == "--hex-text") {
            const std::string hex = value();
            options.text.clear();
            options.binaryText = true;
            for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
                options.text.push_back(char(std::strtol(hex.substr(at, 2).c_str(), nullptr, 16)));
        } else if (argument == "--hex-target") {
            const std::string hex = value();
            for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
                options.hexTargetName.push_back(char(std::strtol(hex.substr(at, 2).c_str(), nullptr, 16)));
        } else if (argument == "--incr-hint")
            options.incrHint = std::atol(value().c_str());
        else if (argument == "--incr-chunk-ms")
            options.incrChunkMs = std::atoi(value().c_str());
        else if (argument == "--html")
            options.html = value();
        else if (argument == "--image")
            options.image = true;
        else if (argument == "--targets")
            options.extraTargets = std::atoi(value().c_str());
        else if (argument == "--incr")
            options.incrBytes = std::atol(value().c_str());
        else if (argument == "--slow")
            options.slowMs = std::atoi(value().c_str());
        else if (argument == "--hung")
            options.hung = true;
        else if (argument == "--changing")
            options.changingMs = std::atoi(value().c_str());
        else if (argument == "--eager-reader")
            options.eagerReader = true;
        else if (argument == "--exit-after")
            options.exitAfterMs = std::atol(value().c_str());
        else {
            std::fprintf(stderr, "venkal-test-clipboard-owner: unknown argument %s\n", argument.c_str());
            return 64;
        }
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "venkal-test-clipboard-owner: cannot open the display\n");
        return 2;
    }
    ClipboardOwnerTool tool(connection, std::move(options));
    const int status = tool.run();
    xcb_disconnect(connection);
    return status;
}
