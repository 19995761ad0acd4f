/*
 * Checks the decisions behind putting note windows in front of other applications' windows, using
 * window lists and window manager traits written out by hand. The functions under test form a
 * chain: window facts are classified into stacked windows, the notes worth raising are picked from
 * the stacking, and a plan of restack requests is built for one means of raising. The stackings
 * before and after are then judged to tell whether the rise worked. Separate cases cover which
 * means a window manager is offered, in what order, and which are dropped. A stacking is listed
 * bottom first, so the last window is the topmost one.
 */
#include "platform/x11/raisestrategy.h"

#include <QTest>

#include <optional>

using Means = std::vector<RaiseMeans>;
using Ids = std::vector<std::uint32_t>;
using OptionalId = std::optional<std::uint32_t>;
using OptionalMeans = std::optional<RaiseMeans>;
// Qt Test keeps the values of a data table by metatype, so the column types are declared here. The
// macro specialises a Qt template and has to stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(WindowManagerTraits)
Q_DECLARE_METATYPE(Means)
Q_DECLARE_METATYPE(Stacking)
Q_DECLARE_METATYPE(Ids)
Q_DECLARE_METATYPE(OptionalId)
Q_DECLARE_METATYPE(OptionalMeans)
Q_DECLARE_METATYPE(RaiseOutcome)
Q_DECLARE_METATYPE(WindowFacts)
using OptionalDesktop = std::optional<std::uint32_t>;
using Plan = std::vector<RestackRequest>;
Q_DECLARE_METATYPE(Plan)
Q_DECLARE_METATYPE(RaiseMeans)

namespace {

// Notes are 1 and 2, in that order; 7 and 8 are other applications' windows.
const Ids notes{1, 2};

// An ordinary window is one the notes have to come above: siblingFor() picks the topmost of these
// for the first note, and one lying over a note makes it covered.
StackedWindow app(std::uint32_t id)
{
    // The values are positional: id, ordinary, flagged, kept above. Members left out keep their
    // defaults, so a new member put in the middle of the struct would shift the meaning of each
    // helper here.
    return {id, true, false, false};
}
// The two switches matter mostly in the judge() rows, where a flag or a kept above state that a
// note gains between the two stackings changes the verdict.
StackedWindow note(std::uint32_t id, bool flagged = false, bool keptAbove = false)
{
    return {id, false, flagged, keptAbove};
}
// A window a note need not cover: a panel, or one on another workspace.
StackedWindow panel(std::uint32_t id)
{
    return {id, false, false, false};
}
// An application's window kept above the others, or full screen: notes stay under it.
StackedWindow overNotes(std::uint32_t id)
{
    return {id, false, false, false, true, true};
}
// A note that is minimised or on another workspace.
StackedWindow away(std::uint32_t id)
{
    return {id, false, false, false, false, false};
}
// Has the flag that note() can carry, but on a window that is not a note, to show that
// judgeRaise() looks at the notes' flags alone.
StackedWindow flaggedApp(std::uint32_t id)
{
    return {id, true, true, false};
}

} // namespace

// Qt Test runs the slot ending in _data first and then the test of the same name once for each
// row. Some slots share their name with the free function they test and hide it inside the class,
// which is why those calls are written with a leading "::".
class TestRaiseStrategy final : public QObject {
    Q_OBJECT
private slots:
    void meansFor_data();
    void meansFor();
    void sibling_data();
    void sibling();
    void plan_data();
    void plan();
    void waylandSessionAlwaysSends();
    void classify_data();
    void classify();
    void notesToRaise_data();
    void notesToRaise();
    void judge_data();
    void judge();
    void noAboveToggleUnderAWindowKeptAbove();
    void lastWorkedComesFirst_data();
    void lastWorkedComesFirst();
};

