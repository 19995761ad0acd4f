#include "storage/noteswriter.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A snapshot of one note whose text tells which save it was.
SharedSnapshot snapshot(int serial)
{
    return std::make_shared<const NotesSnapshot>(NotesSnapshot{
        std::make_shared<const SavedNote>(SavedNote{"A1", std::to_string(serial), ""})});
}

int serialOf(const NotesSnapshot &notes)
{
    return std::stoi(notes.at(0)->text);
}

// A writer whose disk takes its time, or waits until it is let go: what it wrote, and the
// outcomes it gave, in order.
struct SlowDisk {
    std::chrono::milliseconds perWrite{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int started = 0;
    std::vector<int> written;
    std::vector<int> outcomes;
    std::vector<NotesWriter::Ticket> tickets;

    NotesFileWrite write(const NotesSnapshot &notes)
    {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [this] { return !held; });
        lock.unlock();
        std::this_thread::sleep_for(perWrite);
        lock.lock();
        written.push_back(serialOf(notes));
        NotesFileWrite result;
        result.ok = true;
        result.reason = QString::number(serialOf(notes));
        return result;
    }
    void outcome(const NotesFileWrite &result, NotesWriter::Ticket ticket)
    {
        const std::lock_guard lock(mutex);
        outcomes.push_back(result.reason.toInt());
        tickets.push_back(ticket);
    }
    void hold()
    {
        const std::lock_guard lock(mutex);
        held = true;
    }
    void letGo()
    {
        {
            const std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    void waitForWrites(int count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started >= count; });
    }
    // A write beside the notes, told apart by a negative serial; it waits while held too.
    NotesWriter::BesideWrite beside(int serial)
    {
        return [this, serial] {
            std::unique_lock lock(mutex);
            ++started;
            changed.notify_all();
            changed.wait(lock, [this] { return !held; });
            written.push_back(serial);
        };
    }
    NotesWriter writer()
    {
        return {[this](const NotesSnapshot &notes, NotesWriter::Ticket) { return write(notes); },
            [this](const NotesFileWrite &result, NotesWriter::Ticket ticket) {
                outcome(result, ticket);
            }};
    }
};

} // namespace

class TestNotesWriter final : public QObject {
    Q_OBJECT

private slots:
    void writesInOrderEndingWithTheNewest_data();
    void writesInOrderEndingWithTheNewest();
    void finishWaitsForTheWriteInFlight_data();
    void finishWaitsForTheWriteInFlight();
    void endingWritesWhatWasHandedOver();
    void besideWritesGoFirst();
    void givingMemoryBackDelaysNoWrite();
};

void TestNotesWriter::writesInOrderEndingWithTheNewest_data()
{
    QTest::addColumn<int>("perWriteMs");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("mustSkip");
    QTest::newRow("all at once, on a slow disk") << 20 << 0 << true;
    QTest::newRow("a save every 2 ms, 10 ms writes") << 10 << 2 << true;
    QTest::newRow("saves as fast as the writes") << 3 << 3 << false;
    QTest::newRow("saves slower than the writes") << 0 << 4 << false;
}

