/*
 * Pins down the JSON that a list of notes is written as, and what is read or refused on the way
 * back. The data functions build rows of notes and bytes; the tests put them through encodeNotes()
 * and decodeNotes() and compare the result with fixed bytes or with the notes they began with.
 * Single notes written in place and snapshots put through SnapshotEncoder are held to the output
 * of the plain encoders. Decoding gives an optional, so a test checks that it holds a value before
 * looking inside. The describe() and toString() helpers serve failure messages alone.
 */
#include "storage/notescodec.h"
#include "storage/snapshotencoder.h"

#include <QFile>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

using Notes = std::vector<SavedNote>;
// Rows carry their values as QVariant, so Notes needs a metatype before addColumn<Notes>() and
// QFETCH can use it.
Q_DECLARE_METATYPE(Notes)

QString describe(const SavedNote &note)
{
    // One arg() call with four values fills the markers in a single pass. Chained calls would
    // search text already put in, so a note holding "%2" would garble the message.
    return QStringLiteral("{id \"%1\", text \"%2\", frame \"%3\", color \"%4\"}")
        .arg(QString::fromStdString(note.id), QString::fromStdString(note.text),
            QString::fromStdString(note.frame), QString::fromStdString(note.color));
}

// QCOMPARE finds this overload by argument-dependent lookup, SavedNote being in the global
// namespace. The caller frees the returned array with delete[], which is how QTest::toString()
// allocates it.
char *toString(const SavedNote &note)
{
    return QTest::toString(describe(note));
}