// The lists are compared in order, so a row fixes which means is tried first as well as which are
// offered. After the name, the traits' three switches stand for the restack message, the above
// toggle and the user time.
void TestRaiseStrategy::meansFor_data()
{
    QTest::addColumn<WindowManagerTraits>("wm");
    QTest::addColumn<Means>("expected");
    using enum RaiseMeans;
    QTest::newRow("no window manager: the request is obeyed")
        << WindowManagerTraits{} << Means{Plain};
    QTest::newRow("everything offered")
        << WindowManagerTraits{true, "Mutter", true, true, true}
        << Means{RestackAsPager, ConfigureAboveSibling, StateAboveToggle, FreshUserTime, Plain};
    QTest::newRow("no restack message, no user time") << WindowManagerTraits{
        true, "", false, true, false} << Means{ConfigureAboveSibling, StateAboveToggle, Plain};
    // This row and the Xfwm4 row below have the same switches and differ in the name alone, yet
    // expect different lists: the name has to be taken into account.
    QTest::newRow("no restack message, user time: marco's fresh time first")
        << WindowManagerTraits{true, "Metacity (Marco)", false, true, true}
        << Means{FreshUserTime, ConfigureAboveSibling, StateAboveToggle, Plain};
    // All other means are dropped although the restack message is offered, and there is no Plain
    // to fall back on.
    QTest::newRow("fluxbox sinks a note it restacks: the above toggle first, no pager restack")
        << WindowManagerTraits{true, "Fluxbox", true, true, false} << Means{StateAboveToggle};
    QTest::newRow("nothing offered but the protocol") << WindowManagerTraits{
        true, "", false, false, false} << Means{ConfigureAboveSibling, Plain};
    // Plain and FreshUserTime are both left out here, even though the user time is offered.
    QTest::newRow("xfwm4 activates on a sibling-less restack") << WindowManagerTraits{
        true, "Xfwm4", false, true, true} << Means{ConfigureAboveSibling, StateAboveToggle};
}

void TestRaiseStrategy::meansFor()
{
    QFETCH(WindowManagerTraits, wm);
    QFETCH(Means, expected);
    QCOMPARE(raiseMeansFor(wm), expected);
}

// The index counts in the list of notes, not in the stacking: 0 is note 1 and 1 is note 2,
// wherever they lie.
void TestRaiseStrategy::sibling_data()
{
    QTest::addColumn<Stacking>("stacking");
    QTest::addColumn<int>("index");
    QTest::addColumn<OptionalId>("expected");
    // Panel 9 lies higher than 8 but is not ordinary, so the search from the top passes over it
    // and note 2 and ends at 8.
    QTest::newRow("first note: the topmost application window")
        << Stacking{app(7), note(1), app(8), note(2), panel(9)} << 0 << OptionalId(8);
    QTest::newRow("first note, applications all below")
        << Stacking{app(7), note(2), note(1)} << 0 << OptionalId(7);
    QTest::newRow("first note, no application window")
        << Stacking{note(1), note(2), panel(9)} << 0 << OptionalId();
    // From the second note on, applications play no part: note 2 goes above note 1, which itself
    // goes above 7, and this gives 7, 1, 2 from the bottom up.
    QTest::newRow("later note: the note before it")
        << Stacking{app(7), note(2), note(1)} << 1 << OptionalId(1);
}

void TestRaiseStrategy::sibling()
{
    QFETCH(Stacking, stacking);
    QFETCH(int, index);
    QFETCH(OptionalId, expected);
    QCOMPARE(siblingFor(stacking, notes, std::size_t(index)), expected);
}

