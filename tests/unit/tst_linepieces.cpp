/*
 * Checks where linePieceStarts cuts a line that is too long to be held whole. The rows give a
 * line, whether it is cut, and whether its pieces must end after a blank. The test then walks the
 * starts in order and measures each piece from the start before it. The start at 0 is not in the
 * list, so an empty list means an uncut line.
 */
#include "notes/longlines.h"

#include <QTest>
#include <QTextBoundaryFinder>

namespace {

QString repeated(QStringView unit, qsizetype length)
{
    QString text;
    // Whole units are added, so the text can come out longer than asked by part of a unit. Rows
    // that need an exact length trim it with left(). An empty unit would never end the loop.
    while (text.size() < length)
        text.append(unit);
    return text;
}

} // namespace

class TestLinePieces final : public QObject {
    Q_OBJECT
private slots:
    void pieceStarts_data();
    void pieceStarts();
};

void TestLinePieces::pieceStarts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("afterBlanks");
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("short") << QStringLiteral("milk and eggs") << false << false;
    QTest::newRow("longest held whole")
        << repeated(u"word ", longestHeldLine).left(longestHeldLine) << false << false;
    QTest::newRow("one more is cut")
        << repeated(u"word ", longestHeldLine + 1).left(longestHeldLine + 1) << true << true;
    QTest::newRow("words") << repeated(u"lorem ipsum\u00a0dolor ", 100000) << true << true;
    QTest::newRow("tabs") << repeated(u"cell\t", 50000) << true << true;
    QTest::newRow("no blank") << repeated(u"x", 50000) << true << false;
    QTest::newRow("no-break spaces are no blanks") << repeated(u"ab\u00a0", 50000) << true << false;
    QTest::newRow("surrogate pairs") << repeated(u"\U0001F600", 50001) << true << false;
    QTest::newRow("accents") << repeated(u"e\u0301\u0302", 50000) << true << false;
    // The single a puts each pair at an odd index, so a cut at an even index would split one.
    QTest::newRow("pairs after an odd start")
        << QStringLiteral("a") + repeated(u"\U0001F600", 50000) << true << false;
}

// A long line is cut into pieces short enough, after a blank where the piece has one in its
// second half, and never inside a character.
void TestLinePieces::pieceStarts()
{
    QFETCH(QString, line);
    QFETCH(bool, cut);
    QFETCH(bool, afterBlanks);
    const std::vector<qsizetype> starts = linePieceStarts(line);
    QCOMPARE(!starts.empty(), cut);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, line);
    qsizetype previous = 0;
    for (const qsizetype start : starts) {
        QVERIFY2(start > previous && start - previous <= linePieceLength,
            qPrintable(QStringLiteral("%1 after %2").arg(start).arg(previous)));
        // Pieces must not be much shorter than half the limit either, or a long line would fall
        // into needlessly many.
        QVERIFY(start - previous > linePieceLength / 2 - 64);
        boundaries.setPosition(start);
        QVERIFY2(boundaries.isAtBoundary(), qPrintable(QString::number(start)));
        if (afterBlanks)
            QVERIFY(line[start - 1] == u' ' || line[start - 1] == u'\t');
        previous = start;
    }
    // For an uncut line `previous` is still 0 and this measures the whole line, otherwise the last
    // piece.
    QVERIFY(line.size() - previous <= longestHeldLine);
}

QTEST_APPLESS_MAIN(TestLinePieces)
#include "tst_linepieces.moc"
