#include "storage/closednotes.h"
#include "storage/closednotesstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr qint64 day = qint64(24) * 60 * 60 * 1000;
constexpr qint64 now = qint64(1800000000000);

// `count` notes closed `age` apart, the newest `newest` ago.
std::vector<ClosedNote> closedEvery(int count, qint64 age, qint64 newest = 0)
{
    std::vector<ClosedNote> out;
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
    void roundTrips();
    void refuses_data();
    void refuses();
    void store();
};

void TestClosedNotes::kept_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<qint64>("apart");
    QTest::addColumn<qint64>("newest");
    QTest::addColumn<int>("after");
    // The last 50 or 30 days, whichever keeps more.
    QTest::newRow("few") << 3 << day << qint64(0) << 4;
    QTest::newRow("many, all recent") << 80 << qint64(60000) << qint64(0) << 81;
    QTest::newRow("many, all old") << 80 << day << 31 * day << 50;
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
    QCOMPARE(::worthKeeping({"A", text.toStdString(), "f"}), worth);
}

void TestClosedNotes::roundTrips()
{
    const std::vector<ClosedNote> closed = {
        {{"A1", "Milk\r\nand \"eggs\" / \xE2\x82\xAC \t", "{{200, 200}, {240, 220}}", "yellow"},
            now},
        {{"", "", "", ""}, 0},
        {{"B2", std::string(100000, 'x'), "{{-1440, 5}, {1, 1}}"}, now - 40 * day},
    };
    const std::string encoded = encodeClosedNotes(closed);
    QCOMPARE(decodeClosedNotes(encoded), std::optional(closed));
    QCOMPARE(decodeClosedNotes("[]"), std::optional(std::vector<ClosedNote>()));
}

void TestClosedNotes::refuses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("an object") << QByteArray(R"({"id":"A"})");
    QTest::newRow("no closing time") << QByteArray(R"([{"id":"A","text":"t","frame":"f"}])");
    QTest::newRow("text a number") << QByteArray(R"([{"id":"A","text":1,"frame":"f","closed":5}])");
    QTest::newRow("an element not an object") << QByteArray(R"([1])");
}

void TestClosedNotes::refuses()
{
    QFETCH(QByteArray, json);
    QVERIFY(!decodeClosedNotes(json.toStdString()));
}

void TestClosedNotes::store()
{
    QTemporaryDir dir;
    qint64 clock = now;
    ClosedNotesStore closed(dir.path(), [&] { return clock; });
    QVERIFY(closed.list().empty());
    QVERIFY(closed.keep({"A", "first", "f"}));
    clock += 1000;
    QVERIFY(closed.keep({"B", "second", "g", "blue"}));
    const QString path = dir.path() + QStringLiteral("/closed-notes.json");
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600U);
    std::vector<ClosedNote> listed = closed.list();
    QCOMPARE(listed.size(), std::size_t(2));
    QCOMPARE(listed[0], (ClosedNote{{"B", "second", "g", "blue"}, now + 1000}));
    QCOMPARE(listed[1].note.id, std::string("A"));
    QVERIFY(closed.forget("B", now + 1000));
    QCOMPARE(closed.list().size(), std::size_t(1));
    // Another closing time of the same note is not that one.
    QVERIFY(closed.forget("A", now + 5));
    QCOMPARE(closed.list().size(), std::size_t(1));

    // A file that does not decode is kept aside, not overwritten.
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("[{\"id\":");
    damaged.close();
    QVERIFY(closed.list().empty());
    const QStringList aside
        = QDir(dir.path()).entryList({QStringLiteral("closed-notes.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(closed.keep({"C", "third", "h"}));
    QCOMPARE(closed.list().size(), std::size_t(1));
}

QTEST_APPLESS_MAIN(TestClosedNotes)
#include "tst_closednotes.moc"