// A request names the note and then the sibling it is to go above. The requests take effect in
// turn, so a later one may rely on where an earlier one has put its note.
void TestRaiseStrategy::plan_data()
{
    QTest::addColumn<Stacking>("stacking");
    QTest::addColumn<RaiseMeans>("means");
    QTest::addColumn<WindowManagerTraits>("wm");
    QTest::addColumn<Plan>("expected");
    using enum RaiseMeans;
    const WindowManagerTraits kwin{true, "KWin", true, true, true};
    const WindowManagerTraits openbox{true, "Openbox", true, true, false};
    // The list sets the first five members only; the session switch is set by name below, which is
    // also why this one is not const.
    WindowManagerTraits mutterWayland{true, "Mutter", true, true, true};
    mutterWayland.waylandSession = true;
    const Stacking buried{note(1), note(2), app(7)};
    // {1, 7} turns 1, 2, 7 into 2, 7, 1, and {2, 1} then gives 7, 1, 2.
    QTest::newRow("both buried: each above the one before")
        << buried << RestackAsPager << kwin << Plan{{1, 7}, {2, 1}};
    // The user drags the newer note over the terminal; the older one lies under it. KWin would
    // file a note restacked above the window just below it under itself, at the bottom.
    QTest::newRow("KWin, the newer note in place: left alone")
        << Stacking{note(1), app(7), note(2)} << RestackAsPager << kwin << Plan{{1, 7}};
    // Note 1 is already just above 7, so it needs no request; note 2 lies under both and goes
    // above note 1.
    QTest::newRow("KWin, the older note in place, the newer buried")
        << Stacking{note(2), app(7), note(1)} << RestackAsPager << kwin << Plan{{2, 1}};
    // Whether a note is in place is judged by the stacking as the plan has changed it so far. Once
    // note 1 is above 8 the order is 7, 8, 1, 2, so note 2 needs no request although 8 was just
    // below it at the start.
    QTest::newRow("KWin, just above once the one before has moved") << Stacking{note(1), app(7),
        app(8), note(2)} << ConfigureAboveSibling << kwin << Plan{{1, 8}};
    // After the first request the order is 7, 1, 9, 2. Window 9 is not shown, so note 2 still
    // counts as just above note 1.
    QTest::newRow("KWin, a minimised window between counts for nothing")
        << Stacking{note(1), app(7), away(9), note(2)} << RestackAsPager << kwin << Plan{{1, 7}};
    // Note 1 is above 7 but under 8, and being above some application is not enough. Moved above
    // 8, it ends up just below note 2, which stays.
    QTest::newRow("KWin, an application's window between: sent")
        << Stacking{app(7), note(1), app(8), note(2)} << RestackAsPager << kwin << Plan{{1, 8}};
    // The same stacking needs one request with RestackAsPager. Plain takes note 1 to the very top,
    // over note 2, so note 2 has to be sent after it to keep the order.
    QTest::newRow("KWin, raised to the top: the rest after the first one sent")
        << Stacking{note(1), app(7), note(2)} << Plain << kwin << Plan{{1, 7}, {2, 1}};
    QTest::newRow("KWin, raised to the top, the first in place: the rest") << Stacking{
        app(7), note(1), note(2), app(8)} << StateAboveToggle << kwin << Plan{{1, 8}, {2, 1}};
    // openbox raises a note restacked above a sibling to the top: the newer note must follow.
    QTest::newRow("openbox: every note")
        << Stacking{note(1), app(7), note(2)} << RestackAsPager << openbox << Plan{{1, 7}, {2, 1}};
    // With no application listed, note 1 has no sibling and gets no request, but note 2 still has
    // note 1 as its sibling and is put above it.
    QTest::newRow("no sibling for the first note: the pager's restack leaves it")
        << Stacking{note(2), note(1), panel(9)} << RestackAsPager << openbox << Plan{{2, 1}};
    // What covers the notes cannot be seen: every note, each in turn to the top of its layer.
    QTest::newRow("Wayland session: every note, each to the top") << Stacking{app(7), note(1),
        note(2)} << RestackAsPager << mutterWayland << Plan{{1, std::nullopt}, {2, std::nullopt}};
    // In this session the requests would carry no sibling, as in the row above, and this means
    // cannot do without one, so the plan is empty.
    QTest::newRow("Wayland session, a configure request needs a sibling")
        << Stacking{app(7), note(1), note(2)} << ConfigureAboveSibling << mutterWayland << Plan{};
    // mutter lets a note raised without a sibling over a full screen window.
    QTest::newRow("Wayland session, under a window kept above or full screen: as on X11")
        << Stacking{note(1), note(2), app(7), overNotes(8)} << RestackAsPager << mutterWayland
        << Plan{{1, 7}, {2, 1}};
}

