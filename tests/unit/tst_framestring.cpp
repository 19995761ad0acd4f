/*
 * Checks that a rectangle written as a frame string reads back as the same numbers, and that the
 * reader copes with text that is no proper frame string. frameString writes the origin and the
 * size in nested braces. rectFromFrameString takes the first four numbers it finds, whatever
 * stands between them, and leaves the missing ones at zero. Fixed rows pin the exact text, a long
 * run of pseudo-random doubles covers the range, and the odd texts try the reader alone.
 */
#include "storage/framestring.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

Q_DECLARE_METATYPE(Rect)

char *toString(const Rect &rect)
{
    // The frame string alone could hide a difference, since it writes -0 and non-finite values as
    // 0. With 17 significant digits two different doubles never look the same. QCOMPARE frees the
    // returned buffer.
    return QTest::toString(QString::fromStdString(frameString(rect)) + QStringLiteral(" (")
        + QString::number(rect.x, 'g', 17) + QLatin1Char(' ') + QString::number(rect.y, 'g', 17)
        + QLatin1Char(' ') + QString::number(rect.width, 'g', 17) + QLatin1Char(' ')
        + QString::number(rect.height, 'g', 17) + QLatin1Char(')'));
}

class TestFrameString final : public QObject {
    Q_OBJECT

private slots:
    void writesAndReadsBack_data();
    void writesAndReadsBack();
    void readsBackAnyFiniteValue();
    void readsOddTexts_data();
    void readsOddTexts();
};

void TestFrameString::writesAndReadsBack_data()
{
    QTest::addColumn<Rect>("rect");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Rect>("readBack");

    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // For rows that come back unchanged: the rectangle is both the input and the expected result.
    const auto row = [](const char *name, Rect rect, const char *text) {
        QTest::newRow(name) << rect << QByteArray(text) << rect;
    };
    row("integers", {200, 200, 240, 220}, "{{200, 200}, {240, 220}}");
    row("zero", {0, 0, 0, 0}, "{{0, 0}, {0, 0}}");
    row("negative origin", {-1440, -28, 240, 220}, "{{-1440, -28}, {240, 220}}");
    row("negative fraction", {-12.5, 0, 240, 220}, "{{-12.5, 0}, {240, 220}}");
    row("fractions", {0.1, 1.0 / 3, 240.25, 219.75},
        "{{0.1, 0.3333333333333333}, {240.25, 219.75}}");
    // -9007199254740992 is -2^53. 1e15 and 100000 are written out in digits, though an exponent
    // would be shorter.
    row("large integers", {123456789012, -9007199254740992, 1e15, 100000},
        "{{123456789012, -9007199254740992}, {1000000000000000, 100000}}");
    row("integers beyond exact", {9007199254740994, -1e16, 1e21, 0},
        "{{9007199254740994, -1e+16}, {1e+21, 0}}");
    row("exponents", {1e300, -2.5e-7, 1.5e25, 5e-324}, "{{1e+300, -2.5e-07}, {1.5e+25, 5e-324}}");
    row("largest double", {std::numeric_limits<double>::max(), 0, 0, 0},
        "{{1.7976931348623157e+308, 0}, {0, 0}}");
    // -0.0 == 0.0 holds, so it is the text column that proves the sign is gone.
    QTest::newRow("negative zero is plain zero")
        << Rect{-0.0, -0.0, 240, 220} << QByteArray("{{0, 0}, {240, 220}}") << Rect{0, 0, 240, 220};
    // The reader passes over words such as nan, which would move the later numbers forward one
    // place. A written zero holds the place.
    QTest::newRow("non-finite written as zero")
        << Rect{nan, inf, -inf, 100} << QByteArray("{{0, 0}, {0, 100}}") << Rect{0, 0, 0, 100};
}

void TestFrameString::writesAndReadsBack()
{
    QFETCH(Rect, rect);
    QFETCH(QByteArray, text);
    QFETCH(Rect, readBack);

    const std::string written = frameString(rect);
    QCOMPARE(QByteArray::fromStdString(written), text);
    const Rect read = rectFromFrameString(written);
    QCOMPARE(read, readBack);
}

