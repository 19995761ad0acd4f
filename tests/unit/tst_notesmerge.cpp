/*
 * Checks a three-way merge of note lists (base, ours, theirs) through tables whose inputs and
 * expected results are both short strings. Helpers parse the strings into notes, and write what
 * mergeNotes returns back in the same notation, so that a failure shows as two short lines to
 * compare. Two of the tests run one merge per row and then check rules that hold whatever the
 * notes are. The third lets two simulated computers merge each other's versions until neither has
 * anything left to send.
 */
#include "storage/notesmerge.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

// The tables write a list of notes as "ID=TEXT#COLOUR@FRAME|...", the colour and the frame
// optional. A frame is a name of `frames` or a frame string. A note without a frame stands at
// "here" in the base and in ours, at "there" in theirs (the other computer's layout).
const std::map<QString, std::string> frames = {
    {QStringLiteral("here"), "{{100, 500}, {240, 220}}"},
    {QStringLiteral("there"), "{{700, 100}, {240, 220}}"},
    {QStringLiteral("moved"), "{{300, 300}, {260, 240}}"},
};

// Takes each record apart at its separators: `B=2#green@moved` gives the id B, the text 2, the
// colour green and the frame string that `moved` stands for. A text in the tables therefore cannot
// hold '|', '#' or '@', while a second '=' is part of the text.
std::vector<SavedNote> notesOf(const QString &written, const QString &defaultFrame)
{
    std::vector<SavedNote> notes;
    // Skipping empty parts turns an empty string into an empty list, which is how the rows write a
    // missing base or a side without notes.
    for (const QString &one : written.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype equals = one.indexOf(u'=');
        QString rest = one.mid(equals + 1);
        QString frame = defaultFrame;
        // The frame is cut off before the colour because it stands last: looking for '#' first
        // would make the colour of `2#green@moved` come out as `green@moved`.
        if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
            frame = rest.mid(at + 1);
            rest.truncate(at);
        }
        QString color;
        if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
            color = rest.mid(hash + 1);
            rest.truncate(hash);
        }
        const auto named = frames.find(frame);
        notes.push_back({one.left(equals).toStdString(), rest.toStdString(),
            named == frames.end() ? frame.toStdString() : named->second, color.toStdString()});
    }
    return notes;
}

// The reverse of the lookup in notesOf. A frame that has no name comes back as it is, so an
// unexpected one shows in the comparison.
QString frameName(const std::string &frame)
{
    for (const auto &[name, value] : frames) {
        if (value == frame)
            return name;
    }
    return QString::fromStdString(frame);
}

// A note as the tables write it; the frame only where it is not "here".
QString written(const SavedNote &note)
{
    QString text = QString::fromStdString(note.id + "=" + note.text);
    if (!note.color.empty())
        text += u'#' + QString::fromStdString(note.color);
    // A note that came from the other computer therefore reads `B=eggs@there` in an expected
    // result, even where the `theirs` column writes just `B=eggs`.
    if (const QString frame = frameName(note.frame); frame != QLatin1String("here"))
        text += u'@' + frame;
    return text;
}

// Keeps the order of the result, so comparing this string also checks where each note landed.
QString written(const std::vector<MergedNote> &notes)
{
    QStringList out;
    for (const MergedNote &note : notes)
        out << written(note.note);
    return out.join(u'|');
}

// An open note by its id, and "[n]" after it for the n-th of the same id (from 0) past the first.
QString oursName(const std::vector<SavedNote> &ours, std::size_t i)
{
    // Counts the notes with the same id before position i. In `A=1|A=2` the note at 1 has one
    // before it and is named `A[1]`, the note at 0 is plain `A`. Without the suffix a merge that
    // closed the wrong one of the two would look right.
    const auto same = std::count_if(ours.begin(), ours.begin() + qsizetype(i),
        [&](const SavedNote &note) { return note.id == ours[i].id; });
    QString name = QString::fromStdString(ours[i].id);
    if (same > 0)
        name += QStringLiteral("[%1]").arg(same);
    return name;
}

// What a merge does, as the tables write it.
struct Done {
    QString opened;
    QString closed;
    QString updated;
    QString conflicts;
};

// Puts the merge's instructions into words. Their indexes point into two different lists: `at`
// into merge.notes, but the entries of toClose, an update's `ours` and a copy's `beside` into the
// open notes. So `ours` has to be the same list, in the same order, that the merge was given.
Done done(const NotesMerge &merge, const std::vector<SavedNote> &ours)
{
    QStringList opened;
    for (const NoteToOpen &open : merge.toOpen) {
        opened << QString::fromStdString(merge.notes.at(open.at).note.id)
                + (open.closedHere ? QStringLiteral(" (closed here)") : QString());
    }
    QStringList closed;
    for (const std::size_t i : merge.toClose)
        closed << oursName(ours, i);
    QStringList updated;
    for (const NoteUpdate &update : merge.toUpdate) {
        QString line = oursName(ours, update.ours);
        // An update's fields are optional, and one that is set to an empty value still prints: `A
        // color=` means back to the default colour, while no `color` at all means that the colour
        // is left alone.
        if (update.id)
            line += QStringLiteral(" id=") + QString::fromStdString(*update.id);
        if (update.text)
            line += QStringLiteral(" text=") + QString::fromStdString(*update.text);
        if (update.color)
            line += QStringLiteral(" color=") + QString::fromStdString(*update.color);
        updated << line;
    }
    QStringList conflicts;
    // The note a copy stands beside, by its id after the merge.
    for (const ConflictCopy &copy : merge.conflicts) {
        // `beside` is a position among the open notes, and the note may have a new id by now, so
        // it is looked up in the result. Where our B took the id C9, the line reads `B beside C9`;
        // taking the id from `ours` would give `B beside B`.
        const auto beside = std::find_if(merge.notes.begin(), merge.notes.end(),
            [&](const MergedNote &n) { return n.ours == copy.beside; });
        conflicts << QString::fromStdString(merge.notes.at(copy.at).note.id)
                + QStringLiteral(" beside ")
                + (beside == merge.notes.end() ? QStringLiteral("nothing")
                                               : QString::fromStdString(beside->note.id));
    }
    return {opened.join(u'|'), closed.join(u'|'), updated.join(u'|'), conflicts.join(u'|')};
}