// Saves handed over faster than the disk takes them: written in the order given, the newest
// last, and those that came while a write was in flight coalesced into the newest.
void TestNotesWriter::writesInOrderEndingWithTheNewest()
{
    QFETCH(int, perWriteMs);
    QFETCH(int, gapMs);
    QFETCH(bool, mustSkip);
    constexpr int saves = 40;
    SlowDisk disk;
    disk.perWrite = std::chrono::milliseconds(perWriteMs);
    NotesWriter writer = disk.writer();
    for (int serial = 1; serial <= saves; ++serial) {
        QCOMPARE(writer.submit(snapshot(serial)), NotesWriter::Ticket(serial));
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    writer.finish();
    const std::lock_guard lock(disk.mutex);
    QVERIFY(!disk.written.empty());
    for (std::size_t i = 1; i < disk.written.size(); ++i)
        QVERIFY2(disk.written[i - 1] < disk.written[i], "a save was written after a newer one");
    QCOMPARE(disk.written.back(), saves);
    // Each write's outcome, given right after it, with the ticket of what it wrote.
    QCOMPARE(disk.outcomes, disk.written);
    QCOMPARE(
        disk.tickets, std::vector<NotesWriter::Ticket>(disk.written.begin(), disk.written.end()));
    if (mustSkip)
        QVERIFY2(disk.written.size() < saves / 2, "saves made during a write did not coalesce");
}

void TestNotesWriter::finishWaitsForTheWriteInFlight_data()
{
    QTest::addColumn<std::vector<int>>("waiting");
    QTest::addColumn<std::vector<int>>("written");
    QTest::newRow("newer saves waiting") << std::vector<int>{2, 3} << std::vector<int>{1, 3};
    QTest::newRow("nothing waiting") << std::vector<int>{} << std::vector<int>{1};
}

// finish() returns only once the newest save is written, however long the disk holds the write
// in flight, whether or not newer saves wait behind it.
void TestNotesWriter::finishWaitsForTheWriteInFlight()
{
    QFETCH(std::vector<int>, waiting);
    QFETCH(std::vector<int>, written);
    SlowDisk disk;
    NotesWriter writer = disk.writer();
    disk.hold();
    writer.submit(snapshot(1));
    disk.waitForWrites(1);
    for (const int serial : waiting)
        writer.submit(snapshot(serial));
    // A wait with patience gives up while the disk holds the write.
    QVERIFY(!writer.finish(20ms));
    std::atomic<bool> finished = false;
    std::thread waiter([&] {
        writer.finish();
        finished = true;
    });
    std::this_thread::sleep_for(50ms);
    // Read before the disk is let go, checked after the waiter is joined.
    const bool finishedEarly = finished;
    disk.letGo();
    waiter.join();
    QVERIFY2(!finishedEarly, "finish() returned while a write was in flight");
    QVERIFY(finished);
    const std::lock_guard lock(disk.mutex);
    QCOMPARE(disk.written, written);
    QCOMPARE(disk.outcomes, written);
    QVERIFY(writer.finish(0ms));
}

// The writer going, as the program ends, with one save in flight and a newer one waiting: both
// are written before it has gone.
void TestNotesWriter::endingWritesWhatWasHandedOver()
{
    SlowDisk disk;
    std::future<void> release;
    {
        NotesWriter writer = disk.writer();
        disk.hold();
        writer.submit(snapshot(1));
        disk.waitForWrites(1);
        writer.submit(snapshot(2));
        release = std::async(std::launch::async, [&disk] {
            std::this_thread::sleep_for(50ms);
            disk.letGo();
        });
    }
    QCOMPARE(disk.written, (std::vector<int>{1, 2}));
}

// A write beside the notes goes before any snapshot handed over after it, the newest of them
// alone when several wait; it brings no outcome, but finish() and the end of the writer wait for
// it.
void TestNotesWriter::besideWritesGoFirst()
{
    SlowDisk disk;
    {
        NotesWriter writer = disk.writer();
        // Let go before the writer ends, also when a check fails on the way.
        const auto letGo = qScopeGuard([&disk] { disk.letGo(); });
        disk.hold();
        writer.submit(snapshot(1));
        disk.waitForWrites(1);
        writer.submit(snapshot(2));
        writer.submitBeside(disk.beside(-1));
        writer.submitBeside(disk.beside(-2));
        disk.letGo();
        writer.finish();
        QVERIFY(writer.done());
        {
            const std::lock_guard lock(disk.mutex);
            QCOMPARE(disk.written, (std::vector<int>{1, -2, 2}));
            QCOMPARE(disk.outcomes, (std::vector<int>{1, 2}));
        }

        disk.hold();
        writer.submitBeside(disk.beside(-3));
        disk.waitForWrites(4);
        QVERIFY(!writer.done());
        QVERIFY(!writer.finish(20ms));
        disk.letGo();
        writer.finish();
        QVERIFY(writer.done());

        disk.hold();
        writer.submit(snapshot(3));
        disk.waitForWrites(5);
        writer.submitBeside(disk.beside(-4));
    }
    QCOMPARE(disk.written, (std::vector<int>{1, -2, 2, -3, 3, -4}));
}

// A write that asks for memory to be given back once the saves pause: a snapshot handed over in
// the pause is written at once, one after it too, and the writer ends while the pause lasts.
void TestNotesWriter::givingMemoryBackDelaysNoWrite()
{
    std::mutex mutex;
    std::vector<int> written;
    NotesWriter *self = nullptr;
    {
        NotesWriter writer(
            [&](const NotesSnapshot &notes, NotesWriter::Ticket) {
                self->giveBackMemoryWhenQuiet();
                const std::lock_guard lock(mutex);
                written.push_back(serialOf(notes));
                NotesFileWrite result;
                result.ok = true;
                return result;
            },
            [](const NotesFileWrite &, NotesWriter::Ticket) {});
        self = &writer;
        writer.submit(snapshot(1));
        writer.finish();
        // In the pause before the memory is given back.
        writer.submit(snapshot(2));
        QVERIFY(writer.finish(2s));
        std::this_thread::sleep_for(400ms);
        writer.submit(snapshot(3));
        QVERIFY(writer.finish(2s));
        writer.submit(snapshot(4));
    }
    QCOMPARE(written, (std::vector<int>{1, 2, 3, 4}));
}

QTEST_APPLESS_MAIN(TestNotesWriter)
#include "tst_noteswriter.moc"
