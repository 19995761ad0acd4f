#include "failingreads.h"
#include "scratchfiles.h"

#include "storage/closednotes.h"
#include "storage/closednoteslist.h"
#include "storage/closednotesstore.h"
#include "storage/notesstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

Q_DECLARE_METATYPE(std::vector<ClosedNote>)

namespace {

// In milliseconds. One day, 86,400,000, fits in 32 bits, but the 100 days used below are
// 8,640,000,000 and do not, so the type is 64 bits wide.
constexpr qint64 day = qint64(24) * 60 * 60 * 1000;
// A fixed instant, so that no result depends on the machine's clock.
constexpr qint64 now = qint64(1800000000000);

// `count` notes closed `age` apart, the newest `newest` ago.
std::vector<ClosedNote> closedEvery(int count, qint64 age, qint64 newest = 0)
{
    std::vector<ClosedNote> out;
    out.reserve(static_cast<std::size_t>(count));
    // N0 is the newest and each next note is one `age` older: newest first, the order that
    // withClosed must keep.
    for (int i = 0; i < count; ++i)
        out.push_back({{"N" + std::to_string(i), "text", "f"}, now - newest - i * age});
    return out;
}

} // namespace

class TestClosedNotes final : public QObject {
    Q_OBJECT
private slots:
    void kept_data();
    void kept();
    void worthKeeping_data();
    void worthKeeping();
    void unionOfBoth_data();
    void unionOfBoth();
    void roundTrips();
    void encodesTheNotesRecord();
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void store();
    void list();
    void reopenedStaysForgotten();
    void sharesTheNotesDirectory();
    void startClearsLeftovers();
};

// Two computers' closed notes, "ID@TIME" newest first, as one: the same on both computers.
void TestClosedNotes::unionOfBoth_data()
{
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("together");
    QTest::newRow("each closed one") << "A@5"
                                     << "B@3"
                                     << "A@5|B@3";
    QTest::newRow("theirs newer") << "A@5|C@1"
                                  << "B@9"
                                  << "B@9|A@5|C@1";
    QTest::newRow("the same closing in both: once") << "A@5|B@3"
                                                    << "B@3"
                                                    << "A@5|B@3";
    QTest::newRow("one note closed twice, once on each") << "A@5"
                                                         << "A@7"
                                                         << "A@7|A@5";
    QTest::newRow("closed at the same moment: by id") << "B@5"
                                                      << "A@5"
                                                      << "A@5|B@5";
    QTest::newRow("none there") << "A@5"
                                << ""
                                << "A@5";
    QTest::newRow("none here") << ""
                               << "A@5"
                               << "A@5";
}

void TestClosedNotes::unionOfBoth()
{
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(QString, together);
    const auto list = [](const QString &text) {
        std::vector<ClosedNote> closed;
        for (const QString &entry : text.split(u'|', Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(u'@');
            closed.push_back({{parts[0].toStdString(), "text of " + parts[0].toStdString(), "f"},
                now - day + parts[1].toLongLong()});
        }
        return closed;
    };
    QCOMPARE(unionOfClosed(list(ours), list(theirs), now), list(together));
    // Either way round, the same list.
    QCOMPARE(unionOfClosed(list(theirs), list(ours), now), list(together));
    // What neither keeps goes: the 50 newest, or those of the last 30 days.
    const std::vector<ClosedNote> old = closedEvery(40, day, 31 * day);
    const std::vector<ClosedNote> more = closedEvery(40, day, 31 * day + day / 2);
    QCOMPARE(unionOfClosed(old, more, now).size(), closedNotesKept);
}

void TestClosedNotes::kept_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<qint64>("apart");
    QTest::addColumn<qint64>("newest");
    QTest::addColumn<int>("after");
    // The last 50 or 30 days, whichever keeps more.
    QTest::newRow("few") << 3 << day << qint64(0) << 4;
    QTest::newRow("many, all recent") << 80 << qint64(60000) << qint64(0) << 81;
    // All are older than 30 days, so the count decides: the new note and the 49 newest of the
    // others make 50.
    QTest::newRow("many, all old") << 80 << day << 31 * day << 50;
    // Half a day apart, N60 is exactly 30 days old and still kept. N0 to N60 are 61 notes, and the
    // new one makes 62.
    QTest::newRow("many, some recent") << 80 << day / 2 << qint64(0) << 62;
    QTest::newRow("few and old") << 10 << day << 100 * day << 11;
}

