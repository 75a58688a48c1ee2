#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace venkal {

struct ClipboardCapture;
struct ClipboardText;

// A reply as one binary property list (a dictionary at the top), laid out without copying the
// data: large values are written straight from where the capture read them, so a 64 MiB
// clipboard is not copied again on its way to the pipe. The encoding borrows the capture's
// bytes: the capture must outlive it.
class ClipboardReplyEncoding {
public:
    // "items" (an array of dictionaries of data), "complete", "start", "end" and, when present,
    // "string".
    static ClipboardReplyEncoding clipboard(const ClipboardCapture& reply);
    // "processID" when known, else an empty dictionary.
    static ClipboardReplyEncoding focusedApplication(std::optional<std::int32_t> processID);

    std::size_t size() const { return m_size; }
    // Writes all `size()` bytes to `out`.
    void copyTo(char* out) const;
    // Writes every byte to `fd`; false on a write error (a closed pipe included).
    bool writeTo(int fd) const;

private:
    struct Pending {
        std::string head;
        std::string_view payload;
        std::vector<std::size_t> references;
    };
    struct Segment {
        // Into m_small when `borrowed` is null.
        const char* borrowed = nullptr;
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    ClipboardReplyEncoding() = default;
    std::size_t addObject(Pending object);
    std::size_t addInteger(std::int64_t value);
    std::size_t addBoolean(bool value);
    std::size_t addData(std::string_view bytes);
    std::size_t addText(const ClipboardText& text);
    std::size_t addKey(std::string_view utf8);
    std::size_t addDictionary(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values);
    std::size_t addArray(std::vector<std::size_t> elements);
    void finish(std::size_t top);
    void appendSmall(std::string_view bytes);
    void appendBorrowed(std::string_view bytes);

    std::vector<Pending> m_objects;
    // Texts converted for the format; a deque keeps their addresses.
    std::deque<std::string> m_converted;
    std::string m_small;
    std::vector<Segment> m_segments;
    std::size_t m_size = 0;
};

// The UTF-16 form of UTF-8 bytes, big-endian, two bytes a unit: what the application's string
// type makes of them (a leading byte-order mark dropped, each byte of a malformed sequence one
// replacement character), so a text reads the same whichever side decoded it.
std::string utf16BigEndianFromUtf8(std::string_view utf8);

} // namespace venkal