void TestRaiseStrategy::plan()
{
    QFETCH(Stacking, stacking);
    QFETCH(RaiseMeans, means);
    QFETCH(WindowManagerTraits, wm);
    QFETCH(Plan, expected);
    // The plan is built from the notes picked out of the same stacking, so a note that is
    // minimised or not listed gets no request and is no sibling either.
    QCOMPARE(restackPlan(stacking, ::notesToRaise(stacking, notes), means, wm), expected);
}

// The last argument of riseNeeded() tells whether this is a Wayland session. With it set, a rise
// is needed even when the stacking shows the notes in front.
void TestRaiseStrategy::waylandSessionAlwaysSends()
{
    // Nothing the X server shows covers the notes, but a native window may.
    const Stacking inFront{app(7), note(1), note(2)};
    QVERIFY(!riseNeeded(inFront, notes, false));
    QVERIFY(riseNeeded(inFront, notes, true));
    // Outside such a session the stacking decides: 7 lies over note 1, and one covered note is
    // enough even though note 2 is in front.
    QVERIFY(riseNeeded(Stacking{note(1), app(7), note(2)}, notes, false));
}

void TestRaiseStrategy::classify_data()
{
    QTest::addColumn<WindowFacts>("facts");
    QTest::addColumn<OptionalDesktop>("current");
    QTest::addColumn<bool>("ordinary");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("overNotes");
    // Builds window 7 on workspace 0 and lets the row change just the facts it is about. The
    // parameter is auto because each lambda passed in has a type of its own.
    const auto window = [](auto change) {
        WindowFacts facts;
        facts.id = 7;
        facts.desktop = 0;
        change(facts);
        return facts;
    };
    const WindowFacts plain = window([](WindowFacts &) {});
    QTest::newRow("an application's window on the current workspace")
        << plain << OptionalDesktop(0) << true << true << false;
    QTest::newRow("on another workspace: covers nothing")
        << plain << OptionalDesktop(1) << false << false << false;
    // This value marks a window that is on all workspaces, so it must not be compared with the
    // current one as if it were a workspace number.
    QTest::newRow("on every workspace") << window([](WindowFacts &f) { f.desktop = 0xFFFFFFFF; })
                                        << OptionalDesktop(1) << true << true << false;
    QTest::newRow("no workspace of its own") << window([](WindowFacts &f) { f.desktop.reset(); })
                                             << OptionalDesktop(1) << true << true << false;
    // mutter's Wayland session tells X clients no current workspace until the first switch.
    QTest::newRow("no current workspace told: the first is shown")
        << window([](WindowFacts &f) { f.desktop = 0; }) << OptionalDesktop() << true << true
        << false;
    // Without a current workspace, 0 is assumed: a window on 0 is shown, as in the row above, and
    // one on 3 is not.
    QTest::newRow("no current workspace told, on another")
        << window([](WindowFacts &f) { f.desktop = 3; }) << OptionalDesktop() << false << false
        << false;
    QTest::newRow("minimised") << window([](WindowFacts &f) { f.hidden = true; })
                               << OptionalDesktop(0) << false << false << false;
    // Shown yet not ordinary: it can be seen, but notes need not rise above it. The panel() helper
    // stands for such a window.
    QTest::newRow("a dock or a desktop window")
        << window([](WindowFacts &f) { f.normalType = false; }) << OptionalDesktop(0) << false
        << true << false;
    // Such a window stops being ordinary. If it still counted as ordinary, it could become the
    // sibling of the first note, and the notes would be asked to go over it.
    QTest::newRow("kept above: the notes stay under it")
        << window([](WindowFacts &f) { f.keptAbove = true; }) << OptionalDesktop(0) << false << true
        << true;
    QTest::newRow("full screen: the notes stay under it")
        << window([](WindowFacts &f) { f.fullscreen = true; }) << OptionalDesktop(0) << false
        << true << true;
    // A window that is not shown does not hold the notes down either, so being full screen makes
    // no difference here.
    QTest::newRow("full screen on another workspace")
        << window([](WindowFacts &f) { f.fullscreen = true; }) << OptionalDesktop(1) << false
        << false << false;
    // Notes are not ordinary, so one note lying over another does not count as an application
    // covering it.
    QTest::newRow("a note") << window([](WindowFacts &f) { f.note = true; }) << OptionalDesktop(0)
                            << false << true << false;
    QTest::newRow("a minimised note") << window([](WindowFacts &f) {
        f.note = true;
        f.hidden = true;
    }) << OptionalDesktop(0) << false << false
                                      << false;
    QTest::newRow("a note on another workspace") << window([](WindowFacts &f) { f.note = true; })
                                                 << OptionalDesktop(2) << false << false << false;
}

