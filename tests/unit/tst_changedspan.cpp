/*
 * Checks that changedSpan finds the single stretch in which two texts differ, given as where it
 * starts, how much goes and how much comes in its place. Each row passes through span() twice,
 * first as QString against the row's numbers, then as UTF-8, where offsets count bytes and so only
 * the characters cut out are compared. The later rows hold the span to whole characters and whole
 * CR LF pairs, even where a plain comparison of units or bytes would stop inside one.
 */
#include "storage/changedspan.h"

#include <QTest>

class TestChangedSpan final : public QObject {
    Q_OBJECT
private slots:
    void span_data();
    void span();
};

// The span in the text view's UTF-16 units; the notes file's UTF-8 must give the same characters.
void TestChangedSpan::span_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("added");

    // The common start takes the whole text, so the empty span lies at 3, not at 0.
    QTest::newRow("equal: nothing at the end") << "abc"
                                               << "abc" << 3 << 0 << 0;
    QTest::newRow("both empty") << ""
                                << "" << 0 << 0 << 0;
    QTest::newRow("typed at the end") << "abc"
                                      << "abcd" << 3 << 0 << 1;
    QTest::newRow("typed at the start") << "abc"
                                        << "xabc" << 0 << 0 << 1;
    QTest::newRow("typed in the middle") << "abcd"
                                         << "abXYcd" << 2 << 0 << 2;
    QTest::newRow("deleted in the middle") << "abcd"
                                           << "ad" << 1 << 2 << 0;
    QTest::newRow("a word replaced") << "the cat sat"
                                     << "the dog sat" << 4 << 3 << 3;
    QTest::newRow("everything replaced") << "abc"
                                         << "xyz" << 0 << 3 << 3;
    QTest::newRow("emptied") << "abc"
                             << "" << 0 << 3 << 0;
    QTest::newRow("typed into an empty note") << ""
                                              << "hi" << 0 << 0 << 2;
    // An insertion at 0 or 1 would give the same text; the row fixes the choice at 2.
    QTest::newRow("a letter doubled: after the common start") << "aa"
                                                              << "aaa" << 2 << 0 << 1;
    QTest::newRow("two edits far apart: one span over both") << "one two three"
                                                             << "One two threE" << 0 << 13 << 13;
    QTest::newRow("around characters beyond the BMP") << "\U0001F600a\U0001F600"
                                                      << "\U0001F600b\U0001F600" << 2 << 1 << 1;
    // The pairs are D83D DE00 and D83D DE01: unit by unit the span would be 2, 1, 1 and begin
    // inside a pair.
    QTest::newRow("the same first half of a surrogate pair: the pair whole")
        << "x\U0001F600"
        << "x\U0001F601" << 1 << 2 << 2;
    // Both pairs end in DC00, which must not count towards the common end.
    QTest::newRow("the same second half of a surrogate pair: the pair whole")
        << "\U00010000x"
        << "\U0001F400x" << 0 << 2 << 2;
    // The bytes are C3 A9 and C3 A8, so the shared C3 must stay in the byte span.
    QTest::newRow("the same first byte in UTF-8") << "a\u00e9"
                                                  << "a\u00e8" << 1 << 1 << 1;
    QTest::newRow("the same last byte in UTF-8") << "\u00e9b"
                                                 << "\u00a9b" << 0 << 1 << 1;
    // Unit by unit this is an LF inserted at 2; the span steps back to 1 to take in the CR.
    QTest::newRow("an LF after a CR at the end: the CR LF whole") << "a\r"
                                                                  << "a\r\n"
                                                                  << 1 << 1 << 2;
    QTest::newRow("a CR before an LF at the start: the CR LF whole") << "\nb"
                                                                     << "\r\nb" << 0 << 1 << 2;
    QTest::newRow("a line typed between CR LF lines") << "a\r\nb"
                                                      << "a\r\nx\r\nb" << 3 << 0 << 3;
    // Not just the CR removed (1, 1, 0): the LF counts on both sides.
    QTest::newRow("a CR LF made an LF") << "a\r\nb"
                                        << "a\nb" << 1 << 2 << 1;
}

void TestChangedSpan::span()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, from);
    QFETCH(int, removed);
    QFETCH(int, added);

    const ChangedSpan span = changedSpan(before, after);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(span, (ChangedSpan{std::size_t(from), std::size_t(removed), std::size_t(added)}));
    // Replacing the span gives the new text.
    QCOMPARE(before.left(from) + after.mid(from, added) + before.mid(from + removed), after);

    const std::string before8 = before.toStdString();
    const std::string after8 = after.toStdString();
    const ChangedSpan bytes = changedSpan(std::string_view(before8), std::string_view(after8));
    // A span that cut a UTF-8 sequence would decode to replacement characters and fail here.
    QCOMPARE(QString::fromStdString(before8.substr(0, bytes.from)), before.left(from));
    QCOMPARE(QString::fromStdString(before8.substr(bytes.from, bytes.removed)),
        before.mid(from, removed));
    // The same start serves the new text, since what precedes the span is common to both.
    QCOMPARE(
        QString::fromStdString(after8.substr(bytes.from, bytes.added)), after.mid(from, added));
}

QTEST_APPLESS_MAIN(TestChangedSpan)
#include "tst_changedspan.moc"
