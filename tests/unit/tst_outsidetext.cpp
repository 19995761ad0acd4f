/*
 * Fills a QMimeData with formats and bytes, as another program would offer them, and checks the
 * text that plainTextFromOutside draws from it. Rows cover the choice between several formats,
 * decoding with a named charset or without one, and lists of URLs. The format names alone also go
 * to offersText, whose answer has to agree with what the bytes then give. No value means there is
 * no text to take, which differs from a text that is empty.
 */
#include "notes/outsidetext.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <optional>
#include <utility>

using OptionalString = std::optional<QString>;
using Offer = QList<std::pair<QString, QByteArray>>;
// Offer needs no such line, as Qt declares QList and std::pair of known types by itself.
Q_DECLARE_METATYPE(OptionalString)

class TestOutsideText final : public QObject {
    Q_OBJECT
private slots:
    void plainText_data();
    void plainText();
};

void TestOutsideText::plainText_data()
{
    QTest::addColumn<Offer>("offer");
    QTest::addColumn<OptionalString>("expected");

    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    QTest::newRow("nothing at all") << Offer() << OptionalString();
    QTest::newRow("an image alone") << Offer{{u"image/png"_qs, png}} << OptionalString();
    QTest::newRow("HTML alone") << Offer{{u"text/html"_qs, "<b>bold</b>"}} << OptionalString();
    QTest::newRow("UTF-8 text") << Offer{{u"text/plain;charset=utf-8"_qs, "caf\xc3\xa9"}}
                                << OptionalString(u"café"_qs);
    QTest::newRow("bare text in UTF-8")
        << Offer{{u"text/plain"_qs, "caf\xc3\xa9\n\xf0\x9f\x98\x80"}}
        << OptionalString(u"café\n\U0001F600"_qs);
    // \xe9 followed by a space is not valid UTF-8, so bare text falls back to one character for
    // each byte.
    QTest::newRow("bare text in ISO 8859-1") << Offer{{u"text/plain"_qs, "caf\xe9 \xa0 \xff"}}
                                             << OptionalString(u"café \u00a0 \u00ff"_qs);
    QTest::newRow("ISO 8859-1 named")
        << Offer{{u"text/plain;charset=ISO-8859-1"_qs, "caf\xe9"}} << OptionalString(u"café"_qs);
    // The format is matched without regard to case and the quotes around the charset are dropped.
    // These three bytes are control characters in ISO 8859-1, so the row fails if the two
    // encodings are mixed up.
    QTest::newRow("windows-1252 named, quoted, in other letters")
        << Offer{{u"Text/Plain; Charset=\"windows-1252\""_qs, "\x93quoted\x94 \x80"}}
        << OptionalString(u"\u201cquoted\u201d \u20ac"_qs);
    // The size is given because the bytes contain NULs. The first two set the byte order and do
    // not appear in the result.
    QTest::newRow("UTF-16 with its mark")
        << Offer{{u"text/plain;charset=UTF-16"_qs, QByteArray("\xff\xfeh\0i\0", 6)}}
        << OptionalString(u"hi"_qs);
    QTest::newRow("KOI8-R") << Offer{{u"text/plain;charset=KOI8-R"_qs, "\xd0\xd2\xc9"}}
                            << OptionalString(u"при"_qs);
    QTest::newRow("UTF-8 before another encoding of the same text") << Offer{
        {u"text/plain;charset=ISO-8859-1"_qs, "caf\xe9"},
        {u"text/plain;charset=utf-8"_qs, "caf\xc3\xa9"}} << OptionalString(u"café"_qs);
    // Read byte by byte as ISO 8859-1, the bare entry would give three wrong letters. The named
    // charset wins although it is listed second.
    QTest::newRow("a named encoding before bare text that is not UTF-8") << Offer{
        {u"text/plain"_qs, "\xd0\xd2\xc9"},
        {u"text/plain;charset=koi8-r"_qs, "\xd0\xd2\xc9"}} << OptionalString(u"при"_qs);
    // With the charset named there is no fallback as for bare text: the bad byte becomes U+FFFD
    // and "ok" survives.
    QTest::newRow("damaged UTF-8 keeps the rest")
        << Offer{{u"text/plain;charset=utf-8"_qs, "ok\xff"}} << OptionalString(u"ok\ufffd"_qs);
    // An unknown charset gives no value instead of a guess, and offersText has to turn it down
    // from the name alone.
    QTest::newRow("an encoding nobody knows")
        << Offer{{u"text/plain;charset=x-nobody"_qs, "abc"}} << OptionalString();
    QTest::newRow("empty text") << Offer{{u"text/plain"_qs, ""}} << OptionalString(QString());
    QTest::newRow("a line break at the end stays")
        << Offer{{u"text/plain"_qs, "line\r\n"}} << OptionalString(u"line\r\n"_qs);
    // A file URL becomes a local path with %20 decoded, the web link stays as it is and the # line
    // is skipped. A single \n joins the entries, with none after the last.
    QTest::newRow("files and a link, as paths and the link")
        << Offer{{u"text/uri-list"_qs,
               "file:///home/ann/a%20b.txt\r\n# a comment\r\nhttps://example.org/x?y=1\r\n"}}
        << OptionalString(u"/home/ann/a b.txt\nhttps://example.org/x?y=1"_qs);
    // The URL list comes first in the offer, yet the plain text is taken, so the order of formats
    // does not decide.
    QTest::newRow("text before the files it names")
        << Offer{{u"text/uri-list"_qs, "file:///tmp/x\r\n"}, {u"text/plain"_qs, "x"}}
        << OptionalString(u"x"_qs);
}

// Only text comes of what another program offers, and exactly its text.
void TestOutsideText::plainText()
{
    QFETCH(Offer, offer);
    QFETCH(OptionalString, expected);
    QMimeData data;
    QStringList formats;
    // Going through std::as_const keeps the loop from detaching the list.
    for (const auto &[format, bytes] : std::as_const(offer)) {
        data.setData(format, bytes);
        formats.append(format);
    }
    // The "HTML alone" row yields no value here but still counts as offered, which is why the
    // second check adds hasHtml().
    QCOMPARE(plainTextFromOutside(data), expected);
    // What gives text, HTML's included, is offered as text before its bytes are read.
    QCOMPARE(offersText(formats), expected.has_value() || data.hasHtml());
}

QTEST_APPLESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
