// libFuzzer target for the notes codec: any bytes as a notes file or as records that carry an
// added number (the closed notes' file), and any bytes as records.
#include "storage/notescodec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_notescodec: %s\n", what);
    std::abort();
}

// Well-formed UTF-8 by the table of the Unicode standard, written apart from the codec so that
// the two cannot share a mistake.
bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
        const std::uint8_t b0 = byte(0);
        std::size_t length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (b0 <= 0x7F) {
            length = 1;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0)
                low = 0xA0;
            if (b0 == 0xED)
                high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0)
                low = 0x90;
            if (b0 == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const std::uint8_t b = byte(k);
            const std::uint8_t min = k == 1 ? low : 0x80;
            const std::uint8_t max = k == 1 ? high : 0xBF;
            if (b < min || b > max)
                return false;
        }
        i += length;
    }
    return true;
}

// What decodes encodes into a file that decodes to the same records, and encoding those again
// writes the same bytes.
void checkDecoded(std::string_view json)
{
    const std::optional<std::vector<SavedNote>> decoded = decodeNotes(json);
    if (!decoded)
        return;
    for (const SavedNote &note : *decoded) {
        if (!isUtf8(note.id) || !isUtf8(note.text) || !isUtf8(note.frame))
            fail("a decoded record is not UTF-8");
    }
    const std::string encoded = encodeNotes(*decoded);
    const std::optional<std::vector<SavedNote>> again = decodeNotes(encoded);
    if (!again)
        fail("the encoding of decoded records does not decode");
    if (*again != *decoded)
        fail("decoded records change through an encode and a decode");
    if (encodeNotes(*again) != encoded)
        fail("encoding the same records twice gives different bytes");
}

// The same for records that each carry an added number, as the closed notes' file's do.
void checkDecodedNumbered(std::string_view json)
{
    const std::optional<std::vector<NumberedNote>> decoded = decodeNumberedNotes(json, "closed");
    if (!decoded)
        return;
    std::string encoded = "[";
    for (const NumberedNote &record : *decoded) {
        if (encoded.size() > 1)
            encoded += ',';
        appendNote(encoded, record.note, {"closed", record.number});
    }
    encoded += ']';
    const std::optional<std::vector<NumberedNote>> again = decodeNumberedNotes(encoded, "closed");
    if (!again)
        fail("the encoding of decoded numbered records does not decode");
    if (again->size() != decoded->size())
        fail("decoded numbered records decode to another number of records");
    for (std::size_t i = 0; i < again->size(); ++i) {
        if ((*again)[i].note != (*decoded)[i].note || (*again)[i].number != (*decoded)[i].number)
            fail("decoded numbered records change through an encode and a decode");
    }
}

// Any records encode into a file that decodes; records in UTF-8 come back as they were.
void checkEncoded(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    std::vector<SavedNote> notes;
    while (provider.remaining_bytes() > 0 && notes.size() < 64) {
        SavedNote &note = notes.emplace_back();
        note.id = provider.ConsumeRandomLengthString();
        note.text = provider.ConsumeRandomLengthString();
        note.frame = provider.ConsumeRandomLengthString();
    }
    const std::string encoded = encodeNotes(notes);
    const std::optional<std::vector<SavedNote>> decoded = decodeNotes(encoded);
    if (!decoded)
        fail("encoded records do not decode");
    if (decoded->size() != notes.size())
        fail("encoded records decode to another number of records");
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const SavedNote &note = notes[i];
        if (isUtf8(note.id) && isUtf8(note.text) && isUtf8(note.frame) && (*decoded)[i] != note)
            fail("a record in UTF-8 does not come back as it was");
    }
    if (encodeNotes(*decoded) != encoded)
        fail("encoding decoded records gives other bytes than the first encoding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkDecoded(std::string_view(reinterpret_cast<const char *>(data), size));
    checkDecodedNumbered(std::string_view(reinterpret_cast<const char *>(data), size));
    checkEncoded(data, size);
    return 0;
}
