/*
 * Turns note records into compact JSON and reads such text back strictly. Writing goes through one
 * template, putOpenNote, over three sinks, so the counted length, the bytes put into a buffer and
 * the text appended to a string come from the same code and agree. Reading is one forward pass by
 * NotesParser: its methods share the pointer p_, which moves past what they accept, and the first
 * refusal makes the whole result empty. A parser serves one document, since p_ stays where the
 * pass ended.
 */
#include "storage/notescodec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// Counts the top-level array as level 1 and a record's object as level 2; skipValue() adds the
// containers it has open and compares the sum with this.
constexpr std::size_t maxDepth = 512;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at p, or 0 when there is none: no overlong forms,
// no surrogates, nothing above U+10FFFF.
std::size_t utf8SequenceLength(const char *p, const char *end)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const auto left = static_cast<std::size_t>(end - p);
    // Read before left is looked at, so p must lie before end; putJsonString() and parseString()
    // both make sure of that before they call.
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(at(1)) || !isContinuation(at(2)))
            return 0;
        // After 0xE0 a second byte under 0xA0 would spell a value below U+0800; after 0xED one
        // above 0x9F gives a surrogate, as in ED A0 80, which would be U+D800.
        if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(at(1)) || !isContinuation(at(2)) || !isContinuation(at(3)))
            return 0;
        // After 0xF0 a second byte under 0x90 stays below U+10000; after 0xF4 one above 0x8F goes
        // too far, as F4 90 80 80 would be U+110000.
        if ((lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// Picks the shortest form by range and puts six bits into each byte after the first. For U+20AC,
// 0x20AC >> 12 is 2 and gives E2, the middle bits give 82 and the last six give AC. Surrogates are
// not checked here; parseUnicodeEscape() has replaced them.
void appendCodePoint(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes that go into a JSON string as they are; the rest need an escape or a UTF-8 check.
bool isPlain(unsigned char c)
{
    // isPlainWord() tests the same set eight bytes at a time, so a change here needs the same
    // change there. 0x7F counts as plain.
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/';
}

// Whether all eight bytes at p are plain, tested at once.
bool isPlainWord(const char *p)
{
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    std::uint64_t word = 0;
    // memcpy allows any alignment of p. The byte order does not matter, since the tests only ask
    // whether some byte matches, not which one.
    std::memcpy(&word, p, sizeof word);
    // A byte below n sets its high bit in (word - n * ones) & ~word, for bytes below 0x80.
    const auto below = [&](std::uint64_t v, unsigned n) { return (v - n * ones) & ~v & highs; };
    // The XOR turns a byte equal to c into 0, the one value below 1: for a quote, 0x22 ^ 0x22 is
    // 0, and 0 - 1 sets the high bit. A borrow may mark the next byte too, but it starts only from
    // a byte that matched, so comparing with zero stays exact.
    const auto has = [&](unsigned char c) { return below(word ^ (c * ones), 1); };
    return (word & highs) == 0 && below(word, 0x20) == 0 && has('"') == 0 && has('\\') == 0
        && has('/') == 0;
}

// Where encoded bytes go: appended to a string, written at a place of a buffer already long
// enough, or only counted.
class StringSink final {
public:
    explicit StringSink(std::string &out) : out_(out) { }
    void put(char c) { out_ += c; }
    void put(std::string_view bytes) { out_ += bytes; }

private:
    std::string &out_;
};

// Has no end to check against: the buffer must hold the encodedNoteLength() bytes of the same
// record.
class BufferSink final {
public:
    explicit BufferSink(char *at) : at_(at) { }
    void put(char c) { *at_++ = c; }
    void put(std::string_view bytes)
    {
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }

private:
    char *at_;
};

class CountingSink final {
public:
    void put(char /*c*/) { ++count_; }
    void put(std::string_view bytes) { count_ += bytes.size(); }
    [[nodiscard]] std::size_t count() const { return count_; }

private:
    std::size_t count_ = 0;
};

// Alternates between copying the longest run that needs no change and handling the one byte that
// ended it. For a/b it puts the run a, then the escaped slash, then the run b. An empty text gives
// just the two quotes.
template <typename Sink> void putJsonString(Sink &out, std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out.put('"');
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        // A run of what goes in as it is: plain bytes, eight at a time where they can, and
        // well-formed UTF-8, appended at once.
        const char *run = p;
        for (;;) {
            while (end - p >= 8 && isPlainWord(p))
                p += 8;
            while (p < end && isPlain(static_cast<unsigned char>(*p)))
                ++p;
            if (p == end || static_cast<unsigned char>(*p) < 0x80)
                break;
            const std::size_t length = utf8SequenceLength(p, end);
            if (length == 0)
                break;
            p += length;
        }
        out.put(std::string_view(run, std::size_t(p - run)));
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            // Only one byte is replaced before the scan resumes, so a good character after a bad
            // byte is kept. A text cut off after E2 82 ends in two replacement characters, since
            // 82 cannot start a sequence either.
            out.put(replacementCharacter);
            ++p;
            continue;
        }
        ++p;
        switch (c) {
        case '"':
            out.put("\\\"");
            break;
        case '\\':
            out.put("\\\\");
            break;
        case '/':
            out.put("\\/");
            break;
        case '\b':
            out.put("\\b");
            break;
        case '\f':
            out.put("\\f");
            break;
        case '\n':
            out.put("\\n");
            break;
        case '\r':
            out.put("\\r");
            break;
        case '\t':
            out.put("\\t");
            break;
        default:
            out.put("\\u00");
            out.put(hexDigits[c >> 4]);
            out.put(hexDigits[c & 0xF]);
            break;
        }
    }
    out.put('"');
}

void appendJsonString(std::string &out, std::string_view text)
{
    StringSink sink(out);
    putJsonString(sink, text);
}

// A single-pass reader of the notes file's JSON. Values that are not records are checked for
// grammar and skipped without recursion, so neither deep nesting nor size can exhaust the stack.
class NotesParser final {
public:
    // `added` names the integer member every element has beside the record's, if any.
    explicit NotesParser(std::string_view json, std::string_view added = {})
        : p_(json.data()), end_(json.data() + json.size()), added_(added)
    { }

    // The elements: SavedNote, or NumberedNote with the added member.
    template <typename Element> std::optional<std::vector<Element>> parseDocument()
    {
        if (std::string_view(p_, static_cast<std::size_t>(end_ - p_)).starts_with(byteOrderMark))
            p_ += byteOrderMark.size();
        skipWhitespace();
        if (!consume('['))
            return std::nullopt;
        std::vector<Element> notes;
        skipWhitespace();
        if (!consume(']')) {
            for (;;) {
                Element &element = notes.emplace_back();
                bool read = false;
                if constexpr (std::is_same_v<Element, NumberedNote>)
                    read = parseRecord(element.note, &element.number);
                else
                    read = parseRecord(element, nullptr);
                if (!read)
                    return std::nullopt;
                skipWhitespace();
                if (consume(']'))
                    break;
                if (!consume(','))
                    return std::nullopt;
            }
        }
        skipWhitespace();
        // Text after the closing bracket, such as a second array, refuses everything.
        if (p_ != end_)
            return std::nullopt;
        return notes;
    }

private:
    // How a record's member was last seen. The last duplicate decides: an id given as "a" and then
    // as 1 refuses the record, while the other order accepts it.
    enum class Member { Missing, String, Wrong };

    bool atEnd() const { return p_ == end_; }

    bool consume(char c)
    {
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    void skipWhitespace()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // One element of the top-level array, at depth 2; `number` takes the added member's value.
    bool parseRecord(SavedNote &note, std::int64_t *number)
    {
        skipWhitespace();
        if (!consume('{'))
            return false;
        Member id = Member::Missing;
        Member text = Member::Missing;
        Member frame = Member::Missing;
        Member color = Member::Missing; // may stay missing, or be of another type
        bool numbered = false;
        skipWhitespace();
        if (!consume('}')) {
            for (;;) {
                if (!parseMemberName(&name_))
                    return false;
                skipWhitespace();
                if (number && name_ == added_) {
                    // A value that is not a number refuses the document at once, whereas a wrong
                    // type for id can still be mended by a later duplicate.
                    numbered = parseInteger(*number);
                    if (!numbered)
                        return false;
                } else {
                    std::string *target = nullptr;
                    Member *state = nullptr;
                    if (name_ == "id") {
                        target = &note.id;
                        state = &id;
                    } else if (name_ == "text") {
                        target = &note.text;
                        state = &text;
                    } else if (name_ == "frame") {
                        target = &note.frame;
                        state = &frame;
                    } else if (name_ == "color") {
                        // Not one of the members every record has: anything but a string is
                        // skipped.
                        target = &note.color;
                        state = &color;
                    }
                    if (target && !atEnd() && *p_ == '"') {
                        // parseString() appends, so the target is emptied first; otherwise a
                        // member named twice would hold both values joined.
                        target->clear();
                        if (!parseString(target))
                            return false;
                        *state = Member::String;
                    } else {
                        // A colour read earlier must not survive a later one of another type,
                        // because the last of two duplicates counts.
                        if (target == &note.color)
                            note.color.clear();
                        if (state)
                            *state = Member::Wrong;
                        // The record's object is at level 2, and the skipped value stands inside
                        // it.
                        if (!skipValue(2))
                            return false;
                    }
                }
                skipWhitespace();
                if (consume('}'))
                    break;
                if (!consume(','))
                    return false;
            }
        }
        return id == Member::String && text == Member::String && frame == Member::String
            && (numbered || !number);
    }

    // A JSON number as an integer, its fraction cut off; false for anything else, or a number
    // beyond a 64-bit integer.
    bool parseInteger(std::int64_t &value)
    {
        const char *start = p_;
        // skipNumber() runs first since from_chars() is laxer than JSON. Of 007 it passes only the
        // first zero, so the value read is 0, and the next 0 is refused where parseRecord()
        // expects a comma or brace.
        if (atEnd() || !skipNumber())
            return false;
        if (std::from_chars(start, p_, value).ptr == p_)
            return true;
        double number = 0;
        if (std::from_chars(start, p_, number).ptr != p_)
            return false;
        // Cuts toward zero: -2.7 becomes -2. A number with an exponent can come this way too, so
        // 1.5e3 gives 1500.
        number = std::trunc(number);
        // 2^63 is the first double beyond the range.
        constexpr double limit = 9223372036854775808.0;
        if (!(number >= -limit && number < limit))
            return false;
        value = static_cast<std::int64_t>(number);
        return true;
    }

    // A member name and its colon; the name goes to out unless out is null.
    bool parseMemberName(std::string *out)
    {
        skipWhitespace();
        if (atEnd() || *p_ != '"')
            return false;
        if (out)
            out->clear();
        if (!parseString(out))
            return false;
        skipWhitespace();
        return consume(':');
    }

    // Shifts in four bits per digit: 00e9 goes through 0, 0 and 0xE to 0xE9. On a bad digit p_ has
    // already moved, so a caller that wants to go on must put it back.
    bool parseHex4(std::uint32_t &value)
    {
        if (end_ - p_ < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // The \u escape after its backslash and 'u'. A surrogate that is not half of a pair becomes
    // U+FFFD; a following escape that does not complete the pair is left to be read on its own.
    bool parseUnicodeEscape(std::string *out)
    {
        std::uint32_t cp = 0;
        if (!parseHex4(cp))
            return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            const char *const afterHigh = p_;
            if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                p_ += 2;
                if (parseHex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                else
                    p_ = afterHigh;
            }
            if (p_ == afterHigh)
                cp = 0xFFFD;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (out)
            appendCodePoint(*out, cp);
        return true;
    }

    // A JSON string starting at its opening quote; its value is appended to out unless out is
    // null.
    bool parseString(std::string *out)
    {
        // Passes the opening quote without a look, so the caller must have seen it at p_.
        ++p_;
        for (;;) {
            const char *run = p_;
            while (p_ < end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                    break;
                ++p_;
            }
            if (out)
                out->append(run, p_);
            if (atEnd())
                return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                const std::size_t length = utf8SequenceLength(p_, end_);
                // Reading refuses malformed UTF-8, while putJsonString() replaces it, so text
                // written by this code does not fail here.
                if (length == 0)
                    return false;
                if (out)
                    out->append(p_, length);
                p_ += length;
                continue;
            }
            ++p_;
            if (atEnd())
                return false;
            const char escaped = *p_++;
            char plain = 0;
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                plain = escaped;
                break;
            case 'b':
                plain = '\b';
                break;
            case 'f':
                plain = '\f';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 't':
                plain = '\t';
                break;
            case 'u':
                if (!parseUnicodeEscape(out))
                    return false;
                // parseUnicodeEscape() has appended its character itself, so the append of plain
                // below must be passed over.
                continue;
            default:
                return false;
            }
            if (out)
                *out += plain;
        }
    }

    bool skipDigits()
    {
        const char *start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ != start;
    }

    bool skipNumber()
    {
        consume('-');
        if (consume('0')) {
            // No further digits may follow a leading zero.
        } else if (!skipDigits()) {
            return false;
        }
        // A point needs at least one digit after it, as does an exponent below, so 1. and 1e are
        // refused.
        if (consume('.') && !skipDigits())
            return false;
        if (consume('e') || consume('E')) {
            if (!consume('+'))
                consume('-');
            if (!skipDigits())
                return false;
        }
        return true;
    }

    bool skipLiteral(std::string_view word)
    {
        if (!std::string_view(p_, static_cast<std::size_t>(end_ - p_)).starts_with(word))
            return false;
        p_ += word.size();
        return true;
    }

    bool skipScalar()
    {
        switch (*p_) {
        case '"':
            return parseString(nullptr);
        case 't':
            return skipLiteral("true");
        case 'f':
            return skipLiteral("false");
        case 'n':
            return skipLiteral("null");
        default:
            return (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) && skipNumber();
        }
    }

    // Any JSON value inside a container at the given depth, checked and thrown away.
    bool skipValue(std::size_t depth)
    {
        open_.clear();
        for (;;) {
            skipWhitespace();
            if (atEnd())
                return false;
            const char c = *p_;
            if (c == '{' || c == '[') {
                // For a record's member depth is 2, so with 509 containers open 2 + 509 + 1 = 512
                // still passes, and one more is refused. The test stands before the push, which
                // keeps open_ from growing past 510.
                if (depth + open_.size() + 1 > maxDepth)
                    return false;
                ++p_;
                open_ += c;
                skipWhitespace();
                // An empty container is a finished value and is popped at once. Otherwise its
                // first value comes next, after a name and colon in an object, and the outer loop
                // reads it.
                if (!consume(c == '{' ? '}' : ']')) {
                    if (c == '{' && !parseMemberName(nullptr))
                        return false;
                    continue;
                }
                open_.pop_back();
            } else if (!skipScalar()) {
                return false;
            }
            // A value has ended: close the containers it ends, or go on to the next value.
            for (;;) {
                if (open_.empty())
                    return true;
                skipWhitespace();
                // The innermost container decides which bracket may close it: in [1} the brace is
                // neither the closing bracket nor a comma and is refused.
                const bool inObject = open_.back() == '{';
                if (consume(inObject ? '}' : ']')) {
                    open_.pop_back();
                    continue;
                }
                if (!consume(','))
                    return false;
                if (inObject && !parseMemberName(nullptr))
                    return false;
                break;
            }
        }
    }

    // Points into the caller's text, which must outlive the parser; so must the text behind
    // added_.
    const char *p_;
    const char *const end_;
    std::string_view added_;
    std::string name_;
    // The stack of skipValue(): one opening bracket for each container still open, the innermost
    // last.
    std::string open_;
};

// The record's members, without the closing brace.
template <typename Sink> void putOpenNote(Sink &out, const SavedNote &note)
{
    out.put("{\"id\":");
    putJsonString(out, note.id);
    out.put(",\"text\":");
    putJsonString(out, note.text);
    out.put(",\"frame\":");
    putJsonString(out, note.frame);
    // An empty colour stands for the default and is left out. The object stays open so that a
    // caller can add a member before the brace.
    if (!note.color.empty()) {
        out.put(",\"color\":");
        putJsonString(out, note.color);
    }
}

void appendOpenNote(std::string &out, const SavedNote &note)
{
    StringSink sink(out);
    putOpenNote(sink, note);
}

} // namespace

void appendNote(std::string &out, const SavedNote &note)
{
    appendOpenNote(out, note);
    out += '}';
}

void appendNote(std::string &out, const SavedNote &note, AddedNumber added)
{
    appendOpenNote(out, note);
    out += ',';
    appendJsonString(out, added.name);
    out += ':';
    out += std::to_string(added.value);
    out += '}';
}

std::size_t encodedNoteLength(const SavedNote &note)
{
    CountingSink sink;
    putOpenNote(sink, note);
    return sink.count() + 1;
}

// The caller provides encodedNoteLength() bytes at this place; no terminating null is written.
void writeNote(char *at, const SavedNote &note)
{
    BufferSink sink(at);
    putOpenNote(sink, note);
    sink.put('}');
}

std::string encodeNote(const SavedNote &note)
{
    std::string out;
    // Only saves regrowth, so a low figure does no harm. Three members take 30 bytes of fixed
    // syntax; a colour adds 11, and escapes or replaced bytes add more, for which the string grows
    // by itself.
    out.reserve(note.id.size() + note.text.size() + note.frame.size() + note.color.size() + 32);
    appendNote(out, note);
    return out;
}

std::string encodeNotes(const std::vector<SavedNote> &notes)
{
    std::size_t size = 2;
    for (const SavedNote &note : notes)
        size += note.id.size() + note.text.size() + note.frame.size() + note.color.size() + 32;
    std::string out;
    out.reserve(size + size / 16);
    out += '[';
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i > 0)
            out += ',';
        appendNote(out, notes[i]);
    }
    out += ']';
    return out;
}

std::optional<std::vector<SavedNote>> decodeNotes(std::string_view json)
{
    // The records own their strings, so the result does not need json after the parse.
    return NotesParser(json).parseDocument<SavedNote>();
}

std::optional<std::vector<NumberedNote>> decodeNumberedNotes(
    std::string_view json, std::string_view name)
{
    return NotesParser(json, name).parseDocument<NumberedNote>();
}
