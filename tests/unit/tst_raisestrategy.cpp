#include "platform/raisestrategy.h"

#include <QTest>

#include <optional>

using Means = std::vector<RaiseMeans>;
using Ids = std::vector<std::uint32_t>;
using OptionalId = std::optional<std::uint32_t>;
using OptionalMeans = std::optional<RaiseMeans>;
Q_DECLARE_METATYPE(WindowManagerTraits)
Q_DECLARE_METATYPE(Means)
Q_DECLARE_METATYPE(Stacking)
Q_DECLARE_METATYPE(Ids)
Q_DECLARE_METATYPE(OptionalId)
Q_DECLARE_METATYPE(OptionalMeans)
Q_DECLARE_METATYPE(RaiseOutcome)

namespace {

// Notes are 1 and 2, in that order; 7 and 8 are other applications' windows.
const Ids notes{1, 2};

StackedWindow app(std::uint32_t id)
{
    return {id, true, false, false};
}
StackedWindow note(std::uint32_t id, bool flagged = false, bool keptAbove = false)
{
    return {id, false, flagged, keptAbove};
}
// A window a note need not cover: a panel, or one kept above the others.
StackedWindow panel(std::uint32_t id)
{
    return {id, false, false, false};
}

} // namespace

class TestRaiseStrategy final : public QObject {
    Q_OBJECT
private slots:
    void meansFor_data();
    void meansFor();
    void sibling_data();
    void sibling();
    void judge_data();
    void judge();
    void flagsOnlyTheRiseCaused();
    void lastWorkedComesFirst_data();
    void lastWorkedComesFirst();
};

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
    QTest::newRow("no restack message, no user time") << WindowManagerTraits{true, "Fluxbox", false,
        true, false} << Means{ConfigureAboveSibling, StateAboveToggle, Plain};
    QTest::newRow("nothing offered but the protocol") << WindowManagerTraits{
        true, "", false, false, false} << Means{ConfigureAboveSibling, Plain};
    QTest::newRow("xfwm4 activates on a sibling-less restack") << WindowManagerTraits{
        true, "Xfwm4", false, true, true} << Means{ConfigureAboveSibling, StateAboveToggle};
}

void TestRaiseStrategy::meansFor()
{
    QFETCH(WindowManagerTraits, wm);
    QFETCH(Means, expected);
    QCOMPARE(raiseMeansFor(wm), expected);
}

void TestRaiseStrategy::sibling_data()
{
    QTest::addColumn<Stacking>("stacking");
    QTest::addColumn<int>("index");
    QTest::addColumn<OptionalId>("expected");
    QTest::newRow("first note: the topmost application window")
        << Stacking{app(7), note(1), app(8), note(2), panel(9)} << 0 << OptionalId(8);
    QTest::newRow("first note, applications all below")
        << Stacking{app(7), note(2), note(1)} << 0 << OptionalId(7);
    QTest::newRow("first note, no application window")
        << Stacking{note(1), note(2), panel(9)} << 0 << OptionalId();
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

void TestRaiseStrategy::judge_data()
{
    QTest::addColumn<Stacking>("before");
    QTest::addColumn<Stacking>("after");
    QTest::addColumn<bool>("final");
    QTest::addColumn<RaiseOutcome>("expected");
    QTest::addColumn<bool>("covered");

    const Stacking buried{note(1), note(2), app(7)};
    QTest::newRow("in front, in order")
        << buried << Stacking{app(7), note(1), note(2)} << false << RaiseOutcome::Risen << true;
    QTest::newRow("in front of applications, below a panel")
        << buried << Stacking{app(7), note(1), note(2), panel(9)} << false << RaiseOutcome::Risen
        << true;
    QTest::newRow("not yet") << buried << buried << false << RaiseOutcome::Pending << true;
    QTest::newRow("time is up") << buried << buried << true << RaiseOutcome::Refused << true;
    QTest::newRow("one note still under an application")
        << buried << Stacking{note(1), app(7), note(2)} << true << RaiseOutcome::Refused << true;
    QTest::newRow("out of order") << buried << Stacking{app(7), note(2), note(1)} << true
                                  << RaiseOutcome::Refused << true;
    QTest::newRow("flagged: refused at once, even in front")
        << buried << Stacking{app(7), note(1, true), note(2)} << false << RaiseOutcome::Refused
        << true;
    QTest::newRow("flag it had before the rise")
        << Stacking{note(1, true), note(2), app(7)} << Stacking{app(7), note(1, true), note(2)}
        << false << RaiseOutcome::Risen << true;
    QTest::newRow("still kept above: the second half of the toggle is to come")
        << buried << Stacking{app(7), note(1), note(2, false, true)} << false
        << RaiseOutcome::Pending << true;
    QTest::newRow("nothing covered them")
        << Stacking{app(7), note(1), note(2)} << Stacking{app(7), note(1), note(2)} << false
        << RaiseOutcome::Risen << false;
    QTest::newRow("a note the window manager does not list")
        << Stacking{note(1), app(7)} << Stacking{app(7), note(1)} << false << RaiseOutcome::Risen
        << true;
}

void TestRaiseStrategy::judge()
{
    QFETCH(Stacking, before);
    QFETCH(Stacking, after);
    QFETCH(bool, final);
    QFETCH(RaiseOutcome, expected);
    QFETCH(bool, covered);
    QCOMPARE(judgeRaise(before, after, notes, final), expected);
    QCOMPARE(notesCovered(before, notes), covered);
}

void TestRaiseStrategy::flagsOnlyTheRiseCaused()
{
    // Note 1 was flagged before; an application's flag is not the rise's.
    StackedWindow flaggedApp = app(7);
    flaggedApp.demandsAttention = true;
    const Stacking before{note(1, true), note(2), app(7)};
    QCOMPARE(flagsRaised(before, Stacking{app(7), note(1, true), note(2, true)}, notes), Ids{2});
    QCOMPARE(flagsRaised(before, Stacking{flaggedApp, note(1, true), note(2)}, notes), Ids{});
}

void TestRaiseStrategy::lastWorkedComesFirst_data()
{
    QTest::addColumn<OptionalMeans>("lastWorked");
    QTest::addColumn<Means>("expected");
    using enum RaiseMeans;
    QTest::newRow("none yet") << OptionalMeans()
                              << Means{RestackAsPager, ConfigureAboveSibling, StateAboveToggle};
    QTest::newRow("the third") << OptionalMeans(StateAboveToggle)
                               << Means{StateAboveToggle, RestackAsPager, ConfigureAboveSibling};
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

QTEST_APPLESS_MAIN(TestRaiseStrategy)
#include "tst_raisestrategy.moc"