void TestRaiseStrategy::classify()
{
    QFETCH(WindowFacts, facts);
    QFETCH(OptionalDesktop, current);
    QFETCH(bool, ordinary);
    QFETCH(bool, shown);
    QFETCH(bool, overNotes);
    const StackedWindow window = ::classify(facts, current);
    QCOMPARE(window.id, facts.id);
    QCOMPARE(window.ordinary, ordinary);
    QCOMPARE(window.shown, shown);
    QCOMPARE(window.overNotes, overNotes);
}

// The result follows the order of the notes and not that of the stacking: note 2 is lowest in the
// first row and still comes second.
void TestRaiseStrategy::notesToRaise_data()
{
    QTest::addColumn<Stacking>("stacking");
    QTest::addColumn<Ids>("expected");
    QTest::newRow("both shown") << Stacking{note(2), app(7), note(1)} << Ids{1, 2};
    QTest::newRow("one minimised or on another workspace")
        << Stacking{away(1), app(7), note(2)} << Ids{2};
    QTest::newRow("one not listed") << Stacking{app(7), note(2)} << Ids{2};
    // A single missing note is left out, but when none is found the list says nothing about the
    // notes, and all of them are returned.
    QTest::newRow("none listed: no list to judge by") << Stacking{app(7)} << Ids{1, 2};
}

void TestRaiseStrategy::notesToRaise()
{
    QFETCH(Stacking, stacking);
    QFETCH(Ids, expected);
    QCOMPARE(::notesToRaise(stacking, notes), expected);
}