void TestClosedNotes::kept()
{
    QFETCH(int, before);
    QFETCH(qint64, apart);
    QFETCH(qint64, newest);
    QFETCH(int, after);
    const std::vector<ClosedNote> closed
        = withClosed(closedEvery(before, apart, newest), {{"NEW", "x", "f"}, now}, now);
    QCOMPARE(int(closed.size()), after);
    QCOMPARE(closed.front().note.id, std::string("NEW"));
    // What goes is the oldest, and the order stays.
    for (std::size_t i = 1; i < closed.size(); ++i) {
        // The new note is at index 0, so index i must hold N(i - 1). A note dropped anywhere but
        // at the end would show here.
        QCOMPARE(closed[i].note.id, "N" + std::to_string(i - 1));
        QVERIFY(closed[i].closedAt <= closed[i - 1].closedAt);
    }
}

void TestClosedNotes::worthKeeping_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("worth");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("white space") << QByteArray(" \t\r\n\n ") << false;
    QTest::newRow("a letter") << QByteArray("\n x") << true;
    QTest::newRow("outside ASCII") << QByteArray("\xC3\xA9") << true;
}

void TestClosedNotes::worthKeeping()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, worth);
    // The leading :: picks the function under test, since the test method of the same name hides
    // it here.
    QCOMPARE(::worthKeeping({"A", text.toStdString(), "f"}), worth);
}

void TestClosedNotes::roundTrips()
{
    // The record of empty strings closed at time 0 must come back too: decoding does not leave out
    // notes that worthKeeping would turn down.
    const std::vector<ClosedNote> closed = {
        {{"A1", "Milk\r\nand \"eggs\" / \xE2\x82\xAC \t", "{{200, 200}, {240, 220}}", "yellow"},
            now},
        {{"", "", "", ""}, 0},
        {{"B2", std::string(100000, 'x'), "{{-1440, 5}, {1, 1}}"}, now - 40 * day},
    };
    const std::string encoded = encodeClosedNotes(closed);
    QCOMPARE(decodeClosedNotes(encoded), std::optional(closed));
    // An empty list is a value, unlike the empty optional that stands for refused text.
    QCOMPARE(decodeClosedNotes("[]"), std::optional(std::vector<ClosedNote>()));
}

// Each element is the record as the notes file writes it, with its closing time after it.
void TestClosedNotes::encodesTheNotesRecord()
{
    const std::vector<ClosedNote> closed = {
        {{"A1", "a/b \"c\"", "{{1, 2}, {3, 4}}", "blue"}, now},
        {{"B2", "", "f"}, -5},
    };
    QCOMPARE(QByteArray::fromStdString(encodeClosedNotes(closed)),
        QByteArray(R"([{"id":"A1","text":"a\/b \"c\"","frame":"{{1, 2}, {3, 4}}","color":"blue",)"
                   R"("closed":1800000000000},{"id":"B2","text":"","frame":"f","closed":-5}])"));
    QCOMPARE(QByteArray::fromStdString(encodeClosedNotes({})), QByteArray("[]"));
}