// Conflict copies get C1, C2, ... in turn.
struct Ids {
    // Lives as long as the object: a fresh Ids starts at C1 again, while one that is shared goes
    // on counting from merge to merge.
    int made = 0;
    std::string operator()() { return "C" + std::to_string(++made); }
};

// The values of the records `written` as what this side wrote since the base.
WrittenHere writtenAs(const QString &written)
{
    // The text and the colour of a record are separate values: `B=mine` says that this side wrote
    // the text `mine` for B, and also the default colour. A value that several records repeat is
    // held once.
    std::set<std::tuple<std::string, NoteField, std::string>> values;
    for (const SavedNote &note : notesOf(written, QStringLiteral("here"))) {
        values.emplace(note.id, NoteField::Text, note.text);
        values.emplace(note.id, NoteField::Color, note.color);
    }
    // The set is captured by value because the function is used after this call has ended; a
    // reference would dangle. The views become strings because the set's tuples hold strings.
    return [values](std::string_view id, NoteField field, std::string_view value) {
        return values.contains({std::string(id), field, std::string(value)});
    };
}

// What holds of every merge, whatever the notes: each open note is either in the result, with
// its frame and its id (or the one an update gives it), or closed; each note of the result that is
// not open is opened or a conflict copy, once; an update says what the result holds; a copy's id is
// its own.
void expectConsistent(const NotesMerge &merge, const std::vector<SavedNote> &ours)
{
    // One tally for each open note and one for each note of the result. The counts find a note
    // that was forgotten as well as one that was handled twice, and `at` throws if an instruction
    // points outside its list.
    std::vector<int> oursSeen(ours.size());
    std::vector<int> openedSeen(merge.notes.size());
    for (const std::size_t i : merge.toClose)
        ++oursSeen.at(i);
    for (const NoteToOpen &open : merge.toOpen)
        ++openedSeen.at(open.at);
    for (const ConflictCopy &copy : merge.conflicts) {
        ++openedSeen.at(copy.at);
        QVERIFY(copy.beside < ours.size());
        // Open notes may share an id, but a copy must not share its id with any note of the
        // result. The count includes the copy itself, hence 1.
        const auto sameId = std::count_if(merge.notes.begin(), merge.notes.end(),
            [&](const MergedNote &n) { return n.note.id == merge.notes[copy.at].note.id; });
        QCOMPARE(sameId, 1);
    }
    for (std::size_t at = 0; at < merge.notes.size(); ++at) {
        const MergedNote &note = merge.notes[at];
        if (!note.ours) {
            QCOMPARE(openedSeen[at], 1);
            continue;
        }
        QCOMPARE(openedSeen[at], 0);
        ++oursSeen.at(*note.ours);
        const auto update = std::find_if(merge.toUpdate.begin(), merge.toUpdate.end(),
            [&](const NoteUpdate &u) { return u.ours == *note.ours; });
        QCOMPARE(note.note.id,
            update != merge.toUpdate.end() && update->id ? *update->id : ours[*note.ours].id);
        QCOMPARE(note.note.frame, ours[*note.ours].frame);
    }
    // Zero means that an open note vanished without being closed; two means that it was both kept
    // and closed, or stands in the result twice.
    for (const int seen : oursSeen)
        QCOMPARE(seen, 1);
    for (const NoteUpdate &update : merge.toUpdate) {
        const auto in = std::find_if(merge.notes.begin(), merge.notes.end(),
            [&](const MergedNote &n) { return n.ours == update.ours; });
        QVERIFY(in != merge.notes.end());
        // A field the update leaves out must still hold our own value in the result. With a green
        // note here and the update `A text=2`, the result has to have the text 2 and the colour
        // green.
        QCOMPARE(in->note.text, update.text.value_or(ours[update.ours].text));
        QCOMPARE(in->note.color, update.color.value_or(ours[update.ours].color));
    }
}

} // namespace

// Qt Test calls each `_data` slot first and then runs the slot of the same name once per row, so
// the two names have to stay paired.
class TestNotesMerge final : public QObject {
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void changedOnBothSides_data();
    void changedOnBothSides();
    void exchange_data();
    void exchange();
};

