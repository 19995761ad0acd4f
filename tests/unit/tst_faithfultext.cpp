/*
 * Checks that a note keeps its own characters although the text view holds its line breaks as
 * U+2029. faithfulText compares the text before with the edited text, keeps the old characters
 * outside the change and writes new breaks in the ending the note uses most. Pasted or dropped
 * text can be passed along, and its own endings are then used where the edit is that insertion.
 * The edited column writes ¶ for U+2029, and the test methods put the real character in before the
 * call.
 */
#include "notes/faithfultext.h"

#include <QTest>

class TestFaithfulText final : public QObject {
    Q_OBJECT
private slots:
    void edits_data();
    void edits();
    void insertedKeepsItsEndings_data();
    void insertedKeepsItsEndings();
};

// `edited` is written as the text view holds it: ¶ for its block breaks (U+2029).
void TestFaithfulText::edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("expected");

    // A no-break space, CR LF, a line separator, a paragraph separator, a lone CR and the
    // noncharacter U+FDD0, so that one string covers them together.
    const QString odd = QStringLiteral("10\u00a0km\r\nline\u2028two\u2029three\rfour\uFDD0five");
    QTest::newRow("no edit keeps every character") << odd << asTextViewHolds(odd) << odd;
    QTest::newRow("typing at the end of a CR LF note")
        << QStringLiteral("a\r\nb") << QStringLiteral("a¶bc") << QStringLiteral("a\r\nbc");
    QTest::newRow("a new line in a CR LF note")
        << QStringLiteral("a\r\nb") << QStringLiteral("a¶b¶") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("a new line next to one the note had")
        << QStringLiteral("a\r\nb") << QStringLiteral("a¶¶b") << QStringLiteral("a\r\n\r\nb");
    // Two CR LF stand against one LF, so the new break at the end becomes CR LF, while the LF
    // before d stays as it was.
    QTest::newRow("mixed endings: the most frequent")
        << QStringLiteral("a\r\nb\r\nc\nd") << QStringLiteral("a¶b¶c¶d¶")
        << QStringLiteral("a\r\nb\r\nc\nd\r\n");
    QTest::newRow("as many LF as CR LF: LF")
        << QStringLiteral("a\r\nb\nc") << QStringLiteral("a¶b¶c¶") << QStringLiteral("a\r\nb\nc\n");
    QTest::newRow("CR alone") << QStringLiteral("a\rb") << QStringLiteral("a¶b¶")
                              << QStringLiteral("a\rb\r");
    QTest::newRow("no line ending yet: LF")
        << QStringLiteral("a") << QStringLiteral("a¶b") << QStringLiteral("a\nb");
    // The word "two" stands between U+2028 and U+2029, so both direct neighbours of the edit must
    // survive it.
    QTest::newRow("edits elsewhere leave the separators and the no-break space")
        << odd << asTextViewHolds(odd).replace(QStringLiteral("two"), QStringLiteral("2"))
        << QString(odd).replace(QStringLiteral("two"), QStringLiteral("2"));
    QTest::newRow("a paragraph separator stays one")
        << QStringLiteral("a\u2029b") << QStringLiteral("a¶bc") << QStringLiteral("a\u2029bc");
    QTest::newRow("a line ending deleted")
        << QStringLiteral("a\r\nb") << QStringLiteral("ab") << QStringLiteral("ab");
    // No letter of the old text is left, yet its CR LF still decides how the new break is written.
    QTest::newRow("everything replaced")
        << QStringLiteral("x\r\ny") << QStringLiteral("p¶q") << QStringLiteral("p\r\nq");
    QTest::newRow("everything deleted") << odd << QString() << QString();
    QTest::newRow("typed into an empty note")
        << QString() << QStringLiteral("hi¶there") << QStringLiteral("hi\nthere");
    // The two characters share their high surrogate (D83D DE00 and D83D DE01), so a comparison
    // unit by unit finds the change in the middle of a pair.
    QTest::newRow("a character beyond the BMP changed")
        << QStringLiteral("\U0001F600\r\n") << QStringLiteral("\U0001F601¶")
        << QStringLiteral("\U0001F601\r\n");
}

void TestFaithfulText::edits()
{
    QFETCH(QString, before);
    QFETCH(QString, edited);
    QFETCH(QString, expected);
    edited.replace(u'¶', QChar(QChar::ParagraphSeparator));
    QCOMPARE(faithfulText(before, edited), expected);
}

void TestFaithfulText::insertedKeepsItsEndings_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    // Typed into an empty note, a break becomes LF, as a row of edits shows. Here the CR LF can
    // only come from the paste.
    QTest::newRow("CR LF pasted into an empty note")
        << QString() << QStringLiteral("a¶b") << QStringLiteral("a\r\nb")
        << QStringLiteral("a\r\nb");
    QTest::newRow("mixed endings pasted into an LF note")
        << QStringLiteral("x\ny") << QStringLiteral("x¶1¶2¶3¶y")
        << QStringLiteral("1\r2\r\n3\u2029") << QStringLiteral("x\n1\r2\r\n3\u2029y");
    // The edit put in "q¶" but the paste was "1¶", so the paste is not used and the new break is
    // the note's LF.
    QTest::newRow("what was changed is not what was pasted: the note's ending") << QStringLiteral(
        "x\ny") << QStringLiteral("x¶q¶y") << QStringLiteral("1\r\n") << QStringLiteral("x\nq\ny");
}

// A paste or a drop keeps the characters it brought, where the edit is that insertion.
void TestFaithfulText::insertedKeepsItsEndings()
{
    QFETCH(QString, before);
    QFETCH(QString, edited);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    edited.replace(u'¶', QChar(QChar::ParagraphSeparator));
    // Two insertions are offered and the first fits no row, so the right one has to be found by
    // its text.
    const std::array<InsertedText, 2> came{
        insertedText(QStringLiteral("other\r\ntext")), insertedText(inserted)};
    QCOMPARE(
        faithfulText(before, edited, usualLineEnding(lineEndingCounts(before)), came), expected);
}

QTEST_APPLESS_MAIN(TestFaithfulText)
#include "tst_faithfultext.moc"