// The cleared column holds the notes whose flag must be taken back. The covered column is about
// the stacking before the rise alone and does not depend on the outcome.
void TestRaiseStrategy::judge_data()
{
    QTest::addColumn<Stacking>("before");
    QTest::addColumn<Stacking>("after");
    QTest::addColumn<bool>("final");
    QTest::addColumn<RaiseOutcome>("expected");
    QTest::addColumn<Ids>("cleared");
    QTest::addColumn<bool>("covered");

    const Stacking buried{note(1), note(2), app(7)};
    QTest::newRow("in front, in order") << buried << Stacking{app(7), note(1), note(2)} << false
                                        << RaiseOutcome::Risen << Ids{} << true;
    QTest::newRow("in front of applications, below a panel")
        << buried << Stacking{app(7), note(1), note(2), panel(9)} << false << RaiseOutcome::Risen
        << Ids{} << true;
    QTest::newRow("not yet") << buried << buried << false << RaiseOutcome::Pending << Ids{} << true;
    // The stackings are those of the row above; the final switch alone turns Pending into Refused.
    QTest::newRow("time is up") << buried << buried << true << RaiseOutcome::Refused << Ids{}
                                << true;
    QTest::newRow("one note still under an application")
        << buried << Stacking{note(1), app(7), note(2)} << true << RaiseOutcome::Refused << Ids{}
        << true;
    // Both notes are above 7, but note 2 has to end above note 1, so being in front is not enough.
    QTest::newRow("out of order") << buried << Stacking{app(7), note(2), note(1)} << true
                                  << RaiseOutcome::Refused << Ids{} << true;
    // The covered column is false because no application lies over a note; the wrong order among
    // the notes does not count as being covered.
    QTest::newRow("only out of order among themselves: nothing sent")
        << Stacking{app(7), note(2), note(1)} << Stacking{app(7), note(1), note(2)} << false
        << RaiseOutcome::Risen << Ids{} << false;
    // The flag on note 1 is new since the stacking before, so the verdict falls without waiting
    // for the final look.
    QTest::newRow("flagged: refused at once, even in front, and the flag taken back")
        << buried << Stacking{app(7), note(1, true), note(2)} << false << RaiseOutcome::Refused
        << Ids{1} << true;
    QTest::newRow("flagged and still under: the flag taken back")
        << buried << Stacking{note(1), note(2, true), app(7)} << false << RaiseOutcome::Refused
        << Ids{2} << true;
    // The flag is there in both stackings, so it is neither a refusal nor a flag to clear;
    // clearing it would take away something the rise did not set.
    QTest::newRow("a flag it had before the rise is the user's")
        << Stacking{note(1, true), note(2), app(7)} << Stacking{app(7), note(1, true), note(2)}
        << false << RaiseOutcome::Risen << Ids{} << true;
    QTest::newRow("an application's flag is not the rise's")
        << buried << Stacking{flaggedApp(7), note(1), note(2)} << false << RaiseOutcome::Risen
        << Ids{} << true;
    // The order is already right, but note 2 has become kept above since the stacking before.
    // Calling this Risen would end the rise with the note still in that state.
    QTest::newRow("still kept above: the second half of the toggle is to come")
        << buried << Stacking{app(7), note(1), note(2, false, true)} << false
        << RaiseOutcome::Pending << Ids{} << true;
    QTest::newRow("a note the user keeps above: kept above before the rise")
        << Stacking{note(1), app(7), note(2, false, true)}
        << Stacking{app(7), note(1), note(2, false, true)} << true << RaiseOutcome::Risen << Ids{}
        << true;
    // The comparison is made note by note: note 2 was kept above before and is ignored, while note
    // 1 is newly so and keeps the outcome at Pending.
    QTest::newRow("kept above by the user, the other note by the rise: still to come")
        << Stacking{note(1), app(7), note(2, false, true)}
        << Stacking{app(7), note(1, false, true), note(2, false, true)} << false
        << RaiseOutcome::Pending << Ids{} << true;
    QTest::newRow("nothing covered them")
        << Stacking{app(7), note(1), note(2)} << Stacking{app(7), note(1), note(2)} << false
        << RaiseOutcome::Risen << Ids{} << false;
    QTest::newRow("only a window kept above or full screen covers them")
        << Stacking{app(7), note(1), note(2), overNotes(8)}
        << Stacking{app(7), note(1), note(2), overNotes(8)} << false << RaiseOutcome::Risen << Ids{}
        << false;
    QTest::newRow("in front, under a full screen window")
        << Stacking{note(1), note(2), app(7), overNotes(8)}
        << Stacking{app(7), note(1), note(2), overNotes(8)} << false << RaiseOutcome::Risen << Ids{}
        << true;
    // Note 2 was under 8 before and is over it now. Waiting would not help, so the outcome is
    // Refused although the final switch is off.
    QTest::newRow("lifted over a full screen window: refused at once")
        << Stacking{note(1), note(2), app(7), overNotes(8)}
        << Stacking{app(7), note(1), overNotes(8), note(2)} << false << RaiseOutcome::Refused
        << Ids{} << true;
    // The notes were above 8 from the start, so being over it is no fault of the rise, unlike in
    // the row above.
    QTest::newRow("a full screen window that lost the focus below them")
        << Stacking{overNotes(8), note(1), note(2), app(7)}
        << Stacking{overNotes(8), app(7), note(1), note(2)} << false << RaiseOutcome::Risen << Ids{}
        << true;
    // Note 2 is in neither stacking, so note 1 is raised and judged alone; otherwise the missing
    // note would keep the rise from succeeding.
    QTest::newRow("a note the window manager does not list")
        << Stacking{note(1), app(7)} << Stacking{app(7), note(1)} << false << RaiseOutcome::Risen
        << Ids{} << true;
    QTest::newRow("a note minimised or on another workspace is no part of it")
        << Stacking{away(1), note(2), app(7)} << Stacking{away(1), app(7), note(2)} << false
        << RaiseOutcome::Risen << Ids{} << true;
    // Window 8 is topmost in both stackings, but it is not ordinary, so it neither covers the
    // notes nor holds back the outcome.
    QTest::newRow("windows on another workspace cover nothing")
        << Stacking{app(7), note(1), note(2), panel(8)}
        << Stacking{app(7), note(1), note(2), panel(8)} << false << RaiseOutcome::Risen << Ids{}
        << false;
}