// Found by the same lookup: the vector belongs to std, but its element type brings the global
// namespace in.
char *toString(const Notes &notes)
{
    QStringList records;
    for (const SavedNote &note : notes)
        records << describe(note);
    return QTest::toString(
        QLatin1Char('[') + records.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

namespace {

// With three values given, the colour keeps its default, so this note encodes to three members and
// no "color".
const SavedNote milk{"A1", "Milk", "{{200, 200}, {240, 220}}"};

// Borrows the bytes without copying, so the QByteArray must outlive the view. The size is passed
// on, which keeps null bytes inside the input.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(PEMBLET_FIXTURES "/notescodec/") + QLatin1String(name));
    // A missing fixture ends the run. Were empty bytes returned instead, the rows of refuses()
    // would pass without their file, as empty input is refused too.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Builds one valid note with an ignored member of depth arrays inside each other. The list and the
// note's object add two levels: nested(510) is 512 deep and is read, nested(511) is 513 deep and
// is refused.
QByteArray nested(int depth)
{
    return QByteArray(R"([{"id":"A1","text":"Milk","frame":"","deep":)") + QByteArray(depth, '[')
        + QByteArray(depth, ']') + "}]";
}

} // namespace

// QTest runs the private slots in the order declared. A slot named X_data is called first to fill
// the rows, then X once for each row, which it reads with QFETCH.
class TestNotesCodec final : public QObject {
    Q_OBJECT

private slots:
    void encodesExactBytes_data();
    void encodesExactBytes();
    void roundTrips_data();
    void roundTrips();
    void accepts_data();
    void accepts();
    void refuses_data();
    void refuses();
    void roundTripsLargeList();
    void escapesWithinLongRuns_data();
    void escapesWithinLongRuns();
    void snapshotsEncodeAsTheirRecords_data();
    void snapshotsEncodeAsTheirRecords();
    void aNewRecordIsNeverTakenForAnOldOne();
};

// The expected bytes fix the member order id, text, frame and the absence of white space, so a
// change of layout fails here even where the result would still decode.
void TestNotesCodec::encodesExactBytes_data()
{
    QTest::addColumn<Notes>("notes");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("one note") << Notes{
        milk} << QByteArray(R"([{"id":"A1","text":"Milk","frame":"{{200, 200}, {240, 220}}"}])");
    QTest::newRow("empty list") << Notes{} << QByteArray("[]");
    QTest::newRow("empty strings kept")
        << Notes{{"", "", ""}} << QByteArray(R"([{"id":"","text":"","frame":""}])");
    // Two notes share the identifier B: neither is dropped, merged or sorted.
    QTest::newRow("list order kept")
        << Notes{{"B", "2", "f"}, {"A", "1", "g"}, {"B", "3", "h"}}
        << QByteArray(R"([{"id":"B","text":"2","frame":"f"},{"id":"A","text":"1","frame":"g"},)"
                      R"({"id":"B","text":"3","frame":"h"}])");
    QTest::newRow("slashes escaped")
        << Notes{{"a/b", "1/2 // 3", "/"}}
        << QByteArray(R"([{"id":"a\/b","text":"1\/2 \/\/ 3","frame":"\/"}])");
    QTest::newRow("quotes and backslashes")
        << Notes{{"\"", R"(say "hi" \ C:\dir)", "\\"}}
        << QByteArray(R"([{"id":"\"","text":"say \"hi\" \\ C:\\dir","frame":"\\"}])");
    // The input literal holds the control characters themselves, the raw literal a backslash and a
    // letter for each: 11 characters with 5 escapes become 16 bytes.
    QTest::newRow("short escapes")
        << Notes{{"", "a\nb\tc\rd\be\ff", ""}}
        << QByteArray(R"([{"id":"","text":"a\nb\tc\rd\be\ff","frame":""}])");
    // The length 5 is given because a string made from the literal alone would end at its leading
    // null. Delete, 0x7f, is written as it is; those below 0x20 are escaped.
    QTest::newRow("other control characters")
        << Notes{{"", std::string("\0\x01\x1b\x1f\x7f", 5), ""}}
        << QByteArray(
               "[{\"id\":\"\",\"text\":\"\\u0000\\u0001\\u001b\\u001f\x7f\",\"frame\":\"\"}]");
    // The last character is U+2028, a line separator: it too stays as its three UTF-8 bytes and is
    // not escaped.
    QTest::newRow("non-ASCII as UTF-8")
        << Notes{{"\xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8", ""}}
        << QByteArray(
               "[{\"id\":\"\xC3\xA9\",\"text\":\"\xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8\","
               "\"frame\":\"\"}]");
    // A colour is one more member, only where it is not the default.
    QTest::newRow("colour after the three")
        << Notes{{"A1", "Milk", "f", "yellow"}, {"B2", "Eggs", "g"}}
        << QByteArray(R"([{"id":"A1","text":"Milk","frame":"f","color":"yellow"},)"
                      R"({"id":"B2","text":"Eggs","frame":"g"}])");
    // Each byte that is not part of valid UTF-8 gives one U+FFFD: 1 for FF, 2 for the cut E2 82, 3
    // for the surrogate ED A0 80, 2 for the overlong C0 AF and 4 for F4 90 80 80, 12 in all. The
    // literals are split before "b" because a hex escape would take that letter as one more digit.
    QTest::newRow("invalid UTF-8 replaced")
        << Notes{{"",
               "a\xFF"
               "b \xE2\x82 \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80",
               ""}}
        << QByteArray("[{\"id\":\"\",\"text\":\"a\xEF\xBF\xBD"
                      "b \xEF\xBF\xBD\xEF\xBF\xBD "
                      "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
                      "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\",\"frame\":\"\"}]");
}

void TestNotesCodec::encodesExactBytes()
{
    QFETCH(Notes, notes);
    QFETCH(QByteArray, json);

    const std::string encoded = encodeNotes(notes);
    QCOMPARE(QByteArray::fromStdString(encoded), json);
    // What is written must always read back.
    QVERIFY(decodeNotes(encoded).has_value());
    // An element counted, then written in place, is the element appended.
    for (const SavedNote &note : notes) {
        // writeNote() gets a pointer and no length, so the count has to cover whatever it writes.
        // The buffer is filled with '#': had too many bytes been counted, some would be left at
        // the end and the comparison would fail.
        std::string written(encodedNoteLength(note), '#');
        writeNote(written.data(), note);
        QCOMPARE(QByteArray::fromStdString(written), QByteArray::fromStdString(encodeNote(note)));
    }
}

