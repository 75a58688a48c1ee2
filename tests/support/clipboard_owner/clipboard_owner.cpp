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
//   --changing MS      take the clipboard again every MS milliseconds with a new text, and
//                      before each answer
//   --eager-reader     own nothing; read UTF8_STRING every time another client takes it
//   --clipboard-manager  be the desktop's clipboard manager: own CLIPBOARD_MANAGER and, when a
//                      client asks it to convert SAVE_TARGETS, read every target of CLIPBOARD
//                      one request at a time (INCR included), own CLIPBOARD with those bytes and
//                      answer the client; with --multiple all in one MULTIPLE request, as the
//                      managers of the common desktops do; with --hung never answer the client.
//                      Lines: {"event":"manager_ready"}, {"event":"save_requested"},
//                      {"event":"saved","targets":[...]}, then "owned" for the saved contents.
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
    bool clipboardManager = false;
    bool multiple = false;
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
                 "text/plain;charset=utf-8", "text/html", "image/png", "VENKAL_OWNER_READ", "CLIPBOARD_MANAGER",
                 "SAVE_TARGETS", "ATOM_PAIR", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY"})
            m_atoms[name] = atom(name);
        if (m_options.clipboardManager)
            return; // it owns nothing until it saved a clipboard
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
        if (m_options.clipboardManager) {
            const xcb_timestamp_t now = serverTime();
            xcb_set_selection_owner(m_connection, m_window, m_atoms["CLIPBOARD_MANAGER"], now);
            xcb_flush(m_connection);
            emit("{\"event\":\"manager_ready\"}");
        } else if (m_options.eagerReader) {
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
                change();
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

    // The clipboard taken again with the next generation's text.
    void change()
    {
        ++m_generation;
        const std::string text = currentText();
        for (const char* name : {"UTF8_STRING", "TEXT", "text/plain;charset=utf-8"})
            m_payloads[m_atoms[name]] = text;
        m_payloads[XCB_ATOM_STRING] = text;
        takeClipboard();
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
            auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            if (request->selection == m_atoms["CLIPBOARD_MANAGER"])
                answerAsManager(*request);
            else
                answer(*request);
        } else if (type == XCB_SELECTION_CLEAR) {
            if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == m_atoms["CLIPBOARD"])
                emit("{\"event\":\"lost\"}");
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (m_saving && notify->window == m_window)
                continueSavedRead(*notify);
            else
                continueIncr(*notify);
        } else if (type == XCB_SELECTION_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            if (m_saving && notify->requestor == m_window && notify->selection == m_atoms["CLIPBOARD"])
                savedReadArrived(*notify);
            else
                finishRead(*notify);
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
        // A change between the timed ones can fall after a fast reader's last look; one made
        // before each answer lands inside every read, however the two are scheduled.
        if (m_options.changingMs > 0)
            change();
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

    // --- The clipboard manager ---------------------------------------------------------

    // One target of the clipboard being saved, read into a property of the manager's window.
    struct SavedRead {
        xcb_atom_t target = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        std::string data;
        bool asked = false;
        bool incremental = false;
        bool done = false;
    };

    void answerAsManager(const xcb_selection_request_event_t& request)
    {
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (request.target == m_atoms["TARGETS"]) {
            const xcb_atom_t targets[] = {m_atoms["TARGETS"], m_atoms["SAVE_TARGETS"]};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, targets);
            notifyRequestor(request, property);
            return;
        }
        if (request.target != m_atoms["SAVE_TARGETS"] || m_saving) {
            notifyRequestor(request, XCB_NONE);
            return;
        }
        emit("{\"event\":\"save_requested\"}");
        if (m_options.hung)
            return;
        m_saving = true;
        m_saveRequest = request;
        m_saveRequest.property = property;
        m_saveTime = request.time;
        m_reads.clear();
        // The client may name the targets to save in its property; without them, all of them.
        xcb_get_property_reply_t* named = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, request.requestor, property, XCB_ATOM_ATOM, 0, 1 << 16), nullptr);
        std::vector<xcb_atom_t> targets;
        if (named && named->type == XCB_ATOM_ATOM && named->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(named));
            targets.assign(values, values + xcb_get_property_value_length(named) / 4);
        }
        std::free(named);
        if (targets.empty()) {
            m_askedForTargets = true;
            xcb_convert_selection(m_connection, m_window, m_atoms["CLIPBOARD"], m_atoms["TARGETS"],
                m_atoms["VENKAL_OWNER_READ"], m_saveTime);
            xcb_flush(m_connection);
            return;
        }
        readSavedTargets(targets);
    }

    bool isProtocolTarget(xcb_atom_t target)
    {
        for (const char* name : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY"}) {
            if (target == m_atoms[name])
                return true;
        }
        return false;
    }

    // Each data target into a property of its own.
    void readSavedTargets(const std::vector<xcb_atom_t>& offered)
    {
        for (xcb_atom_t target : offered) {
            if (isProtocolTarget(target))
                continue;
            SavedRead read;
            read.target = target;
            read.property = atom("VENKAL_MANAGER_SAVE_" + std::to_string(m_reads.size()));
            m_reads.push_back(read);
        }
        if (m_reads.empty()) {
            finishSave();
            return;
        }
        if (m_options.multiple) {
            std::vector<xcb_atom_t> pairs;
            for (const SavedRead& read : m_reads) {
                pairs.push_back(read.target);
                pairs.push_back(read.property);
            }
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atoms["MULTIPLE"], m_atoms["ATOM_PAIR"], 32,
                std::uint32_t(pairs.size()), pairs.data());
            xcb_convert_selection(m_connection, m_window, m_atoms["CLIPBOARD"], m_atoms["MULTIPLE"], m_atoms["MULTIPLE"], m_saveTime);
        } else {
            askNextSavedTarget();
        }
        xcb_flush(m_connection);
    }

    void askNextSavedTarget()
    {
        for (SavedRead& read : m_reads) {
            if (!read.asked) {
                read.asked = true;
                xcb_convert_selection(m_connection, m_window, m_atoms["CLIPBOARD"], read.target, read.property, m_saveTime);
                xcb_flush(m_connection);
                return;
            }
        }
    }

    void savedReadArrived(const xcb_selection_notify_event_t& notify)
    {
        if (m_askedForTargets) {
            m_askedForTargets = false;
            std::vector<xcb_atom_t> offered;
            if (notify.property != XCB_NONE) {
                xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
                    xcb_get_property(m_connection, 1, m_window, notify.property, XCB_ATOM_ATOM, 0, 1 << 16), nullptr);
                if (reply && reply->format == 32) {
                    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                    offered.assign(values, values + xcb_get_property_value_length(reply) / 4);
                }
                std::free(reply);
            }
            readSavedTargets(offered);
            return;
        }
        if (notify.target == m_atoms["MULTIPLE"]) {
            // Pairs the owner could not convert came back with None for their property.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 1, m_window, m_atoms["MULTIPLE"], XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
            std::vector<xcb_atom_t> pairs;
            if (notify.property != XCB_NONE && reply && reply->format == 32) {
                const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                pairs.assign(values, values + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
            for (std::size_t index = 0; index + 1 < pairs.size(); index += 2) {
                for (SavedRead& read : m_reads) {
                    if (read.target == pairs[index]) {
                        read.asked = true;
                        if (pairs[index + 1] == XCB_NONE)
                            read.done = true;
                        else
                            takeSavedProperty(read);
                    }
                }
            }
            for (SavedRead& read : m_reads)
                read.done = read.done || !read.asked;
        } else {
            for (SavedRead& read : m_reads) {
                if (read.target == notify.target && read.asked && !read.done) {
                    if (notify.property == XCB_NONE)
                        read.done = true;
                    else
                        takeSavedProperty(read);
                    break;
                }
            }
        }
        advanceSave();
    }

    // Reads a converted property: its bytes, or the start of its INCR transfer.
    void takeSavedProperty(SavedRead& read)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, read.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
        if (!reply) {
            read.done = true;
            return;
        }
        if (reply->type == m_atoms["INCR"]) {
            // Deleting the property (done by the read) asks for the first chunk.
            read.incremental = true;
        } else {
            read.data.assign(static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(xcb_get_property_value_length(reply)));
            read.done = true;
        }
        std::free(reply);
        xcb_flush(m_connection);
    }

    void continueSavedRead(const xcb_property_notify_event_t& notify)
    {
        if (notify.state != XCB_PROPERTY_NEW_VALUE)
            return;
        for (SavedRead& read : m_reads) {
            if (read.property != notify.atom || !read.incremental || read.done)
                continue;
            xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 1, m_window, read.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
            const int length = reply ? xcb_get_property_value_length(reply) : 0;
            if (length > 0)
                read.data.append(static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(length));
            else
                read.done = true;
            std::free(reply);
            xcb_flush(m_connection);
            advanceSave();
            return;
        }
    }

    void advanceSave()
    {
        for (const SavedRead& read : m_reads) {
            if (!read.done) {
                // One request at a time: the next once this one is read.
                if (!m_options.multiple && !read.asked)
                    askNextSavedTarget();
                return;
            }
        }
        finishSave();
    }

    // Owns CLIPBOARD with what it read, then tells the client its clipboard is saved.
    void finishSave()
    {
        std::string names;
        m_payloads.clear();
        for (const SavedRead& read : m_reads) {
            m_payloads[read.target] = read.data;
            // Appended in two steps: GCC 12 at -O3 reads `"," + string` as an overlapping copy.
            if (!names.empty())
                names += ',';
            names += jsonString(atomName(read.target));
        }
        m_saving = false;
        m_options.incrBytes = -1;
        emit("{\"event\":\"saved\",\"targets\":[" + names + "]}");
        takeClipboard();
        notifyRequestor(m_saveRequest, m_saveRequest.property);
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

    bool m_saving = false;
    bool m_askedForTargets = false;
    xcb_selection_request_event_t m_saveRequest {};
    xcb_timestamp_t m_saveTime = XCB_CURRENT_TIME;
    std::vector<SavedRead> m_reads;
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
        else if (argument == "--clipboard-manager")
            options.clipboardManager = true;
        else if (argument == "--multiple")
            options.multiple = true;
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
