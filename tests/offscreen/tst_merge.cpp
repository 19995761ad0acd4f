// Another computer's version of the notes file, brought by a sync tool while notes are open: the
// watch of the notes directory sees it, or a save finds it in the file's place, and it is merged
// with the open notes note by note, as the windows show.

#include "appdelegateprobe.h"
#include "fakescreens.h"
#include "testmain.h"

#include "notes/keptcopybutton.h"
#include "notes/notetextview.h"
#include "notes/notewindow.h"
#include "storage/closednotes.h"
#include "storage/notescodec.h"
#include "storage/notesstore.h"

#include <QFileSystemWatcher>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

class TestMerge final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachRowShowsOnTheWindows_data();
    void eachRowShowsOnTheWindows();
    void typingWentOnThereKeepsTheCursorAndLeavesNoUndo();
    void longLinesAndLineEndsOfTheirOwn();
    void theSameVersionTwiceIsMergedOnce();
    void closedThereReopensHere();
    void closedNotesOfBothComputers();
    void reopenedHereOpensOnce();
    void aVersionThatDoesNotDecodeIsKept();
    void aFileOfOtherNotesIsKept();
    void theLastNoteClosedThere_data();
    void theLastNoteClosedThere();

private:
    AppDelegate &launch(const QByteArray &notes);
    std::unique_ptr<AppDelegate> delegate_;
};

namespace {

QString notesPath()
{
    return notesDir() + QStringLiteral("/notes.json");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(notesDir());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// As a sync tool does: written beside the file, then renamed over it.
void renameIntoPlace(const QString &name, const QByteArray &bytes)
{
    const QString path = notesDir() + u'/' + name;
    const QString aside = notesDir() + QStringLiteral("/.syncing-") + name;
    writeFile(aside, bytes);
    QVERIFY(
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) == 0);
}

std::vector<SavedNote> notesInFile()
{
    QFile file(notesPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeNotes(file.readAll().toStdString()).value_or(std::vector<SavedNote>());
}

QStringList conflictCopies()
{
    return QDir(notesDir()).entryList({QStringLiteral("*.conflict-*")}, QDir::Files);
}

NoteWindow *noteWithText(AppDelegate &d, const QString &text)
{
    for (const auto &note : AppDelegateProbe::notes(d)) {
        if (QString::fromStdString(note->savedText()) == text)
            return note.get();
    }
    return nullptr;
}

QStringList textsOnScreen(AppDelegate &d)
{
    QStringList texts;
    for (const auto &note : AppDelegateProbe::notes(d))
        texts << QString::fromStdString(note->savedText());
    return texts;
}

QStringList textsInFile()
{
    QStringList texts;
    for (const SavedNote &note : notesInFile())
        texts << QString::fromStdString(note.text);
    return texts;
}

QByteArray notesFileOf(const std::vector<SavedNote> &notes)
{
    return QByteArray::fromStdString(encodeNotes(notes));
}

const std::vector<SavedNote> started{{"A1", "Milk", "{{100, 500}, {240, 220}}"},
    {"B2", "Eggs", "{{400, 500}, {240, 220}}"}, {"C3", "Bread", "{{700, 500}, {240, 220}}"}};

} // namespace

void TestMerge::init()
{
    startAfresh();
}

void TestMerge::cleanup()
{
    delegate_.reset();
    QDir(notesDir()).removeRecursively();
}

AppDelegate &TestMerge::launch(const QByteArray &notes)
{
    writeFile(notesPath(), notes);
    delegate_ = std::make_unique<AppDelegate>(
        LaunchOptions{}, std::make_unique<FakeScreens>(), std::make_unique<NotesStore>(notesDir()));
    AppDelegateProbe::launch(*delegate_);
    return *delegate_;
}

// What the other computer's version did ("there"), what the user did here meanwhile ("here"),
// and what the windows show then, in order; the file holds the same, and each note that came
// from there keeps where that version put it on the screen.
void TestMerge::eachRowShowsOnTheWindows_data()
{
    QTest::addColumn<QStringList>("there");
    QTest::addColumn<QString>("typedHere"); // typed at the end of Bread, before the version came
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("withSign"); // the notes that show the blue sign
    QTest::addColumn<bool>("closedOne");

    QTest::newRow("a note new there opens")
        << QStringList{"A1=Milk", "B2=Eggs", "C3=Bread", "D4=Tea"} << QString()
        << QStringList{"Milk", "Eggs", "Bread", "Tea"} << QStringList() << false;
    QTest::newRow("gone there, unchanged here: closed to the closed notes")
        << QStringList{"A1=Milk", "C3=Bread"} << QString() << QStringList{"Milk", "Bread"}
        << QStringList() << true;
    QTest::newRow("gone there, typed in here: stays")
        << QStringList{"A1=Milk", "B2=Eggs"} << QStringLiteral(" rolls")
        << QStringList{"Milk", "Eggs", "Bread rolls"} << QStringList() << false;
    QTest::newRow("changed there only: takes it")
        << QStringList{"A1=Milk", "B2=Eggs and ham", "C3=Bread"} << QString()
        << QStringList{"Milk", "Eggs and ham", "Bread"} << QStringList() << false;
    QTest::newRow("changed on both sides: the other text beside, signed")
        << QStringList{"A1=Milk", "B2=Eggs", "C3=Rye bread"} << QStringLiteral(" rolls")
        << QStringList{"Milk", "Eggs", "Bread rolls", "Rye bread"} << QStringList{"Rye bread"}
        << false;
    QTest::newRow("the same change on both sides: one note")
        << QStringList{"A1=Milk", "B2=Eggs", "C3=Bread rolls"} << QStringLiteral(" rolls")
        << QStringList{"Milk", "Eggs", "Bread rolls"} << QStringList() << false;
}

void TestMerge::eachRowShowsOnTheWindows()
{
    QFETCH(QStringList, there);
    QFETCH(QString, typedHere);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, withSign);
    QFETCH(bool, closedOne);