// A row streams three inputs and six expectations in the order of the columns, each with its
// column's type. changesTheirs is true where the result differs from theirs in its notes, texts or
// colours; in these rows a difference in frames or order alone leaves it false.
void TestNotesMerge::merge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QString>("updated");
    QTest::addColumn<QString>("conflicts");
    QTest::addColumn<bool>("changesTheirs");
    const QString none;

    // Frames are each computer's own: every note of theirs stands "there" unless written.
    QTest::newRow("nothing changed: the frames there are not taken")
        << "A=milk|B=eggs"
        << "A=milk|B=eggs"
        << "A=milk|B=eggs"
        << "A=milk|B=eggs" << none << none << none << none << false;
    // All three frames differ here: `here` in the base, `moved` in ours, `there` in theirs. Still
    // nothing is updated and nothing is to be sent.
    QTest::newRow("moved here, and there: each keeps its frame")
        << "A=milk"
        << "A=milk@moved"
        << "A=milk"
        << "A=milk@moved" << none << none << none << none << false;

    // New there: opens, where that version placed it, among its neighbours there.
    QTest::newRow("new there, last") << "A=milk"
                                     << "A=milk"
                                     << "A=milk|B=eggs"
                                     << "A=milk|B=eggs@there"
                                     << "B" << none << none << none << false;
    // B follows A in theirs, so it goes right after A here, and not to the end of the list.
    QTest::newRow("new there, between two") << "A=1|C=3"
                                            << "A=1|C=3"
                                            << "A=1|B=2|C=3"
                                            << "A=1|B=2@there|C=3"
                                            << "B" << none << none << none << false;
    QTest::newRow("new there, first") << "A=1"
                                      << "A=1"
                                      << "B=2|A=1"
                                      << "B=2@there|A=1"
                                      << "B" << none << none << none << false;
    QTest::newRow("several new there, in their order") << "A=1|D=4"
                                                       << "A=1|D=4"
                                                       << "A=1|B=2|C=3|D=4|E=5"
                                                       << "A=1|B=2@there|C=3@there|D=4|E=5@there"
                                                       << "B|C|E" << none << none << none << false;
    // C stands after B in theirs, but B is no longer open here, so its place comes from A. B is
    // not listed as closed, since there is no open note to close, yet theirs still has it and has
    // to change.
    QTest::newRow("new there after a note closed here: after the one before that")
        << "A=1|B=2"
        << "A=1"
        << "A=1|B=2|C=3"
        << "A=1|C=3@there"
        << "C" << none << none << none << true;
    QTest::newRow("new there, in its colour") << none << none << "A=1#blue"
                                              << "A=1#blue@there"
                                              << "A" << none << none << none << false;

    // New here: stays, and the other side is to receive it.
    QTest::newRow("new here") << "A=1"
                              << "A=1|B=2"
                              << "A=1"
                              << "A=1|B=2" << none << none << none << none << true;

    // Gone there.
    QTest::newRow("gone there, unchanged here: closes")
        << "A=1|B=2"
        << "A=1|B=2"
        << "A=1"
        << "A=1" << none << "B" << none << none << false;
    QTest::newRow("gone there, edited here: an edit never loses to a close")
        << "A=1|B=2"
        << "A=1|B=2 and more"
        << "A=1"
        << "A=1|B=2 and more" << none << none << none << none << true;
    QTest::newRow("gone there, recoloured here: stays")
        << "A=1|B=2"
        << "A=1|B=2#blue"
        << "A=1"
        << "A=1|B=2#blue" << none << none << none << none << true;
    // The counterpart of the two rows above: a new text or colour keeps a note that is gone there,
    // a new frame does not.
    QTest::newRow("gone there, only moved here: closes (a frame is no edit)")
        << "A=1|B=2"
        << "A=1|B=2@moved"
        << "A=1"
        << "A=1" << none << "B" << none << none << false;
    QTest::newRow("gone there, emptied here: stays")
        << "A=1|B=2"
        << "A=1|B="
        << "A=1"
        << "A=1|B=" << none << none << none << none << true;
    QTest::newRow("everything gone there: what is unchanged closes")
        << "A=1|B=2|C=3"
        << "A=1|B=2b|C=3" << none << "B=2b" << none << "A|C" << none << none << true;

    // Gone here (closed since the base).
    QTest::newRow("closed here, unchanged there: stays closed")
        << "A=1|B=2"
        << "A=1"
        << "A=1|B=2"
        << "A=1" << none << none << none << none << true;
    // The note is no longer in ours, so its old place comes from the base: it opens at `moved`,
    // not at `there`. Theirs already has the text 2b, so there is nothing to send back.
    QTest::newRow("closed here, edited there: opens again where it stood here")
        << "A=1|B=2@moved"
        << "A=1"
        << "A=1|B=2b"
        << "A=1|B=2b@moved"
        << "B (closed here)" << none << none << none << false;
    QTest::newRow("closed here, recoloured there: opens again")
        << "B=2|A=1"
        << "A=1"
        << "B=2#green|A=1"
        << "B=2#green|A=1"
        << "B (closed here)" << none << none << none << false;

    // Edited on both sides, closed on one of them.
    QTest::newRow("edited on both sides, closed there: this side's text stays")
        << "A=1|B=2"
        << "A=1|B=mine"
        << "A=1"
        << "A=1|B=mine" << none << none << none << none << true;
    // An edit made here before the close leaves no trace in these inputs, as ours has no B at all.
    // The merge sees a note closed here and changed there, and opens it again.
    QTest::newRow("edited on both sides, closed here: the other side's text opens")
        << "A=1|B=2"
        << "A=1"
        << "A=1|B=yours"
        << "A=1|B=yours"
        << "B (closed here)" << none << none << none << false;
    QTest::newRow("closed on both sides") << "A=1|B=2"
                                          << "A=1"
                                          << "A=1"
                                          << "A=1" << none << none << none << none << false;

    // Texts.
    QTest::newRow("text changed there: taken")
        << "A=1|B=2"
        << "A=1|B=2"
        << "A=1|B=2 more"
        << "A=1|B=2 more" << none << none << "B text=2 more" << none << false;
    // An empty text is a value like others: the update carries a text that is set but empty, which
    // differs from an update without a text.
    QTest::newRow("text emptied there: taken")
        << "A=1"
        << "A=1"
        << "A="
        << "A=" << none << none << "A text=" << none << false;
    QTest::newRow("text changed here: kept")
        << "A=1|B=2"
        << "A=1|B=2 more"
        << "A=1|B=2"
        << "A=1|B=2 more" << none << none << none << none << true;
    // Both sides differ from the base, but not from each other, so neither an update nor a copy is
    // needed.
    QTest::newRow("the same change on both sides: no conflict")
        << "A=1|B=2"
        << "A=1|B=2 more"
        << "A=1|B=2 more"
        << "A=1|B=2 more" << none << none << none << none << false;
    QTest::newRow("changed on both sides: a conflict copy beside it")
        << "A=1|B=2"
        << "A=1|B=mine"
        << "A=1|B=yours"
        << "A=1|B=mine|C1=yours" << none << none << none << "C1 beside B" << true;
    // A copy mixes its sources: the text and the colour are theirs, the frame is that of our note
    // beside it. So C1 is green and stands at `moved`, while A keeps its own text, colour and
    // frame.
    QTest::newRow("a conflict copy beside a moved note, in the other side's colour")
        << "A=1"
        << "A=mine#yellow@moved"
        << "A=yours#green"
        << "A=mine#yellow@moved|C1=yours#green@moved" << none << none << none << "C1 beside A"
        << true;
    // The copies get their ids in the order of the notes, and each one goes directly after its own
    // note.
    QTest::newRow("conflicts in two notes: each its own copy")
        << "A=1|B=2"
        << "A=a|B=b"
        << "A=x|B=y"
        << "A=a|C1=x|B=b|C2=y" << none << none << none << "C1 beside A|C2 beside B" << true;
    // Theirs already holds both texts: `yours` under B, and our `mine` as the copy C9. Our open
    // note takes the id C9 and their B comes in beside it, so both sides have the same two notes
    // and nothing is sent. Making another copy here would add a third note for two texts.
    QTest::newRow("this side's text kept there as a copy: the note takes its id")
        << "A=1|B=2"
        << "A=1|B=mine"
        << "A=1|B=yours|C9=mine"
        << "A=1|C9=mine|B=yours" << none << none << "B id=C9"
        << "B beside C9" << false;
    // C9 holds neither side's version of B, so it does not settle the conflict. It opens as an
    // ordinary new note, and B gets its own copy C1.
    QTest::newRow("a note new there with another text: a copy of our own")
        << "A=1|B=2"
        << "A=1|B=mine"
        << "A=1|B=yours|C9=other"
        << "A=1|B=mine|C1=yours|C9=other@there"
        << "C9" << none << none << "C1 beside B" << true;
    // B follows A in theirs, but A now has a copy after it. B goes behind the copy, so that A and
    // C1 stay together.
    QTest::newRow("a conflict copy, then a note new there after it")
        << "A=1"
        << "A=mine"
        << "A=yours|B=2"
        << "A=mine|C1=yours|B=2@there"
        << "B" << none << none << "C1 beside A" << true;

    // Colours follow the change; when both sides chose one, both take the same.
    QTest::newRow("colour changed there: taken")
        << "A=1"
        << "A=1"
        << "A=1#blue"
        << "A=1#blue" << none << none << "A color=blue" << none << false;
    QTest::newRow("colour back to the default there: taken")
        << "A=1#blue"
        << "A=1#blue"
        << "A=1"
        << "A=1" << none << none << "A color=" << none << false;
    QTest::newRow("colour changed here: kept")
        << "A=1"
        << "A=1#green"
        << "A=1"
        << "A=1#green" << none << none << none << none << true;
    // The colour whose name sorts later wins: yellow over blue. This row and the next have the
    // same pair with the sides swapped, and both end in yellow, so two computers choose alike
    // without asking each other.
    QTest::newRow("colours chosen on both sides: the later word, here")
        << "A=1"
        << "A=1#yellow"
        << "A=1#blue"
        << "A=1#yellow" << none << none << none << none << true;
    QTest::newRow("colours chosen on both sides: the later word, there")
        << "A=1"
        << "A=1#blue"
        << "A=1#yellow"
        << "A=1#yellow" << none << none << "A color=yellow" << none << false;
    // Text and colour are merged each on its own. The text changed only there and is taken, the
    // colour changed only here and stays, and just the colour makes theirs out of date.
    QTest::newRow("the text there, the colour here")
        << "A=1"
        << "A=1#green"
        << "A=2"
        << "A=2#green" << none << none << "A text=2" << none << true;
    QTest::newRow("the text and the colour there")
        << "A=1"
        << "A=1"
        << "A=2#green"
        << "A=2#green" << none << none << "A text=2 color=green" << none << false;

    // Order: ours' stays; a reorder alone sends nothing.
    QTest::newRow("reordered there") << "A=1|B=2|C=3"
                                     << "A=1|B=2|C=3"
                                     << "C=3|A=1|B=2"
                                     << "A=1|B=2|C=3" << none << none << none << none << false;
    QTest::newRow("reordered here") << "A=1|B=2|C=3"
                                    << "B=2|C=3|A=1"
                                    << "A=1|B=2|C=3"
                                    << "B=2|C=3|A=1" << none << none << none << none << false;
    // D is second in theirs, but what counts is the note before it, C. C stays third here, so D
    // becomes the fourth.
    QTest::newRow("reordered there, with a note new there after one that moved")
        << "A=1|B=2|C=3"
        << "A=1|B=2|C=3"
        << "C=3|D=4|A=1|B=2"
        << "A=1|B=2|C=3|D=4@there"
        << "D" << none << none << none << false;

    // No base record: new on both sides, or nothing read yet.
    QTest::newRow("new on both sides with the same id and text")
        << "A=1"
        << "A=1|B=2"
        << "A=1|B=2"
        << "A=1|B=2" << none << none << none << none << false;
    // With no base record for B nothing tells which text is the newer one, so both are kept.
    QTest::newRow("new on both sides with the same id, other texts")
        << "A=1"
        << "A=1|B=mine"
        << "A=1|B=yours"
        << "A=1|B=mine|C1=yours" << none << none << none << "C1 beside B" << true;
    QTest::newRow("new on both sides with the same id, other colours")
        << none << "A=1#blue"
        << "A=1#green"
        << "A=1#green" << none << none << "A color=green" << none << false;
    // Without a base a note that one side lacks counts as new on the other, not as closed. A stays
    // and is to be sent, C opens, and B, equal on both sides, is one note.
    QTest::newRow("no base: everything kept, nothing closes")
        << none << "A=1|B=2"
        << "B=2|C=3"
        << "A=1|B=2|C=3@there"
        << "C" << none << none << none << true;
    QTest::newRow("no base and nothing here: theirs opens")
        << none << none << "A=1|B=2"
        << "A=1@there|B=2@there"
        << "A|B" << none << none << none << false;
    QTest::newRow("no base and nothing there")
        << none << "A=1" << none << "A=1" << none << none << none << none << true;

    // The same id more than once: matched in order.
    QTest::newRow("the same id twice, each changed on one side")
        << "A=1|A=2"
        << "A=1|A=2 here"
        << "A=1 there|A=2"
        << "A=1 there|A=2 here" << none << none << "A text=1 there" << none << true;
    // The first A of each list belong together, then the second ones. Theirs has no second A, so
    // the one at position 1 closes, written `A[1]`.
    QTest::newRow("the same id twice, the second gone there")
        << "A=1|A=2"
        << "A=1|A=2"
        << "A=1"
        << "A=1" << none << "A[1]" << none << none << false;
    QTest::newRow("the same id twice, the second new there")
        << "A=1"
        << "A=1"
        << "A=1|A=2"
        << "A=1|A=2@there"
        << "A" << none << none << none << false;
}

