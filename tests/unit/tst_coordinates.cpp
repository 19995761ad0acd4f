/*
 * Checks the conversion between Qt's rectangles, whose y runs down from the top, and the notes'
 * rectangles, whose y runs up from the bottom of the primary screen. Each row is converted both
 * ways, so for whole numbers fromQt and toQt must undo each other.
 */
#include "platform/coordinates.h"

#include <QTest>

Q_DECLARE_METATYPE(Rect)
Q_DECLARE_METATYPE(QtRect)

class TestCoordinates final : public QObject {
    Q_OBJECT
private slots:
    void conversion_data();
    void conversion();
    void wholePixels();
};

void TestCoordinates::conversion_data()
{
    QTest::addColumn<QtRect>("primary");
    QTest::addColumn<QtRect>("qt");
    QTest::addColumn<Rect>("notes");

    const QtRect screen{0, 0, 1440, 900};
    // A centred note has the same y in both systems, 900 - (340 + 220) = 340, so only the other
    // rows show the flip.
    QTest::newRow("centre of 1440x900")
        << screen << QtRect{600, 340, 240, 220} << Rect{600, 340, 240, 220};
    QTest::newRow("top left corner") << screen << QtRect{0, 0, 240, 220} << Rect{0, 680, 240, 220};
    QTest::newRow("bottom left corner")
        << screen << QtRect{0, 680, 240, 220} << Rect{0, 0, 240, 220};
    QTest::newRow("cascade step goes down")
        << screen << QtRect{628, 368, 240, 220} << Rect{628, 312, 240, 220};
    // The primary's origin is taken off: x is 2520 - 1920 = 600, y is 180 + 900 - (520 + 220) =
    // 340.
    QTest::newRow("primary not at the origin")
        << QtRect{1920, 180, 1440, 900} << QtRect{2520, 520, 240, 220} << Rect{600, 340, 240, 220};
    QTest::newRow("screen left of the primary")
        << QtRect{1920, 0, 1440, 900} << QtRect{100, 100, 240, 220} << Rect{-1820, 580, 240, 220};
    // With an empty primary the flip is around 0: y is 0 - (20 + 220) = -240.
    QTest::newRow("no screen") << QtRect{} << QtRect{10, 20, 240, 220} << Rect{10, -240, 240, 220};
}

void TestCoordinates::conversion()
{
    QFETCH(QtRect, primary);
    QFETCH(QtRect, qt);
    QFETCH(Rect, notes);
    QCOMPARE(fromQt(qt, primary), notes);
    QCOMPARE(toQt(notes, primary), qt);
}

void TestCoordinates::wholePixels()
{
    // Fractions from a damaged file round to whole pixels; absurd values stay in range.
    QCOMPARE(toQt(Rect{10.4, 0, 239.6, 220}, QtRect{0, 0, 1440, 900}), (QtRect{10, 680, 240, 220}));
    const QtRect huge = toQt(Rect{1e300, -1e300, 240, 220}, QtRect{0, 0, 1440, 900});
    // Both values are far above zero before rounding, y because of the flip, so a result that
    // wrapped round to a negative number would fail.
    QVERIFY(huge.x > 0 && huge.y > 0);
}

QTEST_APPLESS_MAIN(TestCoordinates)
#include "tst_coordinates.moc"