    AppDelegate &d = launch(notesFileOf(started));
    if (!typedHere.isEmpty()) {
        NoteTextView *bread = noteWithText(d, QStringLiteral("Bread"))->textView();
        bread->moveCursor(QTextCursor::End);
        QTest::keyClicks(bread, typedHere);
        AppDelegateProbe::finishSaving(d);
    }
    // The other computer's version: its layout differs; a new note stands where it put it.
    std::vector<SavedNote> theirs;
    for (const QString &entry : there) {
        const qsizetype mark = entry.indexOf(u'=');
        theirs.push_back({entry.left(mark).toStdString(), entry.mid(mark + 1).toStdString(),
            "{{300, 300}, {250, 200}}"});
    }
    renameIntoPlace(QStringLiteral("notes.json"), notesFileOf(theirs));

    // Seen by the watch of the notes directory, with nothing done here.
    QTRY_COMPARE_WITH_TIMEOUT(AppDelegateProbe::versionsMerged(d), std::size_t(1), 10000);
    QCOMPARE(textsOnScreen(d), shown);
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsInFile(), shown);
    for (const auto &note : AppDelegateProbe::notes(d)) {
        const QString text = QString::fromStdString(note->savedText());
        QVERIFY2(note->isVisible(), qPrintable(text));
        QCOMPARE(note->keptCopyButton()->isVisibleTo(note.get()), withSign.contains(text));
    }
    if (NoteWindow *tea = noteWithText(d, QStringLiteral("Tea")))
        QCOMPARE(AppDelegateProbe::frameOf(d, *tea), (Rect{300, 300, 250, 200}));
    const bool reopenable = AppDelegateProbe::commands(d)->reopenClosedNote->isEnabled();
    QCOMPARE(reopenable, closedOne);
    QCOMPARE(conflictCopies(), QStringList());
}

