/*
 * Checks where note windows are placed: newNoteFrame for a new note and restoredFrame for a saved
 * one. Rectangles have their origin at the lower left and y grows upwards, so a smaller y is lower
 * on the screen. A new note steps away from the newest one, or is centred if there is none. A
 * saved frame is kept as long as the band along its top can be seen, and is otherwise moved,
 * fitted or centred. Both functions get the screens as arguments, so the rows need no display.
 */
#include "notes/placement.h"

#include <QTest>

#include <optional>

using OptionalRect = std::optional<Rect>;
using Rects = std::vector<Rect>;
Q_DECLARE_METATYPE(Rect)
Q_DECLARE_METATYPE(OptionalRect)
Q_DECLARE_METATYPE(Rects)

namespace QTest {
// Lets a failed QCOMPARE print the four numbers of a Rect. Qt Test frees the returned text with
// delete[], so it has to be a copy made by qstrdup; the QByteArray it is copied from is gone at
// the end of the statement.
template <> char *toString(const Rect &t)
{
    return qstrdup(QStringLiteral("{%1, %2, %3, %4}")
                       .arg(t.x)
                       .arg(t.y)
                       .arg(t.width)
                       .arg(t.height)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestPlacement final : public QObject {
    Q_OBJECT
private slots:
    void newNote_data();
    void newNote();
    void tenInARow();
    void restored_data();
    void restored();
};

void TestPlacement::newNote_data()
{
    QTest::addColumn<OptionalRect>("newest");
    QTest::addColumn<OptionalRect>("primary");
    QTest::addColumn<Rect>("expected");

    const Rect screen{0, 0, 1440, 900};
    // (1440 - 240) / 2 = 600 and (900 - 220) / 2 = 340.
    QTest::newRow("centred on the primary screen")
        << OptionalRect() << OptionalRect(screen) << Rect{600, 340, 240, 220};
    // The area's own origin is added: 100 + (1340 - 240) / 2 = 650 and 40 + (836 - 220) / 2 = 348.
    QTest::newRow("centred on an offset available area")
        << OptionalRect() << OptionalRect(Rect{100, 40, 1340, 836}) << Rect{650, 348, 240, 220};
    QTest::newRow("no screen") << OptionalRect() << OptionalRect() << Rect{200, 200, 240, 220};
    // Only the corner comes from the newest note, moved by 28 right and 28 down: 600 + 28 and 340
    // - 28. Its size of 300 by 400 is not taken over.
    QTest::newRow("cascade keeps the new size") << OptionalRect(Rect{600, 340, 300, 400})
                                                << OptionalRect(screen) << Rect{628, 312, 240, 220};
    QTest::newRow("cascade off screen is not clamped")
        << OptionalRect(Rect{1430, -300, 240, 220}) << OptionalRect(screen)
        << Rect{1458, -328, 240, 220};
    // The newest note is enough to place the next; the fixed corner at 200, 200 serves only when
    // there is neither note nor screen.
    QTest::newRow("cascade without a screen")
        << OptionalRect(Rect{10, 10, 240, 220}) << OptionalRect() << Rect{38, -18, 240, 220};
}

void TestPlacement::newNote()
{
    QFETCH(OptionalRect, newest);
    QFETCH(OptionalRect, primary);
    QFETCH(Rect, expected);
    QCOMPARE(newNoteFrame(newest, primary), expected);
}

// Feeds each frame back in as the newest note, so the cascade must keep its step over a whole run
// and not just once.
void TestPlacement::tenInARow()
{
    const OptionalRect screen = Rect{0, 0, 1440, 900};
    std::vector<Rect> made;
    made.reserve(10);
    for (int i = 0; i < 10; ++i)
        made.push_back(
            newNoteFrame(made.empty() ? OptionalRect() : OptionalRect(made.back()), screen));
    for (size_t i = 1; i < made.size(); ++i) {
        QCOMPARE(made[i].x - made[i - 1].x, 28.0);
        QCOMPARE(made[i].y - made[i - 1].y, -28.0);
    }
    // The first note is centred at 600, 340 and nine steps of 28 follow, 252 in all.
    QCOMPARE(made.back(), (Rect{600 + 252, 340 - 252, 240, 220}));
}

void TestPlacement::restored_data()
{
    QTest::addColumn<Rect>("saved");
    QTest::addColumn<Rects>("screens");
    QTest::addColumn<OptionalRect>("primary");
    QTest::addColumn<Rect>("expected");

    // The screens stand side by side, the right one 180 taller, so the space above y = 900 over
    // the main screen belongs to neither.
    const Rect main{0, 0, 1440, 900};
    const Rect right{1440, 0, 1920, 1080};
    QTest::newRow("on screen keeps its frame") << Rect{200, 200, 240, 220} << Rects{main}
                                               << OptionalRect(main) << Rect{200, 200, 240, 220};
    QTest::newRow("partly off screen is not pulled in") << Rect{1400, -100, 240,
        220} << Rects{main} << OptionalRect(main) << Rect{1400, -100, 240, 220};
    // The frame spans x 1439 to 1679 and its top is at -219 + 220 = 1, so a single point of the
    // band is on the screen.
    QTest::newRow("one point of overlap is enough, of the band") << Rect{1439, -219, 240,
        220} << Rects{main} << OptionalRect(main) << Rect{1439, -219, 240, 220};
    // The frame overlaps the screen by one point, but its top is at 1119. It is lowered until the
    // top meets 900: 900 - 220 = 680, with x unchanged.
    QTest::newRow("overlapping, its band above the screen: moved down") << Rect{
        1439, 899, 240, 220} << Rects{main} << OptionalRect(main) << Rect{1439, 680, 240, 220};
    // The top at 1020 is above the main screen but within the right one's 1080, and the frame
    // reaches x = 1540, so the band can be seen there.
    QTest::newRow("its band on the second screen, above the first") << Rect{1300, 800, 240,
        220} << Rects{main, right} << OptionalRect(main) << Rect{1300, 800, 240, 220};
    // The frame starts at y = 1000, clear of the main screen, so the right one counts: 1080 - 220
    // = 860. It still sticks out to the left, since x is kept.
    QTest::newRow("moved onto the screen that holds most of it") << Rect{1400, 1000, 240,
        220} << Rects{main, right} << OptionalRect(main) << Rect{1400, 860, 240, 220};
    // The size is kept, being less than twice the screen each way, and only the top is brought to
    // 900: 900 - 1700 = -800.
    QTest::newRow("taller than the screen: the band at its top") << Rect{100, 500, 2800,
        1700} << Rects{main} << OptionalRect(main) << Rect{100, -800, 2800, 1700};
    // Here the size is cut to the screen's 1440 by 900 while x stays at 100, so the frame still
    // runs past the right edge.
    QTest::newRow("far larger, fitted at its place: the band at the top")
        << Rect{100, 500, 1e9, 1e9} << Rects{main} << OptionalRect(main) << Rect{100, 0, 1440, 900};

    // The left edge lies exactly on the screen's right edge, so the overlap is zero and the note
    // is centred afresh.
    QTest::newRow("touching an edge only is off screen") << Rect{1440, 100, 240,
        220} << Rects{main} << OptionalRect(main) << Rect{600, 340, 240, 220};
    QTest::newRow("on the second screen") << Rect{2000, 300, 240, 220} << Rects{main, right}
                                          << OptionalRect(main) << Rect{2000, 300, 240, 220};
    QTest::newRow("screen gone: centred on the primary") << Rect{2000, 300, 240,
        220} << Rects{main} << OptionalRect(main) << Rect{600, 340, 240, 220};
    // Across it is centred, (1440 - 1600) / 2 = -80. Upwards, centring would give -50 and hide the
    // band, so the top is set to 900 instead: 900 - 1000 = -100.
    QTest::newRow("larger than the screen: centred across, its band at the top") << Rect{
        5000, 5000, 1600, 1000} << Rects{main} << OptionalRect(main) << Rect{-80, -100, 1600, 1000};
    QTest::newRow("far larger than the screens: fitted to the primary")
        << Rect{0, 0, 100000, 100000} << Rects{main} << OptionalRect(main) << Rect{0, 0, 1440, 900};
    // Width and height are limited separately: the width drops to 1440, the height of 240 stays,
    // and (900 - 240) / 2 = 330.
    QTest::newRow("absurdly large and off the screens: fitted, then centred") << Rect{1e300, 1e300,
        1e300, 240} << Rects{main, right} << OptionalRect(main) << Rect{0, 330, 1440, 240};
    // Size is measured against the extent of all screens together, 1440 + 1920 = 3360 by 1080, so
    // a note stretched over both is left alone.
    QTest::newRow("as large as both screens together is not far larger") << Rect{
        0, 0, 3360, 1080} << Rects{main, right} << OptionalRect(main) << Rect{0, 0, 3360, 1080};
    QTest::newRow("tiny frame on screen unchanged")
        << Rect{10, 10, 3, 2} << Rects{main} << OptionalRect(main) << Rect{10, 10, 3, 2};
    QTest::newRow("no screen at all keeps the frame")
        << Rect{5000, 5000, 240, 220} << Rects{} << OptionalRect() << Rect{5000, 5000, 240, 220};
    // Centring needs the primary screen, so without one an off-screen frame is returned as it was,
    // even with other screens listed.
    QTest::newRow("screens listed but no primary keeps the frame") << Rect{
        5000, 5000, 240, 220} << Rects{main} << OptionalRect() << Rect{5000, 5000, 240, 220};
}

void TestPlacement::restored()
{
    QFETCH(Rect, saved);
    QFETCH(Rects, screens);
    QFETCH(OptionalRect, primary);
    QFETCH(Rect, expected);
    QCOMPARE(restoredFrame(saved, screens, primary), expected);
}

QTEST_APPLESS_MAIN(TestPlacement)
#include "tst_placement.moc"