// The strings here are valid UTF-8. Invalid bytes come back as U+FFFD, so they could not equal
// what was put in; encodesExactBytes() covers them.
void TestNotesCodec::roundTrips_data()
{
    QTest::addColumn<Notes>("notes");

    // The 32 characters from 0 to 0x1f, appended one by one so that the null is kept.
    std::string allControls;
    for (int c = 0; c < 0x20; ++c)
        allControls += static_cast<char>(c);
    // The 96 characters from the space to 0x7f, delete included.
    std::string allAscii;
    for (int c = 0x20; c < 0x80; ++c)
        allAscii += static_cast<char>(c);

    QTest::newRow("empty list") << Notes{};
    QTest::newRow("one note") << Notes{milk};
    QTest::newRow("uuid and empty identifier")
        << Notes{{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "x", "{{0, 0}, {1, 1}}"}, {"", "", ""}};
    QTest::newRow("duplicate identifiers") << Notes{milk, milk};
    QTest::newRow("quotes, backslashes, slashes")
        << Notes{{"\\\"/", R"(a "quoted" \path\ with / and \/ and \u0041)", "//\\\\"}};
    QTest::newRow("line breaks and tabs") << Notes{{"1", "first\nsecond\r\nthird\ttab\n\n", ""}};
    QTest::newRow("every control character") << Notes{{allControls, allControls, allControls}};
    QTest::newRow("every printable ASCII character") << Notes{{allAscii, allAscii, allAscii}};
    // The text also holds U+FEFF, U+FFFF and U+10FFFF: a byte order mark inside a string is text
    // and is kept, unlike one before the list.
    QTest::newRow("outside ASCII") << Notes{{"\xC3\xA9t\xC3\xA9",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC "
        "\xF0\x9F\x93\x9D \xEF\xBB\xBF \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
        "{{-1440, 0}, {240, 220}}"}};
    QTest::newRow("long text") << Notes{{"L", std::string(100000, 'x') + "\"/\n", "f"}};
    // The third colour is an unknown name with a slash and a quote in it: the codec keeps whatever
    // string it finds and escapes it like the others.
    QTest::newRow("colours") << Notes{{"A", "1", "f", "green"}, {"B", "2", "g"},
        {"C", "3", "h", "a word this program does not know/\""}};
}

void TestNotesCodec::roundTrips()
{
    QFETCH(Notes, notes);

    // A failed QVERIFY returns from the function, so the optional is read below only when it holds
    // a list.
    const std::optional<Notes> decoded = decodeNotes(encodeNotes(notes));
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, notes);
}

