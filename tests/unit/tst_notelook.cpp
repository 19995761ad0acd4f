/*
 * Checks the colours a note can have and the sizes of its text. The colours are a fixed list, all
 * of which must be readable with the one ink, and a key not in the list gets the first entry. The
 * text size moves in percent steps between a smallest and a largest value, and textPixelSize turns
 * a base size and a percentage into whole pixels.
 */
#include "notes/notecolors.h"
#include "notes/textsize.h"

#include <QTest>

#include <set>
#include <string>

// What a note looks like beside its text: the colours it can have and the size of its text.
class TestNoteLook final : public QObject {
    Q_OBJECT
private slots:
    void colorsReadWithTheInk();
    void colorChoices();
    void contrast_data();
    void contrast();
    void textSteps_data();
    void textSteps();
    void textPixels_data();
    void textPixels();
};

void TestNoteLook::colorsReadWithTheInk()
{
    for (const NoteColorChoice &choice : noteColorChoices()) {
        const double ratio = contrastRatio(noteInk, choice.rgb);
        // 4.5:1 is the contrast WCAG asks for text of normal size. The grey in contrast_data lies
        // just above it.
        QVERIFY2(ratio >= 4.5,
            qPrintable(
                QStringLiteral("%1: %2:1")
                    .arg(QString::fromUtf8(choice.title.data(), qsizetype(choice.title.size())))
                    .arg(ratio)));
    }
}

void TestNoteLook::colorChoices()
{
    const auto choices = noteColorChoices();
    // The default first, unnamed in the file, and the one it always was.
    QVERIFY(choices.front().key.empty());
    QCOMPARE(choices.front().title, std::string_view("Off-White"));
    QCOMPARE(choices.front().rgb.red, 0.95);
    QCOMPARE(choices.front().rgb.green, 0.92);
    QCOMPARE(choices.front().rgb.blue, 0.86);
    // A set drops duplicates, so the size comparisons below fail if two choices share a key or a
    // title.
    std::set<std::string_view> keys;
    std::set<std::string_view> titles;
    for (const NoteColorChoice &choice : choices) {
        keys.insert(choice.key);
        titles.insert(choice.title);
    }
    QCOMPARE(keys.size(), choices.size());
    QCOMPARE(titles.size(), choices.size());
    QCOMPARE(noteColorChoice("yellow").title, std::string_view("Yellow"));
    // A word this version does not know shows the default colour.
    QCOMPARE(noteColorChoice("mauve").title, std::string_view("Off-White"));
    QCOMPARE(noteColorChoice("").title, std::string_view("Off-White"));
}

void TestNoteLook::contrast_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("ratio");
    // By the WCAG formula (1 + 0.05) / (0 + 0.05) = 21. The lighter colour goes on top whichever
    // comes first, as the row "either order" checks.
    QTest::newRow("black on white") << 0.0 << 1.0 << 21.0;
    QTest::newRow("the same") << 0.5 << 0.5 << 1.0;
    QTest::newRow("either order") << 1.0 << 0.0 << 21.0;
    // #767676 on white, the lightest grey that passes for text: 4.54:1.
    QTest::newRow("grey 118") << 118.0 / 255 << 1.0 << 4.54;
}

void TestNoteLook::contrast()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, ratio);
    // With three equal channels the luminance does not depend on how the channels are weighted.
    // The tolerance is there because 4.54 is a rounded figure.
    QVERIFY(std::abs(contrastRatio({a, a, a}, {b, b, b}) - ratio) < 0.01);
}

void TestNoteLook::textSteps_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("larger");
    QTest::addColumn<int>("smaller");
    QTest::newRow("normal") << 100 << 110 << 90;
    QTest::newRow("smallest") << 50 << 60 << 50;
    QTest::newRow("largest") << 400 << 400 << 300;
    // The result is the neighbouring step, not a fixed distance: 125 lies between the steps 120
    // and 135.
    QTest::newRow("between steps") << 125 << 135 << 120;
    // The value is brought into range first and then moved: 10 counts as 50, so larger gives 60,
    // not 50. In the same way 1000 counts as 400, and smaller gives 300.
    QTest::newRow("below the bounds") << 10 << 60 << 50;
    QTest::newRow("above the bounds") << 1000 << 400 << 300;
}

void TestNoteLook::textSteps()
{
    QFETCH(int, percent);
    QFETCH(int, larger);
    QFETCH(int, smaller);
    QCOMPARE(largerTextPercent(percent), larger);
    QCOMPARE(smallerTextPercent(percent), smaller);
}

void TestNoteLook::textPixels_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("pixels");
    QTest::newRow("100") << 100 << 15;
    // Halves round up: 15 at 50 percent is 7.5 and gives 8, and at 110 percent 16.5 gives 17.
    QTest::newRow("50") << 50 << 8;
    QTest::newRow("110") << 110 << 17;
    QTest::newRow("400") << 400 << 60;
}

void TestNoteLook::textPixels()
{
    QFETCH(int, percent);
    QFETCH(int, pixels);
    QCOMPARE(textPixelSize(15, percent), pixels);
    // A tenth of a pixel would round to 0, but the size never falls below 1. In the loop below, a
    // step that did not grow would fail the check at once, so the loop cannot run on without end.
    QCOMPARE(textPixelSize(1, 10), 1);
    // Each step up shows: no two steps give one pixel size.
    for (int at = smallestTextPercent; at < largestTextPercent; at = largerTextPercent(at))
        QVERIFY(textPixelSize(15, largerTextPercent(at)) > textPixelSize(15, at));
}

QTEST_APPLESS_MAIN(TestNoteLook)
#include "tst_notelook.moc"