void TestClosedNotes::reads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::vector<ClosedNote>>("closed");
    // As earlier versions wrote the file: members in alphabetical order, slashes as they are.
    QTest::newRow("members in alphabetical order")
        << QByteArray(R"([{"closed":1800000000000,"color":"yellow","frame":"{{1, 2}, {3, 4}}",)"
                      R"("id":"A1","text":"a/b"},{"closed":5,"frame":"f","id":"B2","text":""}])")
        << std::vector<ClosedNote>{
               {{"A1", "a/b", "{{1, 2}, {3, 4}}", "yellow"}, now}, {{"B2", "", "f"}, 5}};
    QTest::newRow("a closing time with a fraction or an exponent")
        << QByteArray(R"([{"id":"A","text":"t","frame":"f","closed":1.8e12},)"
                      R"({"id":"B","text":"t","frame":"f","closed":-7.9}])")
        << std::vector<ClosedNote>{{{"A", "t", "f"}, now}, {{"B", "t", "f"}, -7}};
    QTest::newRow("white space and other members") << QByteArray(
        "[ {\"closed\" : 5 , \"id\":\"A\",\"text\":\"t\",\"frame\":\"f\","
        "\"more\":[1,{}]} ]") << std::vector<ClosedNote>{{{"A", "t", "f"}, 5}};
}

void TestClosedNotes::reads()
{
    QFETCH(QByteArray, json);
    QFETCH(std::vector<ClosedNote>, closed);
    QCOMPARE(decodeClosedNotes(json.toStdString()), std::optional(closed));
}

void TestClosedNotes::refuses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("an object") << QByteArray(R"({"id":"A"})");
    QTest::newRow("no closing time") << QByteArray(R"([{"id":"A","text":"t","frame":"f"}])");
    QTest::newRow("text a number") << QByteArray(R"([{"id":"A","text":1,"frame":"f","closed":5}])");
    QTest::newRow("an element not an object") << QByteArray(R"([1])");
    QTest::newRow("a closing time as text")
        << QByteArray(R"([{"id":"A","text":"t","frame":"f","closed":"5"}])");
    QTest::newRow("a closing time beyond any integer")
        << QByteArray(R"([{"id":"A","text":"t","frame":"f","closed":1e300}])");
    QTest::newRow("a closing time not a JSON number")
        << QByteArray(R"([{"id":"A","text":"t","frame":"f","closed":+5}])");
}

void TestClosedNotes::refuses()
{
    QFETCH(QByteArray, json);
    QVERIFY(!decodeClosedNotes(json.toStdString()));
}