// Typing went on there in the note the user is typing in here: the note takes it where it lies,
// the cursor stays in the user's words, and Undo does not take the other computer's words out.
void TestMerge::typingWentOnThereKeepsTheCursorAndLeavesNoUndo()
{
    AppDelegate &d = launch(notesFileOf(started));
    NoteWindow *milk = noteWithText(d, QStringLiteral("Milk"));
    NoteTextView *view = milk->textView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral(" x"));
    AppDelegateProbe::finishSaving(d);
    QVERIFY(view->document()->isUndoAvailable());
    // The cursor between "Mi" and "lk x"; there, words went in after it, then before it.
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(2);
    view->setTextCursor(cursor);
    std::vector<SavedNote> theirs = started;
    for (const auto &[text, position] :
        {std::pair{"Milk x and honey", 2}, std::pair{"Cold Milk x and honey", 7}}) {
        theirs[0].text = text;
        renameIntoPlace(QStringLiteral("notes.json"), notesFileOf(theirs));
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromStdString(milk->savedText()), QString::fromUtf8(text), 10000);
        QCOMPARE(AppDelegateProbe::notes(d).size(), std::size_t(3));
        QCOMPARE(view->textCursor().position(), position);
        QVERIFY(!view->document()->isUndoAvailable());
    }
    view->undo();
    QCOMPARE(QString::fromStdString(milk->savedText()), QStringLiteral("Cold Milk x and honey"));
    // The user's typing afterwards goes on where the cursor is, and is an edit like any.
    QTest::keyClicks(view, QStringLiteral("!"));
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsInFile().front(), QStringLiteral("Cold Mi!lk x and honey"));
    QVERIFY(view->document()->isUndoAvailable());
    QCOMPARE(conflictCopies(), QStringList());
}

// Texts the view does not hold one for one (CR LF, a line held in pieces) come in exactly.
void TestMerge::longLinesAndLineEndsOfTheirOwn()
{
    std::vector<SavedNote> ours = started;
    ours[1].text = "one\r\ntwo";
    AppDelegate &d = launch(notesFileOf(ours));
    std::vector<SavedNote> theirs = ours;
    theirs[1].text = "one\r\ntwo\r\nthree";
    theirs[2].text = std::string(40000, 'b') + " and more";
    renameIntoPlace(QStringLiteral("notes.json"), notesFileOf(theirs));
    QTRY_VERIFY_WITH_TIMEOUT(noteWithText(d, QString::fromStdString(theirs[2].text)), 10000);
    QVERIFY(noteWithText(d, QStringLiteral("one\r\ntwo\r\nthree")));
    QCOMPARE(AppDelegateProbe::notes(d).size(), std::size_t(3));
    AppDelegateProbe::finishSaving(d);
    const std::vector<SavedNote> saved = notesInFile();
    QCOMPARE(saved.size(), std::size_t(3));
    QCOMPARE(saved[1].text, theirs[1].text);
    QCOMPARE(saved[2].text, theirs[2].text);
}

// The watch and a save may both meet the same version: merged once, and no copy of it is kept.
// A save that meets it before the watch does writes nothing over it: merged, the notes are saved.
void TestMerge::theSameVersionTwiceIsMergedOnce()
{
    AppDelegate &d = launch(notesFileOf(started));
    AppDelegateProbe::stopWatching(d);
    std::vector<SavedNote> theirs = started;
    theirs.push_back({"D4", "Tea", "{{300, 300}, {250, 200}}"});
    renameIntoPlace(QStringLiteral("notes.json"), notesFileOf(theirs));
    NoteTextView *view = noteWithText(d, QStringLiteral("Milk"))->textView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral("!"));
    QTRY_COMPARE_WITH_TIMEOUT(
        textsOnScreen(d), (QStringList{"Milk!", "Eggs", "Bread", "Tea"}), 10000);
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsInFile(), (QStringList{"Milk!", "Eggs", "Bread", "Tea"}));
    // The same bytes again, as a sync tool that copies a file back: nothing more opens.
    renameIntoPlace(QStringLiteral("notes.json"), notesFileOf(theirs));
    QTest::keyClicks(view, QStringLiteral("?"));
    AppDelegateProbe::finishSaving(d);
    QTest::qWait(200);
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsOnScreen(d), (QStringList{"Milk!?", "Eggs", "Bread", "Tea"}));
    QCOMPARE(textsInFile(), (QStringList{"Milk!?", "Eggs", "Bread", "Tea"}));
    QCOMPARE(conflictCopies(), QStringList());
}