void TestRaiseStrategy::judge()
{
    QFETCH(Stacking, before);
    QFETCH(Stacking, after);
    QFETCH(bool, final);
    QFETCH(RaiseOutcome, expected);
    QFETCH(Ids, cleared);
    QFETCH(bool, covered);
    // The rise judges the notes it puts in front.
    const Ids raised = ::notesToRaise(before, notes);
    const RaiseVerdict verdict = judgeRaise(before, after, raised, final);
    QCOMPARE(verdict.outcome, expected);
    QCOMPARE(verdict.flagsToClear, cleared);
    QCOMPARE(notesCovered(before, raised), covered);
}

void TestRaiseStrategy::lastWorkedComesFirst_data()
{
    QTest::addColumn<OptionalMeans>("lastWorked");
    QTest::addColumn<Means>("expected");
    using enum RaiseMeans;
    QTest::newRow("none yet") << OptionalMeans()
                              << Means{RestackAsPager, ConfigureAboveSibling, StateAboveToggle};
    // The means that worked moves to the front and the other two keep their order behind it.
    QTest::newRow("the third") << OptionalMeans(StateAboveToggle)
                               << Means{StateAboveToggle, RestackAsPager, ConfigureAboveSibling};
    // FreshUserTime is not in the offered list, so it is ignored and not added: a means remembered
    // from earlier cannot bring itself back.
    QTest::newRow("one no longer offered") << OptionalMeans(
        FreshUserTime) << Means{RestackAsPager, ConfigureAboveSibling, StateAboveToggle};
}

void TestRaiseStrategy::lastWorkedComesFirst()
{
    QFETCH(OptionalMeans, lastWorked);
    QFETCH(Means, expected);
    using enum RaiseMeans;
    QCOMPARE(meansInOrder({RestackAsPager, ConfigureAboveSibling, StateAboveToggle}, lastWorked),
        expected);
}

// meansWithin() drops StateAboveToggle as soon as the stacking holds a window the notes must stay
// under, and leaves the other means in their order.
void TestRaiseStrategy::noAboveToggleUnderAWindowKeptAbove()
{
    using enum RaiseMeans;
    const Means all{RestackAsPager, StateAboveToggle, Plain};
    QCOMPARE(meansWithin(all, Stacking{note(1), app(7), note(2)}), all);
    QCOMPARE(meansWithin(all, Stacking{note(1), app(7), note(2), overNotes(8)}),
        (Means{RestackAsPager, Plain}));
    // Only the toggle brings notes up under fluxbox: with such a window, nothing is sent.
    QCOMPARE(
        meansWithin(Means{StateAboveToggle}, Stacking{note(1), app(7), overNotes(8)}), Means{});
}

// The appless main creates no application object, which is enough as the cases only compare
// values. The moc file is included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_APPLESS_MAIN(TestRaiseStrategy)
#include "tst_raisestrategy.moc"