void TestNotesCodec::accepts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Notes>("notes");

    QTest::newRow("empty array") << QByteArray("[]") << Notes{};
    QTest::newRow("empty array with white space") << QByteArray(" \t\r\n[ \n ] \n") << Notes{};
    QTest::newRow("members reordered, white space")
        << fixture("pretty-reordered.json")
        << Notes{{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "Line 1\nLine 2",
               "{{-1440, 12.5}, {240, 220}}"}};
    QTest::newRow("order frame, text, id")
        << QByteArray(R"([{"frame":"{{200, 200}, {240, 220}}","text":"Milk","id":"A1"}])")
        << Notes{milk};
    QTest::newRow("extra members ignored") << fixture("extra-members.json") << Notes{milk};
    // Values of every JSON kind stand in members the notes do not use, before, between and after
    // the three that count, and at several depths.
    QTest::newRow("extra members of every kind")
        << QByteArray(R"([{"a":[],"b":{},"c":[1,-2.5e+3,0.0,1E-2,true,false,null,"s",[{}]],)"
                      R"("d":{"e":{"f":["\u00e9\/"]}},"id":"A1","":"","text":"Milk",)"
                      R"("frame":"{{200, 200}, {240, 220}}","z":-0}])")
        << Notes{milk};
    // "ID" is a number and "Text" is null: matched without regard to case, either could spoil the
    // note.
    QTest::newRow("names matched with case")
        << QByteArray(R"([{"ID":7,"Text":null,"id":"A1","text":"Milk","frame":"f","FRAME":{}}])")
        << Notes{{"A1", "Milk", "f"}};
    QTest::newRow("duplicate member, last wins")
        << QByteArray(R"([{"id":"old","text":"Milk","frame":"f","id":"A1"}])")
        << Notes{{"A1", "Milk", "f"}};
    // The kind is judged on the last value of a repeated member, so the number before it does no
    // harm. The opposite order is a row of refuses_data().
    QTest::newRow("duplicate member, last string wins over a number") << QByteArray(
        R"([{"id":1,"text":"Milk","frame":"f","id":"A1"}])") << Notes{{"A1", "Milk", "f"}};
    QTest::newRow("escaped member name")
        << QByteArray(R"([{"\u0069d":"A1","te\u0078t":"Milk","fr\u0061me":"f"}])")
        << Notes{{"A1", "Milk", "f"}};
    QTest::newRow("short escapes")
        << QByteArray(R"([{"id":"\"\\\/","text":"\b\f\n\r\t","frame":"a\/b"}])")
        << Notes{{"\"\\/", "\b\f\n\r\t", "a/b"}};
    // Hex digits count in either case. The length 8 is one byte each for U+0000 and U+001F and
    // three each for U+20AC and U+FFFF.
    QTest::newRow("unicode escapes")
        << QByteArray(
               R"([{"id":"\u00e9\u00C9","text":"\u0000\u001f\u20AC\uffff","frame":"\u0041"}])")
        << Notes{{"\xC3\xA9\xC3\x89", std::string("\0\x1f\xE2\x82\xAC\xEF\xBF\xBF", 8), "A"}};
    QTest::newRow("surrogate pair")
        << QByteArray(R"([{"id":"\ud83d\ude00","text":"\uD834\uDD1E","frame":"\udbff\udfff"}])")
        << Notes{{"\xF0\x9F\x98\x80", "\xF0\x9D\x84\x9E", "\xF4\x8F\xBF\xBF"}};
    // Each half without its partner becomes one U+FFFD and the rest of the text is kept; a low
    // half followed by a high one is two lone halves. Only escaped halves are let through like
    // this: surrogates as raw UTF-8 bytes are refused.
    QTest::newRow("lone surrogates replaced") << QByteArray(
        R"([{"id":"\ud83dx","text":"\ude00\ud83d","frame":"\ud83d\u0041\udc00\ud800"}])")
                                              << Notes{{"\xEF\xBF\xBDx", "\xEF\xBF\xBD\xEF\xBF\xBD",
                                                     "\xEF\xBF\xBD"
                                                     "A\xEF\xBF\xBD\xEF\xBF\xBD"}};
    // The characters at the edges of each length: U+007F; U+0080 and U+07FF; U+0800, then U+D7FF
    // and U+E000 on either side of the surrogates; U+10000 and U+10FFFF.
    QTest::newRow("raw UTF-8 of every length") << QByteArray(
        "[{\"id\":\"\x7F\xC2\x80\xDF\xBF\",\"text\":\"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\","
        "\"frame\":\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"}]")
                                               << Notes{{"\x7F\xC2\x80\xDF\xBF",
                                                      "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80",
                                                      "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"}};
    // One mark before the list is skipped; refuses_data() has the row with two.
    QTest::newRow("byte order mark") << (QByteArray("\xEF\xBB\xBF")
        + R"([{"id":"A1","text":"Milk","frame":"{{200, 200}, {240, 220}}"}])")
                                     << Notes{milk};
    QTest::newRow("nesting at the limit") << nested(510) << Notes{{"A1", "Milk", ""}};
    QTest::newRow("colour anywhere")
        << QByteArray(R"([{"color":"blue","id":"A1","text":"Milk","frame":"f"}])")
        << Notes{{"A1", "Milk", "f", "blue"}};
    // A colour of another kind is no colour; the note is read all the same.
    QTest::newRow("colour not a string")
        << QByteArray(R"([{"id":"A1","text":"Milk","frame":"f","color":{"r":1}},)"
                      R"({"id":"B2","text":"Eggs","frame":"g","color":"pink","color":null}])")
        << Notes{{"A1", "Milk", "f"}, {"B2", "Eggs", "g"}};
}

