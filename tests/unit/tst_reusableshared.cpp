#include "storage/reusableshared.h"

#include <QTest>

#include <array>
#include <memory>
#include <vector>

using Value = std::vector<int>;

namespace {

bool sameValue(const std::shared_ptr<Value> &value, const std::weak_ptr<const Value> &watched)
{
    return !value.owner_before(watched) && !watched.owner_before(value);
}

} // namespace

class TestReusableShared final : public QObject {
    Q_OBJECT
private slots:
    void changedInPlaceOnlyWhenNobodyHoldsIt_data();
    void changedInPlaceOnlyWhenNobodyHoldsIt();
    void renewedIntoWhatNobodyHolds_data();
    void renewedIntoWhatNobodyHolds();
    void retiredThenRenewed();
};

void TestReusableShared::changedInPlaceOnlyWhenNobodyHoldsIt_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("let go") << false;
    QTest::newRow("held") << true;
}

// A value given out changes in place once nobody else holds it; while someone does, a copy of it
// takes its place and what they hold stays as it was.
void TestReusableShared::changedInPlaceOnlyWhenNobodyHoldsIt()
{
    QFETCH(bool, held);
    ReusableShared<Value> shared;
    QVERIFY(!shared.current());
    shared.changeable() = {1, 2, 3};
    std::shared_ptr<const Value> given = shared.current();
    // The weak hold keeps the value's ownership alive: no new value can share it.
    const std::weak_ptr<const Value> watched = given;
    if (!held)
        given.reset();

    shared.changeable().push_back(4);
    QCOMPARE(*shared.current(), (Value{1, 2, 3, 4}));
    QCOMPARE(sameValue(shared.current(), watched), !held);
    if (held)
        QCOMPARE(*given, (Value{1, 2, 3}));
}

void TestReusableShared::renewedIntoWhatNobodyHolds_data()
{
    // Of the three values given out, oldest first, the last one is the current one.
    QTest::addColumn<std::vector<int>>("letGo");
    QTest::addColumn<int>("reused"); // -1: a new value
    QTest::newRow("all held") << std::vector<int>{} << -1;
    QTest::newRow("the oldest let go") << std::vector<int>{0} << 0;
    QTest::newRow("the one before the current let go") << std::vector<int>{1} << 1;
    QTest::newRow("the current let go") << std::vector<int>{2} << 2;
    QTest::newRow("all let go") << std::vector<int>{0, 1, 2} << 2;
}

// With two kept, a renewed value is written into one that nobody else holds, or is new, and never
// into one still held. The one that a third retired value puts out is one still held: the oldest
// let go stays, as the memory of the next value.
void TestReusableShared::renewedIntoWhatNobodyHolds()
{
    QFETCH(std::vector<int>, letGo);
    QFETCH(int, reused);
    ReusableShared<Value, 2> shared;
    std::array<std::shared_ptr<const Value>, 3> given;
    std::array<std::weak_ptr<const Value>, 3> watched;
    for (std::size_t i = 0; i < given.size(); ++i) {
        shared.renewed().assign(1000, int(i));
        given[i] = shared.current();
        watched[i] = given[i];
    }
    for (const int i : letGo)
        given[std::size_t(i)].reset();

    Value &renewed = shared.renewed();
    for (std::size_t i = 0; i < given.size(); ++i)
        QCOMPARE(sameValue(shared.current(), watched[i]), int(i) == reused);
    if (reused >= 0) {
        // As it was: its memory is used again as it is, for the caller to write.
        QCOMPARE(renewed, Value(1000, reused));
    } else {
        QVERIFY(renewed.empty());
    }
    renewed.assign(1000, 9);
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i])
            QCOMPARE(*given[i], Value(1000, int(i)));
    }
}

// As a note does: its record retired at an edit, a new one made when it is saved, which is the
// retired one itself once nobody else holds it.
void TestReusableShared::retiredThenRenewed()
{
    ReusableShared<Value, 2> shared;
    shared.renewed() = {1};
    std::shared_ptr<const Value> given = shared.current();
    const std::weak_ptr<const Value> watched = given;
    shared.retire();
    QVERIFY(!shared.current());
    shared.retire(); // nothing to retire: the kept ones stay
    given.reset();
    shared.renewed() = {2};
    QVERIFY(sameValue(shared.current(), watched));
    QCOMPARE(*shared.current(), Value{2});
}

QTEST_APPLESS_MAIN(TestReusableShared)
#include "tst_reusableshared.moc"
