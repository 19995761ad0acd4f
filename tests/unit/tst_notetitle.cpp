/*
 * Runs titleLine over a table of note texts and compares the optional title it returns with the
 * expected one. Rows hold either no value, for a text with nothing to show, or the exact title.
 * They cover the choice of line, the white space within it, the characters left out and the cut at
 * forty UTF-16 units. Qt Test calls the _data slot first and then the slot of the same name once
 * for each row, so the two must agree on column names and types.
 */
#include "notes/notetitle.h"

#include <QTest>

#include <optional>

using OptionalString = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalString)

class TestNoteTitle final : public QObject {
    Q_OBJECT
private slots:
    void titleLine_data();
    void titleLine();
};

void TestNoteTitle::titleLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptionalString>("expected");

    const QString forty = QString(40, u'x');
    const QString face = QStringLiteral("\U0001F600"); // one character, two UTF-16 units

    QTest::newRow("empty") << QString() << OptionalString();
    // White space alone gives no value, which is not equal to an optional holding an empty string.
    QTest::newRow("blank lines only")
        << QStringLiteral(" \n\t\r\n\u2028 \u2029") << OptionalString();
    QTest::newRow("one line") << QStringLiteral("Buy milk") << OptionalString(u"Buy milk"_qs);
    QTest::newRow("first line of several")
        << QStringLiteral("Call Anna\nat 3\nabout the flat") << OptionalString(u"Call Anna"_qs);
    QTest::newRow("leading blank lines skipped")
        << QStringLiteral("\n  \n\tDentist\n") << OptionalString(u"Dentist"_qs);
    QTest::newRow("white space made single")
        << QStringLiteral("  a\t\tb   c  ") << OptionalString(u"a b c"_qs);
    QTest::newRow("no-break space is white space")
        << QStringLiteral("10\u00a0km") << OptionalString(u"10 km"_qs);
    QTest::newRow("CR ends a line") << QStringLiteral("one\rtwo") << OptionalString(u"one"_qs);
    QTest::newRow("line separator ends a line")
        << QStringLiteral("one\u2028two") << OptionalString(u"one"_qs);
    QTest::newRow("paragraph separator ends a line")
        << QStringLiteral("one\u2029two") << OptionalString(u"one"_qs);
    QTest::newRow("exactly the longest") << forty << OptionalString(forty);
    // 41 units are cut to 39 plus the ellipsis, so the title with its mark is again 40 long.
    QTest::newRow("one too long") << forty + u'y' << OptionalString(QString(39, u'x') + u'…');
    // A cut after 39 units would end in the space at position 39. It is dropped too, leaving 38
    // letters and the ellipsis.
    QTest::newRow("no space before the ellipsis")
        << QString(38, u'a') + QStringLiteral(" bbbb") << OptionalString(QString(38, u'a') + u'…');
    // The pair fills units 39 and 40. A cut after 39 would leave half a character, so the cut
    // moves back to 38.
    QTest::newRow("surrogate pair kept whole") << QString(38, u'x') + face + QStringLiteral("tail")
                                               << OptionalString(QString(38, u'x') + u'…');
    // The e is unit 39 and its combining accent unit 40, so a cut between them would change the
    // letter. Both go.
    QTest::newRow("accent kept with its letter") << QString(38, u'x') + QStringLiteral("e\u0301")
            + QStringLiteral("tail") << OptionalString(QString(38, u'x') + u'…');
    QTest::newRow("a right-to-left override left out")
        << QStringLiteral("\u202Egnp.exe") << OptionalString(u"gnp.exe"_qs);
    QTest::newRow("every embedding, override and isolate left out")
        << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069h")
        << OptionalString(u"abcdefgh"_qs);
    QTest::newRow("marks of direction stay")
        << QStringLiteral("a\u200Fb\u200Ec") << OptionalString(u"a\u200Fb\u200Ec"_qs);
    // The length is given because a view made from the literal alone would stop at the NUL: 6 + 1
    // + 5 = 12 units.
    QTest::newRow("a NUL left out, not an end")
        << QStringView(u"before\0after", 12).toString() << OptionalString(u"beforeafter"_qs);
    // The literal is split after \x01 because a hex escape swallows the hex digits that follow,
    // here the b and e of "bell". U+0085 and \v turn into spaces, while the escape character goes
    // and its printable "[31m" stays.
    QTest::newRow("control characters left out, white space kept as space")
        << QStringLiteral("\x01"
                          "bell\x07 \x1b[31mred\x7f\u0085next\u009b\vend")
        << OptionalString(u"bell [31mred next end"_qs);
    QTest::newRow("a line of controls alone is blank")
        << QStringLiteral("\u202E\x01\x02\nsecond") << OptionalString(u"second"_qs);
    QTest::newRow("placeholder-like text kept")
        << QStringLiteral("[*] shopping") << OptionalString(u"[*] shopping"_qs);
}

void TestNoteTitle::titleLine()
{
    QFETCH(QString, text);
    QFETCH(OptionalString, expected);
    // The leading :: reaches the free function, which the slot of the same name hides inside the
    // class.
    QCOMPARE(::titleLine(text), expected);
}

QTEST_APPLESS_MAIN(TestNoteTitle)
#include "tst_notetitle.moc"