void TestNotesMerge::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(QString, notes);
    QFETCH(QString, opened);
    QFETCH(QString, closed);
    QFETCH(QString, updated);
    QFETCH(QString, conflicts);
    QFETCH(bool, changesTheirs);

    // Kept in a variable because the instructions of the merge are indexes into this list.
    const std::vector<SavedNote> oursNotes = notesOf(ours, QStringLiteral("here"));
    // The empty argument means that no earlier texts or colours of this side are known here;
    // changedOnBothSides tests the merge with them. Each row gets a fresh Ids, so its copies start
    // at C1.
    const NotesMerge merge = mergeNotes(notesOf(base, QStringLiteral("here")), oursNotes,
        notesOf(theirs, QStringLiteral("there")), {}, Ids());
    QCOMPARE(written(merge.notes), notes);
    const Done did = done(merge, oursNotes);
    QCOMPARE(did.opened, opened);
    QCOMPARE(did.closed, closed);
    QCOMPARE(did.updated, updated);
    QCOMPARE(did.conflicts, conflicts);
    QCOMPARE(merge.changesTheirs, changesTheirs);
    // Stands last because a failed check in the helper returns from the helper alone, and
    // statements after it would still run.
    expectConsistent(merge, oursNotes);
}

// A field changed on both sides since the base, or so it seems: theirs may go on from ours, or be
// one of the versions this side wrote since (`wrote`) coming back.
void TestNotesMerge::changedOnBothSides_data()
{
    // `wrote` has the notation of a note list, but it is read as a set of values: one id may
    // appear several times, once for each version that was saved.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("wrote");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("updated");
    QTest::addColumn<QString>("conflicts");
    QTest::addColumn<bool>("changesTheirs");
    const QString none;

    // Theirs goes on from ours: the other computer had it.
    QTest::newRow("typing went on there, after what was typed here")
        << "A="
        << "A=hello"
        << "A=h|A=hel|A=hello"
        << "A=hello world"
        << "A=hello world"
        << "A text=hello world" << none << false;
    QTest::newRow("typing went on there, before what was typed here")
        << "A="
        << "A=hello"
        << "A=hello"
        << "A=> hello"
        << "A=> hello"
        << "A text=> hello" << none << false;
    // Only a letter was added to the line typed here, the rest of it is all there, so theirs is
    // taken as the next version of ours. In `the cat` against `tha cat` below, the change made
    // here is so small that one other letter makes it a conflict.
    QTest::newRow("a typo mended there in a line typed here")
        << "A=list:"
        << "A=list: bread, butter, chese and jam" << none << "A=list: bread, butter, cheese and jam"
        << "A=list: bread, butter, cheese and jam"
        << "A text=list: bread, butter, cheese and jam" << none << false;
    QTest::newRow("a word removed there from a line typed here")
        << "A=list:"
        << "A=list: bread, butter, cheese and jam" << none << "A=list: bread, cheese and jam"
        << "A=list: bread, cheese and jam"
        << "A text=list: bread, cheese and jam" << none << false;
    // The word removed here is missing there as well, which shows that the other side had our
    // version before it added ` four`. In the row further down theirs still has `two`, and the
    // result is a conflict.
    QTest::newRow("a removal here kept, a change there after it")
        << "A=one two three"
        << "A=one three" << none << "A=one three four"
        << "A=one three four"
        << "A text=one three four" << none << false;
    // Theirs does not go on from ours: both changed it.
    QTest::newRow("a short word typed here changed there: a conflict")
        << "A=teh cat"
        << "A=the cat" << none << "A=tha cat"
        << "A=the cat|C1=tha cat" << none << "C1 beside A" << true;
    QTest::newRow("typed at the end on both sides: a conflict")
        << "A=x"
        << "A=x mine" << none << "A=x yours"
        << "A=x mine|C1=x yours" << none << "C1 beside A" << true;
    QTest::newRow("removed here, not there: a conflict")
        << "A=one two three"
        << "A=one three" << none << "A=one two three four"
        << "A=one three|C1=one two three four" << none << "C1 beside A" << true;
    // The text there starts with ours, as in the first row, but without a base record it is not
    // known what was typed here, so both texts stay.
    QTest::newRow("typing went on there, with no base: a conflict")
        << none << "A=hello" << none << "A=hello world"
        << "A=hello|C1=hello world" << none << "C1 beside A" << true;
    // A version of this side's comes back.
    QTest::newRow("an earlier text of ours there: ours stays") << "A="
                                                               << "A=hello"
                                                               << "A=hel|A=hello"
                                                               << "A=hel"
                                                               << "A=hello" << none << none << true;
    // By the texts alone this would look like a removal made there, as in the row with the word
    // removed. The text in `wrote` shows that it is an older version of our own, so the longer one
    // stays and is sent.
    QTest::newRow("an earlier text of ours there, typed on in the middle here")
        << "A="
        << "A=a line typed here, and more in it"
        << "A=a line typed here, and in it"
        << "A=a line typed here, and in it"
        << "A=a line typed here, and more in it" << none << none << true;
    // The later word would be yellow. But yellow is this side's own earlier choice coming back, so
    // blue stays.
    QTest::newRow("an earlier colour of ours there: ours stays")
        << "A=1"
        << "A=1#blue"
        << "A=1#yellow|A=1#blue"
        << "A=1#yellow"
        << "A=1#blue" << none << none << true;
    // The copy C9 holds `mine`, an earlier text of our B, and is recognised by `wrote`. Our note
    // takes that id but keeps `mine more`, which theirs does not have yet, so there is something
    // to send.
    QTest::newRow("this side's text kept there as a copy, typed on here since")
        << "A=1|B=2"
        << "A=1|B=mine more"
        << "B=mine|B=mine more"
        << "A=1|B=yours|C9=mine"
        << "A=1|C9=mine more|B=yours"
        << "B id=C9"
        << "B beside C9" << true;
    // The base has `2` and theirs `2 more`, which would open the note again if the edit were the
    // other side's. As this side wrote it before closing the note, the close stands and theirs has
    // to drop it.
    QTest::newRow("closed here after an edit, that edit there: stays closed")
        << "A=1|B=2"
        << "A=1"
        << "B=2 more"
        << "A=1|B=2 more"
        << "A=1" << none << none << true;
}

