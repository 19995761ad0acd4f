#include "scratchfiles.h"

#include "storage/notescodec.h"
#include "storage/notesstore.h"
#include "storage/savesession.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Record = SaveSession::Record;

Record record(const std::string &id, const std::string &text = "t")
{
    return std::make_shared<const SavedNote>(SavedNote{id, text, "{{0, 0}, {240, 220}}"});
}

// Open notes as the controller holds them: each gives its record when asked, and the places it
// was asked for are noted.
struct OpenNotes {
    std::vector<Record> records;
    std::vector<std::size_t> asked;

    SaveSession::RecordOf recordOf()
    {
        return [this](std::size_t place) {
            asked.push_back(place);
            return records.at(place);
        };
    }
};

// What the notes file holds, by identifier and text.
std::vector<std::string> fileNotes(const QString &dir)
{
    const std::optional<std::vector<SavedNote>> notes
        = decodeNotes(contents(dir + QStringLiteral("/notes.json")).toStdString());
    std::vector<std::string> out;
    for (const SavedNote &note : notes.value_or(std::vector<SavedNote>()))
        out.push_back(note.id + ":" + note.text);
    return out;
}

const QtRect screen{0, 0, 1440, 900};

} // namespace

using Places = std::vector<std::size_t>;
Q_DECLARE_METATYPE(Places)

class TestSaveSession final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void asksOnlyWhatChanged_data();
    void asksOnlyWhatChanged();
    void writesTheUnopenedAfterTheOpen();
    void writesTheNoteOpenedFirstLast();
    void aChangeWaitsForTheOutcome();
    void unsavedUntilAChangeIsWritten();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<NotesStore> store_;
    std::vector<NotesWriter::Ticket> outcomes_;
    std::vector<bool> oks_;
    std::unique_ptr<SaveSession> session_;

    void makeSession(qint64 largest = largestNotesFile);
};

void TestSaveSession::makeSession(qint64 largest)
{
    session_.reset();
    store_ = std::make_unique<NotesStore>(NotesFile(
        dir_->path(), {}, {}, QStringLiteral("notes.json"), AtomicFile::StepHook(), largest));
    session_ = std::make_unique<SaveSession>(
        *store_, [this](const NotesFileWrite &written, NotesWriter::Ticket ticket) {
            outcomes_.push_back(ticket);
            oks_.push_back(written.ok);
        });
}

void TestSaveSession::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    outcomes_.clear();
    oks_.clear();
    makeSession();
}

void TestSaveSession::cleanup()
{
    // The store ends first: it writes what was handed over while the session still receives.
    store_.reset();
    session_.reset();
}

void TestSaveSession::asksOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<Places>("asked");
    // Three notes saved once; then this, and a second save.
    QTest::newRow("nothing") << "nothing" << Places{};
    QTest::newRow("one note outdated") << "outdated 1" << Places{1};
    QTest::newRow("two outdated") << "outdated 2 0" << Places{2, 0};
    QTest::newRow("a note made or closed") << "changed" << Places{0, 1, 2};
    QTest::newRow("another primary screen") << "primary" << Places{0, 1, 2};
    QTest::newRow("another number of notes") << "fewer" << Places{0, 1};
}

void TestSaveSession::asksOnlyWhatChanged()
{
    QFETCH(QString, between);
    QFETCH(Places, asked);
    OpenNotes notes{{record("A"), record("B"), record("C")}, {}};
    session_->handOver(true, screen, notes.records.size(), notes.recordOf());
    QCOMPARE(notes.asked, (Places{0, 1, 2}));
    notes.asked.clear();

    QtRect primary = screen;
    const QStringList words = between.split(QLatin1Char(' '));
    if (words[0] == QLatin1String("outdated")) {
        for (const QString &place : words.mid(1)) {
            const auto at = std::size_t(place.toInt());
            notes.records[at] = record(notes.records[at]->id, "edited");
            session_->outdated(at);
        }
    } else if (words[0] == QLatin1String("changed")) {
        session_->notesChanged();
    } else if (words[0] == QLatin1String("primary")) {
        primary.height = 1080;
    } else if (words[0] == QLatin1String("fewer")) {
        notes.records.pop_back();
    }
    session_->handOver(true, primary, notes.records.size(), notes.recordOf());
    QCOMPARE(notes.asked, asked);
    session_->finishWriting();
    // Whatever was asked, the file holds every note as it is now.
    std::vector<std::string> expected;
    for (const Record &note : notes.records)
        expected.push_back(note->id + ":" + note->text);
    QCOMPARE(fileNotes(dir_->path()), expected);
}