void TestClosedNotes::store()
{
    QTemporaryDir dir;
    NotesFile notes(dir.path());
    QVERIFY(notes.ensureDirectory());
    ClosedNotesStore closed(notes);
    QCOMPARE(closed.read(), std::optional(std::vector<ClosedNote>()));
    const std::vector<ClosedNote> two
        = {{{"B", "second", "g", "blue"}, now + 1000}, {{"A", "first", "f"}, now}};
    QVERIFY(closed.write(two).ok);
    const QString path = dir.path() + QStringLiteral("/closed-notes.json");
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(closed.read(), std::optional(two));

    // Another program's version is kept beside it by the next write, as the notes file's is.
    const QString theirs = dir.path() + QStringLiteral("/theirs");
    QVERIFY(putFile(theirs, "[]"));
    QCOMPARE(
        ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
    const NotesFileWrite written = closed.write({two[1]});
    QVERIFY2(written.ok, qPrintable(written.reason));
    QVERIFY(written.keptCopy.startsWith(path + QStringLiteral(".conflict-")));
    QCOMPARE(contents(written.keptCopy), QByteArray("[]"));
    // What it wrote itself, swapped out by the next write, makes none.
    QVERIFY(closed.write(two).ok);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("closed-notes.json.*")}).size(), 1);

    // A file that does not decode is kept aside, not overwritten.
    QVERIFY(putFile(path, "[{\"id\":"));
    QCOMPARE(closed.read(), std::optional(std::vector<ClosedNote>()));
    const QStringList aside
        = QDir(dir.path()).entryList({QStringLiteral("closed-notes.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(contents(dir.path() + QLatin1Char('/') + aside[0]), QByteArray("[{\"id\":"));
    QVERIFY(closed.write({two[0]}).ok);
    QCOMPARE(closed.read(), std::optional(std::vector<ClosedNote>{two[0]}));

    // One that could not be read, tried again as at a start, is not replaced while it cannot be.
    failReads(closedNotesFileName, EIO, 0, 100);
    QCOMPARE(closed.read(), std::nullopt);
    failReads({}, 0, 0, 0);
    QVERIFY(!closed.unavailable().isEmpty());
    const NotesFileWrite refused = closed.write(two);
    QVERIFY(!refused.ok);
    QVERIFY(!refused.reason.isEmpty());
    QCOMPARE(closed.read(), std::optional(std::vector<ClosedNote>{two[0]}));
}

// The list a run keeps: each change reaches the file, and a note reopened is forgotten only once a
// write of a save made after the reopen worked.
void TestClosedNotes::list()
{
    QTemporaryDir dir;
    NotesStore store{NotesFile(dir.path())};
    const QString path = dir.path() + QStringLiteral("/closed-notes.json");
    QVERIFY(putFile(path, QByteArray::fromStdString(encodeClosedNotes({{{"O", "old", "f"}, 5}}))));
    ClosedNotesList list(store);
    list.load();
    QCOMPARE(list.notes(), (std::vector<ClosedNote>{{{"O", "old", "f"}, 5}}));
    const auto onFile = [&] {
        store.finishWriting();
        return decodeClosedNotes(contents(path).toStdString());
    };

    QVERIFY(!list.keep({"E", " \n", "f"}, now));
    QVERIFY(list.keep({"A", "first", "f"}, now));
    QVERIFY(list.keep({"B", "second", "g"}, now + 1));
    const std::vector<ClosedNote> three
        = {{{"B", "second", "g"}, now + 1}, {{"A", "first", "f"}, now}, {{"O", "old", "f"}, 5}};
    QCOMPARE(list.notes(), three);
    QCOMPARE(onFile(), std::optional(three));

    const auto bOpen = [](const std::string &id) { return id == "B"; };
    const auto noneOpen = [](const std::string &) { return false; };
    QCOMPARE(list.newestNotOpen(bOpen), std::optional(three[1]));
    QCOMPARE(list.newestNotOpen(noneOpen), std::optional(three[0]));
    QCOMPARE(list.newestNotOpen([](const std::string &) { return true; }), std::nullopt);
    QCOMPARE(list.find("A", now, bOpen), std::optional(three[1]));
    QCOMPARE(list.find("B", now + 1, bOpen), std::nullopt);
    QCOMPARE(list.find("A", now + 1, noneOpen), std::nullopt);

    // Reopened by the save with ticket 3: neither a failed write nor an earlier one forgets it.
    list.reopened(three[1], 3, now + 2);
    list.written(false, 3);
    list.written(true, 2);
    QCOMPARE(list.notes(), three);
    list.written(true, 4);
    const std::vector<ClosedNote> two = {three[0], three[2]};
    QCOMPARE(list.notes(), two);
    QCOMPARE(onFile(), std::optional(two));
}

// A note reopened here, once its save is written, is forgotten with its other closings of the same
// text (the other computer's, and this side's of the close that came from there), and the other
// computer's older closed notes do not bring them back: Reopen Closed Note cannot open its text a
// second time. A closing of its after the reopen, or of another text of it, is kept.
void TestClosedNotes::reopenedStaysForgotten()
{
    QTemporaryDir dir;
    NotesStore store{NotesFile(dir.path())};
    const QString path = dir.path() + QStringLiteral("/closed-notes.json");
    const ClosedNote there{{"X", "Eggs", "f"}, 100};
    const ClosedNote here{{"X", "Eggs", "g"}, 200};
    const ClosedNote old{{"O", "old", "f"}, 5};
    QVERIFY(putFile(path, QByteArray::fromStdString(encodeClosedNotes({here, there, old}))));
    ClosedNotesList list(store);
    list.load();
    const auto onFile = [&] {
        store.finishWriting();
        return decodeClosedNotes(contents(path).toStdString());
    };

    list.reopened(here, 1, 300);
    list.written(true, 1);
    QCOMPARE(list.notes(), std::vector<ClosedNote>{old});
    QCOMPARE(onFile(), std::optional(std::vector<ClosedNote>{old}));

    // The other computer's file, written before it had the reopen.
    const ClosedNote other{{"Y", "Other", "f"}, 150};
    list.merged({there, other, old}, 400);
    QCOMPARE(list.notes(), (std::vector<ClosedNote>{other, old}));
    QCOMPARE(onFile(), std::optional(std::vector<ClosedNote>{other, old}));

    const ClosedNote closedAgain{{"X", "Eggs", "h"}, 350};
    const ClosedNote olderText{{"X", "Eggs and ham", "f"}, 90};
    list.merged({closedAgain, there, olderText}, 400);
    QCOMPARE(list.notes(), (std::vector<ClosedNote>{closedAgain, other, olderText, old}));
    QCOMPARE(onFile(), std::optional(std::vector<ClosedNote>{closedAgain, other, olderText, old}));
}

// The closed notes live in the directory the notes file holds, wherever its path leads later.
void TestClosedNotes::sharesTheNotesDirectory()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/notes");
    const QString moved = tmp.path() + QStringLiteral("/moved");
    NotesFile notes(dir);
    QVERIFY(notes.ensureDirectory());
    ClosedNotesStore closed(notes);
    // From here on the old path leads to a new, empty directory. Both writes below must still land
    // in the moved one, which shows that neither looks the path up again.
    QVERIFY(QDir().rename(dir, moved));
    QVERIFY(QDir().mkdir(dir));
    QVERIFY(closed.write({{{"A", "first", "f"}, now}}).ok);
    QVERIFY(notes.write("[]").ok);
    QCOMPARE(entries(moved), (QStringList{"closed-notes.json", "notes.json"}));
    QCOMPARE(entries(dir), QStringList());
}

// The start clears what cut-short saves of the closed notes left, as it does for the notes file.
void TestClosedNotes::startClearsLeftovers()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const auto put = [&](const std::string &name, const QByteArray &bytes) {
        QVERIFY(putFile(dir + QLatin1Char('/') + QString::fromStdString(name), bytes));
    };
    const std::string name = closedNotesFileName;
    const QByteArray file = R"([{"id":"A","text":"t","frame":"f","closed":5}])";
    put(name, file);
    put(AtomicFile::writingName(name, "Zq81xTab12CD"), "[{");
    put(AtomicFile::writingName("notes.json", "ab12CDZq81xT"), "[{");
    // One that held the file's bytes goes; one that held another program's is kept.
    const std::string was = AtomicFile::tagOf(file.toStdString());
    const std::string becomes = AtomicFile::tagOf("[]");
    put(AtomicFile::writtenName(name, "Ke3pT0vB9xWq", was, becomes), file);
    put(AtomicFile::writtenName(name, "Ke3pT0vB9xWr", was, becomes), "[\"another\"]");
    put("closed-notes.json.backup", "[]");
    NotesStore store{NotesFile(dir)};
    QVERIFY(!store.preload());
    QCOMPARE(store.clearLeftovers(), 3);
    const QStringList kept = QDir(dir).entryList({QStringLiteral("closed-notes.json.conflict-*")});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(contents(dir + QLatin1Char('/') + kept[0]), QByteArray("[\"another\"]"));
    QCOMPARE(entries(dir), (QStringList{"closed-notes.json", "closed-notes.json.backup", kept[0]}));
    QCOMPARE(store.loadClosed(), (std::vector<ClosedNote>{{{"A", "t", "f"}, 5}}));
}

QTEST_APPLESS_MAIN(TestClosedNotes)
#include "tst_closednotes.moc"