void TestNotesMerge::changedOnBothSides()
{
    QFETCH(QString, base);
    QFETCH(QString, ours);
    QFETCH(QString, wrote);
    QFETCH(QString, theirs);
    QFETCH(QString, notes);
    QFETCH(QString, updated);
    QFETCH(QString, conflicts);
    QFETCH(bool, changesTheirs);

    const std::vector<SavedNote> oursNotes = notesOf(ours, QStringLiteral("here"));
    const NotesMerge merge = mergeNotes(notesOf(base, QStringLiteral("here")), oursNotes,
        notesOf(theirs, QStringLiteral("there")), writtenAs(wrote), Ids());
    QCOMPARE(written(merge.notes), notes);
    const Done did = done(merge, oursNotes);
    QCOMPARE(did.updated, updated);
    QCOMPARE(did.conflicts, conflicts);
    QCOMPARE(merge.changesTheirs, changesTheirs);
    expectConsistent(merge, oursNotes);
}

namespace {

// One computer in an exchange through a synced folder: its open notes, its base, what it wrote
// since, the version in its folder that the sync tool has not carried yet, and its layout.
struct Computer {
    std::vector<SavedNote> open;
    std::vector<SavedNote> base;
    // Everything saved since the last merge, including versions that were replaced before they
    // could travel.
    std::set<std::tuple<std::string, NoteField, std::string>> written;
    // No value means that there is nothing to send. An empty list is something else: a version in
    // which all notes are closed.
    std::optional<std::vector<SavedNote>> unsent;
    std::string frame;