// A note closed there goes to the closed notes here, and Reopen Closed Note brings it back under
// an identifier of its own, which the other computer, that closed the note, takes for a new one.
void TestMerge::closedThereReopensHere()
{
    AppDelegate &d = launch(notesFileOf(started));
    std::vector<SavedNote> theirs{started[0], started[2]};
    renameIntoPlace(QStringLiteral("notes.json"), notesFileOf(theirs));
    QTRY_COMPARE_WITH_TIMEOUT(AppDelegateProbe::notes(d).size(), std::size_t(2), 10000);
    AppDelegateProbe::finishSaving(d);
    QVERIFY(AppDelegateProbe::commands(d)->reopenClosedNote->isEnabled());
    d.reopenClosedNote();
    NoteWindow *eggs = noteWithText(d, QStringLiteral("Eggs"));
    QVERIFY(eggs);
    QVERIFY(eggs->noteID() != QStringLiteral("B2"));
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsInFile(), (QStringList{"Milk", "Bread", "Eggs"}));
    // No two notes share an identifier.
    QStringList ids;
    for (const SavedNote &note : notesInFile())
        ids << QString::fromStdString(note.id);
    ids.removeDuplicates();
    QCOMPARE(ids.size(), 3);
}

// The other computer's closed notes join this one's: a note closed there can be reopened here,
// and neither computer's closed notes are kept as a copy.
void TestMerge::closedNotesOfBothComputers()
{
    AppDelegate &d = launch(notesFileOf(started));
    // One closed here.
    noteWithText(d, QStringLiteral("Bread"))->closeByUser();
    AppDelegateProbe::finishSaving(d);
    // The other computer closed another note of its own earlier.
    const std::vector<ClosedNote> theirs{{{"Z9", "Closed there", "{{1, 1}, {200, 200}}"}, 1000}};
    renameIntoPlace(QString::fromLatin1(closedNotesFileName),
        QByteArray::fromStdString(encodeClosedNotes(theirs)));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            d.reopenClosedNote();
            return noteWithText(d, QStringLiteral("Closed there")) != nullptr;
        }(),
        10000);
    QVERIFY(noteWithText(d, QStringLiteral("Bread")));
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(conflictCopies(), QStringList());
}

// A note closed there and reopened here (under an identifier of its own) is not brought back into
// the closed notes by the other computer's closed notes, written before it had the reopen: Reopen
// Closed Note opens its text once.
void TestMerge::reopenedHereOpensOnce()
{
    AppDelegate &d = launch(notesFileOf(started));
    const ClosedNote eggs{started[1], 1000};
    renameIntoPlace(QString::fromLatin1(closedNotesFileName),
        QByteArray::fromStdString(encodeClosedNotes({eggs})));
    QTRY_VERIFY_WITH_TIMEOUT(!AppDelegateProbe::closedNotes(d).empty(), 10000);
    renameIntoPlace(QStringLiteral("notes.json"), notesFileOf({started[0], started[2]}));
    QTRY_COMPARE_WITH_TIMEOUT(AppDelegateProbe::notes(d).size(), std::size_t(2), 10000);
    d.reopenClosedNote();
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsOnScreen(d), (QStringList{"Milk", "Bread", "Eggs"}));
    // The other computer closes another note; its file still holds the closing of Eggs.
    const ClosedNote tea{{"D4", "Tea", "{{1, 1}, {200, 200}}"}, 2000};
    renameIntoPlace(QString::fromLatin1(closedNotesFileName),
        QByteArray::fromStdString(encodeClosedNotes({tea, eggs})));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            d.reopenClosedNote();
            return noteWithText(d, QStringLiteral("Tea")) != nullptr;
        }(),
        10000);
    d.reopenClosedNote();
    d.reopenClosedNote();
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsOnScreen(d), (QStringList{"Milk", "Bread", "Eggs", "Tea"}));
    QCOMPARE(textsInFile(), (QStringList{"Milk", "Bread", "Eggs", "Tea"}));
    QCOMPARE(conflictCopies(), QStringList());
}

// A version that does not decode is no notes file to merge: it is kept beside the file, as it
// was, and the notes open here are saved in its place.
void TestMerge::aVersionThatDoesNotDecodeIsKept()
{
    AppDelegate &d = launch(notesFileOf(started));
    const QByteArray broken = R"([{"id":"A1","text":"Milk from elsewhere")";
    renameIntoPlace(QStringLiteral("notes.json"), broken);
    QTest::qWait(200);
    NoteTextView *view = noteWithText(d, QStringLiteral("Milk"))->textView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral("!"));
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsInFile(), (QStringList{"Milk!", "Eggs", "Bread"}));
    const QStringList copies = conflictCopies();
    QCOMPARE(copies.size(), 1);
    QFile copy(notesDir() + u'/' + copies.front());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), broken);
}