void TestNotesCodec::accepts()
{
    QFETCH(QByteArray, json);
    QFETCH(Notes, notes);

    const std::optional<Notes> decoded = decodeNotes(view(json));
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, notes);
}

// Most rows spoil one thing in a note that is otherwise complete, so that a refusal can be laid to
// that one thing.
void TestNotesCodec::refuses_data()
{
    QTest::addColumn<QByteArray>("json");

    // A refusal anywhere refuses the whole file, records before it included.
    QTest::newRow("second element lacks frame") << fixture("second-lacks-frame.json");
    QTest::newRow("id a number") << fixture("id-number.json");
    QTest::newRow("text null") << fixture("text-null.json");
    QTest::newRow("frame an object") << fixture("frame-object.json");
    QTest::newRow("top-level object") << fixture("top-level-object.json");
    QTest::newRow("element not an object") << fixture("element-string.json");
    QTest::newRow("invalid UTF-8") << fixture("invalid-utf8.json");
    QTest::newRow("overlong UTF-8") << fixture("overlong-utf8.json");
    QTest::newRow("truncated mid-string") << fixture("truncated-mid-string.json");
    QTest::newRow("trailing garbage") << fixture("trailing-garbage.json");
    QTest::newRow("empty input") << fixture("empty.json");

    // Takes a C string, which ends at its first null. Input holding a null byte, or built at run
    // time, goes through newRow() directly.
    const auto row
        = [](const char *name, const char *json) { QTest::newRow(name) << QByteArray(json); };
    row("white space only", " \n\t ");
    row("byte order mark only", "\xEF\xBB\xBF");
    row("two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[]");
    row("top-level string", R"("[]")");
    row("top-level null", "null");
    row("two arrays", "[][]");
    row("unclosed array", R"([{"id":"A1","text":"Milk","frame":"f"})");
    row("unclosed object", R"([{"id":"A1","text":"Milk","frame":"f"])");
    row("element an array", R"([["A1","Milk","f"]])");
    row("element null", R"([{"id":"A1","text":"Milk","frame":"f"},null])");
    row("empty object", "[{}]");
    row("id missing", R"([{"text":"Milk","frame":"f"}])");
    row("text missing", R"([{"id":"A1","frame":"f"}])");
    row("id a Boolean", R"([{"id":true,"text":"Milk","frame":"f"}])");
    row("text an array", R"([{"id":"A1","text":["Milk"],"frame":"f"}])");
    row("frame a number", R"([{"id":"A1","text":"Milk","frame":200}])");
    // The counterpart of the accepted duplicate: a good string does not help when a number follows
    // it.
    row("duplicate member, last a number", R"([{"id":"A1","text":"Milk","frame":"f","id":1}])");
    row("trailing comma in array", R"([{"id":"A1","text":"Milk","frame":"f"},])");
    row("trailing comma in object", R"([{"id":"A1","text":"Milk","frame":"f",}])");
    row("leading comma", R"([,{"id":"A1","text":"Milk","frame":"f"}])");
    row("missing comma", R"([{"id":"A1" "text":"Milk","frame":"f"}])");
    row("missing colon", R"([{"id" "A1","text":"Milk","frame":"f"}])");
    row("unquoted name", R"([{id:"A1","text":"Milk","frame":"f"}])");
    row("single quotes", R"([{'id':'A1','text':'Milk','frame':'f'}])");
    row("raw tab in string", "[{\"id\":\"A1\",\"text\":\"Mi\tlk\",\"frame\":\"f\"}]");
    row("raw line break in string", "[{\"id\":\"A1\",\"text\":\"Mi\nlk\",\"frame\":\"f\"}]");
    // The null is appended as a char; inside a literal it would end the input there, and the row
    // would test a cut string instead.
    QTest::newRow("raw null byte in string")
        << (QByteArray(R"([{"id":"A1","text":"Mi)") + '\0' + R"(","frame":"f"}])");
    row("unknown escape", R"([{"id":"A1","text":"Mi\xlk","frame":"f"}])");
    row("short unicode escape", R"([{"id":"A1","text":"\u12","frame":"f"}])");
    row("bad hex digit", R"([{"id":"A1","text":"\u12G4","frame":"f"}])");
    // A high half may stand alone, but a malformed escape after it is still an error and is not
    // covered by the U+FFFD rule.
    row("bad escape after high surrogate", R"([{"id":"A1","text":"\ud83d\uZZZZ","frame":"f"}])");
    // The input ends right after the backslash, so the reader must look for the end before it
    // takes the escape's letter.
    row("backslash at end", R"([{"id":"A1","text":"Milk\)");
    row("UTF-8 surrogate", "[{\"id\":\"A1\",\"text\":\"\xED\xA0\x80\",\"frame\":\"f\"}]");
    // F4 90 80 80 would be U+110000, the first value past the last character of Unicode.
    row("UTF-8 above U+10FFFF", "[{\"id\":\"A1\",\"text\":\"\xF4\x90\x80\x80\",\"frame\":\"f\"}]");
    row("UTF-8 truncated at end", "[{\"id\":\"A1\",\"text\":\"\xE2\x82");
    row("stray continuation byte", "[{\"id\":\"A1\",\"text\":\"\x80\",\"frame\":\"f\"}]");
    // C2 A0 is a no-break space, which JSON does not count as white space.
    row("non-ASCII outside strings", "[\xC2\xA0{\"id\":\"A1\",\"text\":\"M\",\"frame\":\"f\"}]");
    row("invalid UTF-8 in ignored member",
        "[{\"x\":\"\xFF\",\"id\":\"A1\",\"text\":\"M\",\"frame\":\"f\"}]");
    row("invalid UTF-8 in member name",
        "[{\"\xFF\":1,\"id\":\"A1\",\"text\":\"M\",\"frame\":\"f\"}]");
    // In the rows with a member "n" the note itself is complete. Its value is thrown away, yet it
    // must still follow the grammar of JSON.
    row("leading zero", R"([{"n":01,"id":"A1","text":"M","frame":"f"}])");
    row("point without digits", R"([{"n":1.,"id":"A1","text":"M","frame":"f"}])");
    row("leading point", R"([{"n":.5,"id":"A1","text":"M","frame":"f"}])");
    row("plus sign", R"([{"n":+1,"id":"A1","text":"M","frame":"f"}])");
    row("exponent without digits", R"([{"n":1e+,"id":"A1","text":"M","frame":"f"}])");
    row("minus alone", R"([{"n":-,"id":"A1","text":"M","frame":"f"}])");
    row("NaN", R"([{"n":NaN,"id":"A1","text":"M","frame":"f"}])");
    row("Infinity", R"([{"n":Infinity,"id":"A1","text":"M","frame":"f"}])");
    row("misspelt literal", R"([{"n":nul,"id":"A1","text":"M","frame":"f"}])");
    row("capitalised literal", R"([{"n":True,"id":"A1","text":"M","frame":"f"}])");
    row("comment", R"([{"id":"A1","text":"M","frame":"f"} /* c */])");
    row("unbalanced nested value", R"([{"n":[1,{"a":2]},"id":"A1","text":"M","frame":"f"}])");
    row("nested object name not a string", R"([{"n":{1:2},"id":"A1","text":"M","frame":"f"}])");
    row("nested value cut short", R"([{"n":[1,2)");
    QTest::newRow("nesting beyond the limit") << nested(511);
    // A million levels must end in a plain refusal; a reader that called itself for each level
    // without a limit would run out of stack.
    QTest::newRow("very deep nesting") << nested(1000000);
    QTest::newRow("very deep unclosed nesting")
        << (QByteArray(R"([{"n":)") + QByteArray(1000000, '['));
}

void TestNotesCodec::refuses()
{
    QFETCH(QByteArray, json);

    const std::optional<Notes> decoded = decodeNotes(view(json));
    // If the input was read after all, the message says how many records came out of it. The size
    // is asked for only where there is a list.
    QVERIFY2(!decoded.has_value(),
        qPrintable(QStringLiteral("read %1 records").arg(decoded ? decoded->size() : 0)));
}

void TestNotesCodec::roundTripsLargeList()
{
    // Ten thousand notes of about five kilobytes each, a notes file of about 50 MB.
    Notes notes;
    notes.reserve(10000);
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        text.clear();
        // The text grows by whole lines until it has at least 5000 bytes, with quotes, slashes,
        // backslashes, tabs and characters of two and four bytes in each line.
        while (text.size() < 5000)
            text += "Line " + std::to_string(i) + " \"quoted\" a/b \\ \t\xC3\xA9\xF0\x9F\x93\x9D\n";
        notes.push_back({"ID-" + std::to_string(i), text,
            "{{" + std::to_string(i) + ", -" + std::to_string(i) + "}, {240, 220}}"});
    }
    const std::string encoded = encodeNotes(notes);
    // 10,000 texts of at least 5000 bytes are 50,000,000 bytes before names, frames and escapes
    // are added, so a smaller result means that something was lost.
    QVERIFY(encoded.size() > 50'000'000);
    const std::optional<Notes> decoded = decodeNotes(encoded);
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->size(), notes.size());
    // Compared with == because a failed QCOMPARE would first turn both lists into text through
    // toString(), some 50 MB each.
    QVERIFY(*decoded == notes);
}