    // `written` grows with each save while `unsent` is replaced. After X=h and X=hello both texts
    // are on record, but just hello is waiting to be carried.
    void save()
    {
        for (const SavedNote &note : open) {
            written.emplace(note.id, NoteField::Text, note.text);
            written.emplace(note.id, NoteField::Color, note.color);
        }
        unsent = open;
    }

    // Merges the other computer's version, takes the result as its base, and saves it when the
    // other side lacks some of it.
    void receive(const std::vector<SavedNote> &version, Ids &ids)
    {
        // Reads `written` during the merge, so the set may be cleared only after mergeNotes has
        // returned.
        const WrittenHere wrote
            = [this](std::string_view id, NoteField field, std::string_view value) {
                  return written.contains({std::string(id), field, std::string(value)});
              };
        // As the program merges: the notes made here since the base count as made empty.
        const NotesMerge merge = mergeNotes(baseWithNotesMadeHere(base, open, version), open,
            version, wrote, [&] { return ids(); });
        // The result already holds the notes as they should be, so the instructions to open, close
        // and update need not be carried out one by one.
        open.clear();
        for (const MergedNote &note : merge.notes)
            open.push_back(note.note);
        base = open;
        // The old records and the unsent version belong to the time before this merge. They go
        // before save() runs, because save() fills both again for the new state. If theirs lacks
        // nothing, `unsent` stays without a value, and that is what lets an exchange come to an
        // end.
        written.clear();
        unsent.reset();
        if (merge.changesTheirs)
            save();
    }