void TestFrameString::readsBackAnyFiniteValue()
{
    // Doubles from all over the range, by bit pattern, each must come back bit for bit.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    int checked = 0;
    while (checked < 20000) {
        // An xorshift generator with a fixed start, so each run checks the same values. The state
        // must not be zero, since it would then stay zero.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const auto value = std::bit_cast<double>(state);
        const Rect rect{value, -value, value / 3, 1 / value};
        // Left out are infinities and NaN, which are written as zero, and tiny values whose 1 /
        // value overflows or whose third rounds to zero, as 5e-324 / 3 does.
        if (!std::isfinite(value) || value == 0 || !std::isfinite(rect.height) || rect.width == 0)
            continue;
        const Rect read = rectFromFrameString(frameString(rect));
        if (std::bit_cast<std::uint64_t>(read.x) != std::bit_cast<std::uint64_t>(rect.x)
            || std::bit_cast<std::uint64_t>(read.y) != std::bit_cast<std::uint64_t>(rect.y)
            || !(read == rect))
            QFAIL(qPrintable(QStringLiteral("%1 read back as %2")
                                 .arg(QString::fromStdString(frameString(rect)),
                                     QString::fromStdString(frameString(read)))));
        // Skipped values are not counted, so 20000 are really compared.
        ++checked;
    }
}

void TestFrameString::readsOddTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Rect>("rect");

    QTest::newRow("empty") << QByteArray() << Rect{};
    QTest::newRow("no numbers") << QByteArray("garbage {{a, b}, {c, d}}") << Rect{};
    QTest::newRow("two numbers") << QByteArray("{{10, 20}}") << Rect{10, 20, 0, 0};
    QTest::newRow("three numbers") << QByteArray("{{10, 20}, {30") << Rect{10, 20, 30, 0};
    QTest::newRow("more than four") << QByteArray("1 2 3 4 5 6") << Rect{1, 2, 3, 4};
    QTest::newRow("other separators") << QByteArray("[1;2]|(3 x 4)") << Rect{1, 2, 3, 4};
    QTest::newRow("no separators") << QByteArray("1-2-3-4") << Rect{1, -2, -3, -4};
    QTest::newRow("words around") << QByteArray("x=-5 y=+7 w=1e2 h=2E-1") << Rect{-5, 7, 100, 0.2};
    QTest::newRow("bare points") << QByteArray(".5 -.25 +.75 5.") << Rect{0.5, -0.25, 0.75, 5};
    // In "--3" the first sign is dropped and the second belongs to the number.
    QTest::newRow("lone signs and points") << QByteArray("- + . -. +- --3 1") << Rect{-3, 1, 0, 0};
    QTest::newRow("two points") << QByteArray("1.2.3") << Rect{1.2, 0.3, 0, 0};
    // An exponent without digits is dropped and the number before it is kept, giving 1, 2 and 3.
    QTest::newRow("incomplete exponents") << QByteArray("1e 2e+ 3E- 4e5e6") << Rect{1, 2, 3, 4e5};
    // A number out of range still takes its place as 0, so 7 stays the height. The words in the
    // next row take no place, so there 9 becomes x.
    QTest::newRow("out of range read as zero")
        << QByteArray("{{1e999, -1e999}, {1e-999, 7}}") << Rect{0, 0, 0, 7};
    QTest::newRow("words for non-finite values")
        << QByteArray("{{nan, inf}, {-infinity, 9}}") << Rect{9, 0, 0, 0};
    QTest::newRow("hexadecimal is not read as such") << QByteArray("0x10 2") << Rect{0, 10, 2, 0};
    QTest::newRow("leading zeros") << QByteArray("007 -0012.50") << Rect{7, -12.5, 0, 0};
    // The length 17 is given because the literal would otherwise end at its null byte.
    QTest::newRow("null bytes") << QByteArray("{{1\0, 2}, {3, 4}}", 17) << Rect{1, 2, 3, 4};
    // U+2212 does not count as a minus, so 9 is positive. The literal is split there because \x92
    // and a following 9 would be read as one escape.
    QTest::newRow("non-ASCII") << QByteArray("{{\xC2\xBD\xFF 8, \xE2\x88\x92"
                                             "9}}")
                               << Rect{8, 9, 0, 0};
    QTest::newRow("long run of digits")
        << (QByteArray("1") + QByteArray(5000, '0') + " 3") << Rect{0, 3, 0, 0};
    // The value decides, not the length: a 1 in the 5000th decimal place times 10^5000 is 1.
    QTest::newRow("many digits in range")
        << (QByteArray("0.") + QByteArray(4999, '0') + "1e5000 2") << Rect{1, 2, 0, 0};
}

void TestFrameString::readsOddTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(Rect, rect);

    QCOMPARE(rectFromFrameString(
                 std::string_view(text.constData(), static_cast<std::size_t>(text.size()))),
        rect);
}

QTEST_APPLESS_MAIN(TestFrameString)
#include "tst_framestring.moc"