void TestNotesCodec::escapesWithinLongRuns_data()
{
    QTest::addColumn<QByteArray>("odd");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("quote") << QByteArray("\"") << QByteArray(R"(\")");
    QTest::newRow("backslash") << QByteArray("\\") << QByteArray(R"(\\)");
    QTest::newRow("slash") << QByteArray("/") << QByteArray(R"(\/)");
    QTest::newRow("line feed") << QByteArray("\n") << QByteArray(R"(\n)");
    QTest::newRow("control") << QByteArray("\x01") << QByteArray(R"(\u0001)");
    QTest::newRow("unit separator") << QByteArray("\x1f") << QByteArray(R"(\u001f)");
    QTest::newRow("delete is plain") << QByteArray("\x7f") << QByteArray("\x7f");
    QTest::newRow("two-byte UTF-8") << QByteArray("\xc3\xa9") << QByteArray("\xc3\xa9");
    QTest::newRow("four-byte UTF-8")
        << QByteArray("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("stray byte") << QByteArray("\xff") << QByteArray("\xef\xbf\xbd");
    // The lead byte and the one after it are replaced one by one, as a letter follows where the
    // third byte should be.
    QTest::newRow("cut sequence") << QByteArray("\xe2\x80")
                                  << QByteArray("\xef\xbf\xbd\xef\xbf\xbd");
}

// Runs of plain bytes are taken eight at a time: whatever stands at any place in or after such a
// run is written as it is alone.
void TestNotesCodec::escapesWithinLongRuns()
{
    QFETCH(QByteArray, odd);
    QFETCH(QByteArray, escaped);
    const std::string plain = "abcdefghijklmnopqrstuvwxyz";
    // Places 0 to 17 cover two groups of eight bytes, counted from the start of the text, and the
    // first two places of a third. Of the 26 letters at least nine follow, so a full group comes
    // after the odd bytes as well.
    for (std::size_t at = 0; at <= 17; ++at) {
        const std::string text = plain.substr(0, at) + odd.toStdString() + plain.substr(at);
        const std::string expected = R"([{"id":"","text":")" + plain.substr(0, at)
            + escaped.toStdString() + plain.substr(at) + R"(","frame":""}])";
        QCOMPARE(encodeNotes({{"", text, ""}}), expected);
    }
}