// While a start opens its notes, a save writes those not opened yet after the open ones, as they
// were read; once all are open, only the notes.
void TestSaveSession::writesTheUnopenedAfterTheOpen()
{
    session_->setUnopened({record("A"), record("B"), record("C")});
    QCOMPARE(session_->unopened().size(), std::size_t(3));
    OpenNotes notes{{record("A", "typed")}, {}};
    session_->opened(1);
    QCOMPARE(session_->unopened().front()->id, std::string("B"));
    session_->handOver(true, screen, 1, notes.recordOf());
    session_->finishWriting();
    QCOMPARE(fileNotes(dir_->path()), (std::vector<std::string>{"A:typed", "B:t", "C:t"}));

    notes.records.push_back(record("B"));
    notes.records.push_back(record("C", "typed too"));
    session_->opened(2);
    QVERIFY(session_->unopened().empty());
    session_->handOver(false, screen, 3, notes.recordOf());
    session_->finishWriting();
    QCOMPARE(fileNotes(dir_->path()), (std::vector<std::string>{"A:typed", "B:t", "C:typed too"}));
}

// A start opens the file's last note first: until the others are open, a save writes it after
// them, so that the file keeps its order.
void TestSaveSession::writesTheNoteOpenedFirstLast()
{
    session_->setUnopened({record("A"), record("B"), record("C")});
    session_->openedLast();
    QCOMPARE(session_->unopened().size(), std::size_t(2));
    OpenNotes notes{{record("C", "typed")}, {}};
    session_->handOver(true, screen, 1, notes.recordOf(), 0);
    session_->finishWriting();
    QCOMPARE(fileNotes(dir_->path()), (std::vector<std::string>{"A:t", "B:t", "C:typed"}));

    // The next one opens before it.
    notes.records.insert(notes.records.begin(), record("A"));
    session_->opened(1);
    session_->handOver(true, screen, 2, notes.recordOf(), 1);
    session_->finishWriting();
    QCOMPARE(fileNotes(dir_->path()), (std::vector<std::string>{"A:t", "B:t", "C:typed"}));

    // All open, in the file's order: nothing goes after anything.
    notes.records.insert(notes.records.begin() + 1, record("B", "typed too"));
    session_->opened(1);
    QVERIFY(session_->unopened().empty());
    session_->handOver(true, screen, 3, notes.recordOf(), 1);
    session_->finishWriting();
    QCOMPARE(fileNotes(dir_->path()), (std::vector<std::string>{"A:t", "B:typed too", "C:typed"}));
}

// A change made while an outcome is still to come waits for it, and is a change when it is
// handed over, whoever hands it over.
void TestSaveSession::aChangeWaitsForTheOutcome()
{
    OpenNotes notes{{record("A")}, {}};
    QVERIFY(session_->changeNow());
    const NotesWriter::Ticket first = session_->handOver(true, screen, 1, notes.recordOf());
    QCOMPARE(first, session_->lastTicket());
    QVERIFY(session_->awaitingOutcome());
    QVERIFY(!session_->changeNow());
    QVERIFY(session_->changeWaiting());
    QVERIFY(!session_->changeDue());

    session_->finishWriting();
    QCOMPARE(outcomes_, std::vector<NotesWriter::Ticket>{first});
    QVERIFY(!session_->awaitingOutcome());
    QVERIFY(session_->changeDue());
    // Handed over as a retry, it still holds the change that waited.
    session_->handOver(false, screen, 1, notes.recordOf());
    QVERIFY(!session_->changeWaiting());
    QVERIFY(session_->unsavedSince());
    session_->finishWriting();
    QVERIFY(!session_->unsavedSince());
    QVERIFY(session_->changeNow());
}

// The notes file lacks a change until a write handed over with it, or after it, works; a save
// that hands over nothing new changes nothing of that.
void TestSaveSession::unsavedUntilAChangeIsWritten()
{
    // A file of at most 200 bytes: a large note fails to be written.
    makeSession(200);
    OpenNotes notes{{record("A", std::string(400, 'x'))}, {}};
    session_->handOver(false, screen, 1, notes.recordOf());
    QVERIFY(!session_->unsavedSince());
    session_->handOver(true, screen, 1, notes.recordOf());
    QVERIFY(session_->unsavedSince());
    const std::optional<QDateTime> since = session_->unsavedSince();
    session_->finishWriting();
    QCOMPARE(oks_.back(), false);
    QCOMPARE(session_->unsavedSince(), since);

    // A later change keeps the time of the first one the file lacks.
    notes.records[0] = record("A", "small");
    session_->outdated(0);
    session_->handOver(true, screen, 1, notes.recordOf());
    QCOMPARE(session_->unsavedSince(), since);
    session_->finishWriting();
    QCOMPARE(oks_.back(), true);
    QVERIFY(!session_->unsavedSince());
    QCOMPARE(fileNotes(dir_->path()), std::vector<std::string>{"A:small"});
    // The outcomes came in the order of their tickets.
    QVERIFY(std::is_sorted(outcomes_.begin(), outcomes_.end()));
}

QTEST_GUILESS_MAIN(TestSaveSession)
#include "tst_savesession.moc"