    // "X=TEXT", "X#COLOUR" or "-X": the user's change of note X, and its save.
    void change(const QString &what)
    {
        // The first '=' or '#' decides what is changed, so a text may hold a '#' later on. For
        // `-X` there is no mark, and the id is what follows the minus.
        const qsizetype mark = what.indexOf(QRegularExpression(QStringLiteral("[=#]")));
        const std::string id
            = (what.startsWith(u'-') ? what.mid(1) : what.left(mark)).toStdString();
        const auto note = std::find_if(
            open.begin(), open.end(), [&](const SavedNote &n) { return n.id == id; });
        if (what.startsWith(u'-')) {
            // The step must name a note that is open on this computer, since erasing the end of a
            // vector is not allowed.
            open.erase(note);
        } else {
            // An id that is not open makes a new note at the end of the list, in this computer's
            // frame and with an empty text and the default colour until the next line sets one of
            // them.
            SavedNote &changed
                = note != open.end() ? *note : open.emplace_back(SavedNote{id, {}, frame});
            (what[mark] == u'=' ? changed.text : changed.color) = what.mid(mark + 1).toStdString();
        }
        save();
    }

    // The texts and colours of its notes, sorted, as the tables write them.
    [[nodiscard]] QString contents() const
    {
        // Ids and frames are left out and the rest is sorted, because the two computers may differ
        // in order and do differ in frames. Which text ends up under which id is not part of the
        // expectation either.
        QStringList out;
        for (const SavedNote &note : open)
            out << QString::fromStdString(note.text)
                    + (note.color.empty() ? QString() : u'#' + QString::fromStdString(note.color));
        out.sort();
        return out.join(u'|');
    }
};

} // namespace

// Two computers that started from the same notes change them and exchange their versions through
// a synced folder: "A:X=TEXT" (or "A:X#COLOUR", "A:-X" to close it) is a change on A, which A
// saves; "A>B" carries A's version to B, in the place of one of B's that the sync tool had not
// carried yet; "x" carries each one's version to the other at once. Then the versions go on
// crossing until neither side has anything to send: both end with the same notes, each with its
// own frames, within a few exchanges.
void TestNotesMerge::exchange_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("contents");

    QTest::newRow("edits of different notes, crossing") << "X=x|Y=y"
                                                        << "A:X=x more;B:Y=y more;x"
                                                        << "x more|y more";
    // B's unsent version is lost when A's arrives, but its edit is still in B's open notes. The
    // merge there gives `x more` and `y more`, and B sends that back to A.
    QTest::newRow("edits of different notes, one replacing the other")
        << "X=x|Y=y"
        << "A:X=x more;B:Y=y more;A>B"
        << "x more|y more";
    // After the first crossing A has `mine` with a copy of `yours`, and B has `yours` with a copy
    // of `mine`. The next crossings have to recognise these copies, or the two notes would become
    // more.
    QTest::newRow("the same note edited on both sides, crossing") << "X=o"
                                                                  << "A:X=mine;B:X=yours;x"
                                                                  << "mine|yours";
    QTest::newRow("the same note edited on both sides, one replacing the other")
        << "X=o"
        << "A:X=mine;B:X=yours;A>B"
        << "mine|yours";
    QTest::newRow("the same edit on both sides") << "X=o"
                                                 << "A:X=same;B:X=same;x"
                                                 << "same";
    QTest::newRow("a new note on each side") << "X=x"
                                             << "A:P=p;B:Q=q;x"
                                             << "p|q|x";
    // A has not merged anything yet, so its base has no P, and a plain merge would see a conflict.
    // With P counted as made empty, the longer text goes on from `made here` and is taken.
    QTest::newRow("a note made here, typed on there before this side merged anything")
        << "X=x"
        << "A:P=made here;A>B;B:P=made here and on there;B>A"
        << "made here and on there|x";
    QTest::newRow("a note made here, typed on on both sides before this side merged anything")
        << "X=x"
        << "A:P=made here;A>B;B:P=made here, there;A:P=made here, here;x"
        << "made here, here|made here, there|x";
    QTest::newRow("typing here, then on there, in the same note")
        << "X="
        << "A:X=h;A:X=hello;A>B;B:X=hello world"
        << "hello world";
    QTest::newRow("a line typed here, its typo mended there")
        << "X="
        << "A:X=a line typed on the laptop with a tpyo;A>B;B:X=a line typed on the laptop with a "
           "typo"
        << "a line typed on the laptop with a typo";
    // B's version still has X=hel when it comes back with the edit of Y. A's base has the empty
    // text and A now shows hello; since A wrote hel itself, hello stays and the edit of Y is
    // taken.
    QTest::newRow("typing on while an earlier version of it comes back")
        << "X=|Y=y"
        << "A:X=hel;A>B;A:X=hello;B:Y=y more;B>A"
        << "hello|y more";
    QTest::newRow("a colour chosen twice while the first comes back")
        << "X=x|Y=y"
        << "A:X#yellow;A>B;A:X#blue;B:Y=y more;B>A"
        << "x#blue|y more";
    QTest::newRow("colours chosen on both sides, crossing") << "X=x"
                                                            << "A:X#blue;B:X#green;x"
                                                            << "x#green";
    QTest::newRow("closed on one side, edited on the other") << "X=o|Y=y"
                                                             << "A:-X;B:X=edited;x"
                                                             << "edited|y";
    QTest::newRow("closed on one side, unchanged on the other") << "X=o|Y=y"
                                                                << "A:-X"
                                                                << "y";
    // A has merged nothing since its edit, so at first it sees an edited note gone there and keeps
    // it. It sends X=new back; for B that is a closed note unchanged since its base, so it stays
    // closed. A's base by then holds X=new, and when B's version comes again, X closes there too.
    QTest::newRow("closed there after it arrived") << "X=o|Y=y"
                                                   << "A:X=new;A>B;B:-X"
                                                   << "y";
    QTest::newRow("closed on one side, a new note on the other") << "X=o|Y=y"
                                                                 << "A:-X;B:Z=z;x"
                                                                 << "y|z";
    // The steps have no way to move a note, so A closes X and makes it again, which puts it at the
    // end: Y, Z, X.
    QTest::newRow("reordered on one side, edited on the other") << "X=x|Y=y|Z=z"
                                                                << "A:-X;A:X=x;B:Y=y more;x"
                                                                << "x|y more|z";
}