// A notes file that holds none of the notes open here (another notes file put in this one's place,
// not another computer's version of these notes) closes nothing: it is kept beside the file.
void TestMerge::aFileOfOtherNotesIsKept()
{
    AppDelegate &d = launch(notesFileOf(started));
    const QByteArray others = notesFileOf({{"Z1", "Somebody else's", "{{1, 1}, {200, 200}}"}});
    renameIntoPlace(QStringLiteral("notes.json"), others);
    QTest::qWait(200);
    NoteTextView *view = noteWithText(d, QStringLiteral("Milk"))->textView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral("!"));
    AppDelegateProbe::finishSaving(d);
    QTRY_COMPARE_WITH_TIMEOUT(conflictCopies().size(), 1, 10000);
    QCOMPARE(textsOnScreen(d), (QStringList{"Milk!", "Eggs", "Bread"}));
    QCOMPARE(textsInFile(), (QStringList{"Milk!", "Eggs", "Bread"}));
    QFile copy(notesDir() + u'/' + conflictCopies().front());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), others);
}

// The other computer's user closed the last note: its notes file holds none of the notes here, and
// its closed notes hold them, which the sync tool may bring before or after the notes file. The
// note closes here too, and no copy is kept; Reopen Closed Note brings it back. A file of other
// notes, whose closed notes hold other notes, still closes nothing.
void TestMerge::theLastNoteClosedThere_data()
{
    QTest::addColumn<bool>("closedFirst");
    QTest::addColumn<bool>("foreign");
    QTest::newRow("closed notes before the notes file") << true << false;
    QTest::newRow("closed notes after the notes file") << false << false;
    QTest::newRow("a file of other notes, closed notes before") << true << true;
    QTest::newRow("a file of other notes, closed notes after") << false << true;
}

void TestMerge::theLastNoteClosedThere()
{
    QFETCH(bool, closedFirst);
    QFETCH(bool, foreign);
    AppDelegate &d = launch(notesFileOf({started[0]}));
    const SavedNote closedThere
        = foreign ? SavedNote{"Y8", "Elsewhere", "{{1, 1}, {200, 200}}"} : started[0];
    const QByteArray closedFile
        = QByteArray::fromStdString(encodeClosedNotes({{closedThere, 1000}}));
    const QByteArray notesFile
        = foreign ? notesFileOf({{"Z1", "Somebody else's", "{{1, 1}, {200, 200}}"}}) : "[]";
    const auto closedMerged = [&d] { return !AppDelegateProbe::closedNotes(d).empty(); };
    if (closedFirst) {
        renameIntoPlace(QString::fromLatin1(closedNotesFileName), closedFile);
        QTRY_VERIFY_WITH_TIMEOUT(closedMerged(), 10000);
        renameIntoPlace(QStringLiteral("notes.json"), notesFile);
    } else {
        renameIntoPlace(QStringLiteral("notes.json"), notesFile);
        QTest::qWait(300);
        // Kept aside for now: nothing says the note was closed there.
        QCOMPARE(textsOnScreen(d), QStringList{"Milk"});
        renameIntoPlace(QString::fromLatin1(closedNotesFileName), closedFile);
        QTRY_VERIFY_WITH_TIMEOUT(closedMerged(), 10000);
    }
    if (foreign) {
        QTest::qWait(300);
        QCOMPARE(textsOnScreen(d), QStringList{"Milk"});
        AppDelegateProbe::save(d);
        AppDelegateProbe::finishSaving(d);
        QCOMPARE(textsInFile(), QStringList{"Milk"});
        QCOMPARE(conflictCopies().size(), 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(AppDelegateProbe::notes(d).size(), std::size_t(0), 10000);
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsInFile(), QStringList());
    QCOMPARE(conflictCopies(), QStringList());
    d.reopenClosedNote();
    QCOMPARE(textsOnScreen(d), QStringList{"Milk"});
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(textsInFile(), QStringList{"Milk"});
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestMerge)
#include "tst_merge.moc"