// Snapshots encoded one after another, each giving what encodeNotes gives for its records; a
// step names the records of one snapshot from a fixed set (b2 is an edit of b, d holds bytes that
// are not UTF-8).
void TestNotesCodec::snapshotsEncodeAsTheirRecords_data()
{
    QTest::addColumn<QList<QStringList>>("steps");
    using Steps = QList<QStringList>;
    QTest::newRow("one snapshot") << Steps{{"a", "b", "c"}};
    QTest::newRow("the same records again") << Steps{{"a", "b", "c"}, {"a", "b", "c"}};
    QTest::newRow("one note edited") << Steps{{"a", "b", "c"}, {"a", "b2", "c"}};
    QTest::newRow("edited, then back") << Steps{{"a", "b", "c"}, {"a", "b2", "c"}, {"a", "b", "c"}};
    QTest::newRow("a note added in the middle") << Steps{{"a", "c"}, {"a", "d", "c"}};
    QTest::newRow("a note closed") << Steps{{"a", "b", "c"}, {"a", "c"}};
    QTest::newRow("two notes closed") << Steps{{"a", "b", "c", "d"}, {"a", "d"}};
    QTest::newRow("one closed, the next edited") << Steps{{"a", "c", "b"}, {"b2"}, {"a", "b"}};
    QTest::newRow("the order changed") << Steps{{"a", "b", "c"}, {"c", "b", "a"}};
    QTest::newRow("the first and the last edited, one after the other")
        << Steps{{"b", "c", "a"}, {"b2", "c", "a"}, {"b2", "c", "d"}, {"b", "c", "d"}};
    QTest::newRow("every note closed, then a new one") << Steps{{"a", "b"}, {}, {"c"}};
    QTest::newRow("one record twice") << Steps{{"a", "a"}, {"a"}};
}

