// The sets of active intervals of a period, in order of appearance, and the
// units (minutes, hours) that each set lasts.

#include "intervalsets.h"
#include "testsupport.h"

#include <QtTest>

using Intervals = QVector<ActiveInterval>;
using Sets = QVector<QPair<QVector<int>, qint64>>;
Q_DECLARE_METATYPE(ActiveInterval)

class TestIntervalSets : public QObject {
    Q_OBJECT
private slots:
    void sets_data();
    void sets();
    void longPeriodManyIntervals();
};

void TestIntervalSets::sets_data()
{
    QTest::addColumn<Intervals>("intervals");
    QTest::addColumn<int>("units");
    QTest::addColumn<Sets>("expected");
    const int M = 43200;
    QTest::newRow("no intervals") << Intervals{} << M << Sets{{{}, M}};
    QTest::newRow("first hour") << Intervals{{0, 59, 0}} << M << Sets{{{}, M - 60}, {{0}, 60}};
    // A over 0..119, B over 60..179.
    QTest::newRow("overlap") << Intervals{{0, 119, 0}, {60, 179, 1}} << M
                             << Sets{{{}, M - 180}, {{0}, 60}, {{0, 1}, 60}, {{1}, 60}};
    // A set first seen as the beginning of a longer state comes before it,
    // and one that is never a whole state is not returned.
    QTest::newRow("beginnings") << Intervals{{10, 19, 0}, {10, 29, 1}, {10, 19, 2}} << 40
                                << Sets{{{}, 20}, {{0, 1, 2}, 10}, {{1}, 10}};
    QTest::newRow("beginning first") << Intervals{{0, 9, 0}, {0, 4, 1}} << 20
                                         << Sets{{{}, 10}, {{0}, 5}, {{0, 1}, 5}};
    // Equal tokens make equal sets wherever they come from.
    QTest::newRow("same token twice") << Intervals{{0, 9, 7}, {5, 14, 7}, {20, 24, 7}} << 30
                                      << Sets{{{}, 10}, {{7}, 15}, {{7, 7}, 5}};
    QTest::newRow("list order, not start order")
        << Intervals{{5, 9, 0}, {0, 9, 1}} << 10 << Sets{{{1}, 5}, {{0, 1}, 5}};
    QTest::newRow("end before start") << Intervals{{10, 9, 0}, {3, 3, 1}} << 10
                                      << Sets{{{}, 9}, {{1}, 1}};
    QTest::newRow("whole period") << Intervals{{0, 9, 0}} << 10 << Sets{{{0}, 10}};
    QTest::newRow("cut to the period") << Intervals{{-5, 2, 0}, {8, 50, 1}} << 10
                                       << Sets{{{}, 5}, {{0}, 3}, {{1}, 2}};
}

void TestIntervalSets::sets()
{
    QFETCH(Intervals, intervals);
    QFETCH(int, units);
    QFETCH(Sets, expected);
    Sets got;
    for (const ActiveSet& s : activeSets(intervals, units))
        got << qMakePair(s.tokens, s.units);
    QCOMPARE(got, expected);
}

// A leap year in minutes with a thousand one-day intervals, every fifth
// overlapping the next: the units always add up to the period.
void TestIntervalSets::longPeriodManyIntervals()
{
    const int M = 366 * 1440;
    Intervals list;
    for (int k = 0; k < 1000; ++k) {
        const int start = (k * 500) % (M - 2000);
        list << ActiveInterval{start, start + (k % 5 == 0 ? 1500 : 400), k};
    }
    const QVector<ActiveSet> sets = activeSets(list, M);
    qint64 total = 0;
    for (const ActiveSet& s : sets) {
        QVERIFY(s.units > 0);
        total += s.units;
    }
    QCOMPARE(total, qint64(M));
    QVERIFY(sets.first().tokens.isEmpty());
}

VELMOR_TEST_MAIN_CORE(TestIntervalSets)
#include "tst_intervalsets.moc"
