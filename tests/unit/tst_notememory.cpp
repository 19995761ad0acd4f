#include "notes/longlines.h"
#include "notes/notememory.h"

#include <QTest>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::vector<NoteMemory>)

// What a start reckons opening notes takes: the blocks a text is held in, and what opening all
// the notes, one after another, takes at most.
class TestNoteMemory final : public QObject {
    Q_OBJECT
private slots:
    void mostViewBlocks_data();
    void mostViewBlocks();
    void memoryToOpen_data();
    void memoryToOpen();
    void noteMemoryGrowsWithTheNote();
};

void TestNoteMemory::mostViewBlocks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint64>("blocks");

    // A line longer than held whole is cut into pieces of half a piece's length at least.
    const qsizetype leastPiece = linePieceLength / 2;
    QTest::newRow("empty") << QByteArray() << quint64(1);
    QTest::newRow("one line") << QByteArray("one") << quint64(1);
    QTest::newRow("LF") << QByteArray("one\ntwo") << quint64(2);
    QTest::newRow("CR LF is one break") << QByteArray("one\r\ntwo\r\n") << quint64(3);
    QTest::newRow("lone CRs") << QByteArray("a\rb\r\r") << quint64(4);
    QTest::newRow("CR, LF and CR LF") << QByteArray("\n\r\r\n\n\r\n\r") << quint64(7);
    QTest::newRow("U+2029, U+FDD0, U+FDD1") << QByteArray("a\u2029b\uFDD0c\uFDD1d") << quint64(4);
    QTest::newRow("U+2028 breaks no block") << QByteArray("a\u2028b\u2028") << quint64(1);
    QTest::newRow("a line of one piece's least length")
        << QByteArray(leastPiece - 1, 'x') << quint64(1);
    QTest::newRow("a line of three times that") << QByteArray(3 * leastPiece, 'x') << quint64(4);
    QTest::newRow("lines and a long line")
        << QByteArray("a\nb\n").append(QByteArray(2 * leastPiece, 'y')) << quint64(5);
}

void TestNoteMemory::mostViewBlocks()
{
    QFETCH(QByteArray, text);
    QFETCH(quint64, blocks);
    QCOMPARE(
        quint64(::mostViewBlocks(std::string_view(text.constData(), std::size_t(text.size())))),
        blocks);
}

void TestNoteMemory::memoryToOpen_data()
{
    QTest::addColumn<std::vector<NoteMemory>>("notes");
    QTest::addColumn<quint64>("memory");

    // What each note keeps adds up; what making one takes for a moment is needed for one at a
    // time, the largest.
    QTest::newRow("none") << std::vector<NoteMemory>{} << quint64(0);
    QTest::newRow("one") << std::vector<NoteMemory>{{10, 5}} << quint64(15);
    QTest::newRow("three") << std::vector<NoteMemory>{{10, 5}, {20, 30}, {1, 7}}
                           << quint64(10 + 20 + 1 + 30);
    QTest::newRow("the largest making last")
        << std::vector<NoteMemory>{{4, 1}, {4, 2}, {4, 90}} << quint64(12 + 90);
}

void TestNoteMemory::memoryToOpen()
{
    QFETCH(std::vector<NoteMemory>, notes);
    QFETCH(quint64, memory);
    QCOMPARE(quint64(::memoryToOpen(notes)), memory);
}

// A note takes more for more text, more lines and more pixels; making it, for more text.
void TestNoteMemory::noteMemoryGrowsWithTheNote()
{
    const NoteMemory small = noteMemory("abc", 100);
    QVERIFY(noteMemory("abcd", 100).kept > small.kept);
    QVERIFY(noteMemory("a\nb", 100).kept > small.kept);
    QVERIFY(noteMemory("abc", 101).kept > small.kept);
    QVERIFY(noteMemory("abcd", 100).making > small.making);
    QCOMPARE(noteMemory("abc", 5000).making, small.making);
}

QTEST_APPLESS_MAIN(TestNoteMemory)
#include "tst_notememory.moc"