void TestNotesCodec::snapshotsEncodeAsTheirRecords()
{
    QFETCH(QList<QStringList>, steps);
    // A name gives the same shared record in each step, so a record that did not change keeps its
    // address from one snapshot to the next. b2 has the identifier of b but is an object of its
    // own.
    const std::map<QString, std::shared_ptr<const SavedNote>> records{
        {"a", std::make_shared<const SavedNote>(milk)},
        {"b",
            std::make_shared<const SavedNote>(
                SavedNote{"B2", "line one\nsay \"hi\" to a/b", "{{300, 150}, {260, 230}}"})},
        {"b2",
            std::make_shared<const SavedNote>(
                SavedNote{"B2", "line one\nsay \u00e9", "{{300, 150}, {260, 230}}"})},
        {"c", std::make_shared<const SavedNote>(SavedNote{"C3", "", "{{400, 100}, {240, 220}}"})},
        {"d", std::make_shared<const SavedNote>(SavedNote{"D4", "bad \xff byte", ""})},
    };
    // One encoder serves all the steps of a row, so whatever it carries over from one snapshot to
    // the next is put to the test.
    SnapshotEncoder encoder;
    for (const QStringList &step : std::as_const(steps)) {
        NotesSnapshot snapshot;
        Notes notes;
        for (const QString &name : step) {
            // The snapshot shares the record, while the plain list gets a copy for encodeNotes().
            snapshot.push_back(records.at(name));
            notes.push_back(*records.at(name));
        }
        QCOMPARE(QByteArray::fromStdString(encoder.encode(snapshot)),
            QByteArray::fromStdString(encodeNotes(notes)));
    }
}

// A record released after a snapshot, and a new one made like it: the new one's text is encoded,
// not an old element found at the same address.
void TestNotesCodec::aNewRecordIsNeverTakenForAnOldOne()
{
    SnapshotEncoder encoder;
    for (int i = 0; i < 100; ++i) {
        // The records differ in the number in their text alone. The loop lets go of its record at
        // the end of each turn, so the next one may be given the same memory.
        const SavedNote note{"A1", "text " + std::to_string(i), "{{1, 2}, {240, 220}}"};
        NotesSnapshot snapshot{std::make_shared<const SavedNote>(note)};
        QCOMPARE(QByteArray::fromStdString(encoder.encode(snapshot)),
            QByteArray::fromStdString(encodeNotes({note})));
    }
}

// No test here needs an application object, so main() is made without one. The class is declared
// in a .cpp file, hence its moc output is included after it.
QTEST_APPLESS_MAIN(TestNotesCodec)
#include "tst_notescodec.moc"