void TestNotesMerge::exchange()
{
    QFETCH(QString, base);
    QFETCH(QString, steps);
    QFETCH(QString, contents);

    std::array<Computer, 2> computers;
    computers[0].frame = frames.at(QStringLiteral("here"));
    computers[1].frame = frames.at(QStringLiteral("there"));
    for (Computer &computer : computers) {
        // notesOf looks frames up by name, so the computer's frame string is turned back into its
        // name. The same notes start at `here` on one computer and at `there` on the other.
        computer.base = notesOf(base, frameName(computer.frame));
        computer.open = computer.base;
    }
    // One counter for both computers, so that copies made on different sides do not get the same
    // id.
    Ids ids;
    // The sender must have an unsent version, so a step such as `A>B` has to come after a change
    // or a merge that left one there.
    const auto carry = [&](std::size_t from) {
        const std::vector<SavedNote> version = *computers.at(from).unsent;
        computers.at(from).unsent.reset();
        computers.at(1 - from).receive(version, ids);
    };
    // Both versions are taken out before either side merges, because receive() discards or
    // replaces the unsent version. Otherwise B would get A's merged notes instead of what A had
    // written before the crossing.
    const auto cross = [&] {
        const auto first = computers[0].unsent;
        const auto second = computers[1].unsent;
        computers[0].unsent.reset();
        computers[1].unsent.reset();
        if (second)
            computers[0].receive(*second, ids);
        if (first)
            computers[1].receive(*first, ids);
    };
    // A change loses its first two characters and goes to the computer they name: `A:X=mine`
    // becomes `X=mine` on A. A text in a step cannot hold a ';'.
    for (const QString &step : steps.split(u';')) {
        if (step == QLatin1String("x"))
            cross();
        else if (step == QLatin1String("A>B") || step == QLatin1String("B>A"))
            carry(step.startsWith(u'A') ? 0 : 1);
        else
            computers.at(step.startsWith(u'A') ? 0 : 1).change(step.mid(2));
    }
    // Six crossings may follow the steps. If a version is still unsent after them the test fails,
    // instead of looping forever on two sides that keep answering each other.
    for (int exchanges = 0; computers[0].unsent || computers[1].unsent; ++exchanges) {
        QVERIFY2(exchanges < 6, "the computers keep sending versions back and forth");
        cross();
    }
    // The notes both had from the start stand where each computer had them.
    const std::vector<SavedNote> started = notesOf(base, QStringLiteral("here"));
    // Both computers are compared with the same expected string, and so with each other.
    for (const Computer &computer : computers) {
        QCOMPARE(computer.contents(), contents);
        for (const SavedNote &note : computer.open) {
            // Notes made during the steps and conflict copies are left out, as they can take their
            // place from the other computer.
            if (std::any_of(started.begin(), started.end(),
                    [&](const SavedNote &s) { return s.id == note.id; }))
                QCOMPARE(note.frame, computer.frame);
        }
    }
}

// A main function without an application object, which is enough because the tests use no event
// loop or windows. The generated file is included below because a Q_OBJECT class defined in a
// source file needs its meta-object code in the same unit.
QTEST_APPLESS_MAIN(TestNotesMerge)
#include "tst_notesmerge.moc"
