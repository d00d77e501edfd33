// The line and transformer panels of the diagram editor with one catalogue
// cell spoiled: a decimal comma gives the point's parameters; a cell that is
// no number is named and OK changes nothing.

#include "cparam.h"
#include "helper_diagram.h"
#include "nettables.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Gives every column of attrVtv an empty cell first, so that the assignments below and the tests
// can index any column of the row. The three arguments are the cells the tests vary: ratio, mark
// and length. The rest describe branch 7 from node 1 to node 2 at 110 kV.
QStringList branchRow(const QString& tr1, const QString& mark, const QString& length)
{
    QStringList r;
    for (int c = 0; c < attrVtv.size(); ++c)
        r << QString();
    r[VtvCol::id] = "7";
    r[VtvCol::NB] = "1";
    r[VtvCol::NE] = "2";
    r[VtvCol::State] = "Вкл";
    r[VtvCol::Unom] = "110";
    r[VtvCol::TR1] = tr1;
    r[VtvCol::Info] = mark;
    r[VtvCol::L] = length;
    // A marker that no catalogue entry used here gives. If R is still 9.99 after OK the cell was
    // left alone; 2.93 or 4.38 means the catalogue supplied it.
    r[VtvCol::R] = "9.99";
    return r;
}

} // namespace

// Qt Test runs each of these tests once per row of the slot with the same name and _data. QFETCH
// looks a column up by the variable's name, so renaming a variable means renaming its column too.
class TestCparamNumbers : public QObject {
    Q_OBJECT
private slots:
    void linePanel_data();
    void linePanel();
    void transformerPanel_data();
    void transformerPanel();
    void rowCellsShown_data();
    void rowCellsShown();
    void valueBeyondTheBox_data();
    void valueBeyondTheBox();
};

void TestCparamNumbers::linePanel_data()
{
    QTest::addColumn<QString>("R");       // of the catalogue's wire
    QTest::addColumn<QString>("B");
    QTest::addColumn<QString>("named");   // first line of the box; "" when applied
    QTest::addColumn<QStringList>("RXB"); // of the row handed back
    // 12 km of 0.244, 0.427 and 2.658 per km.
    const QStringList point{"2.93", "5.12", "-31.90"};
    // 12 * 0.244 = 2.928, 12 * 0.427 = 5.124 and 12 * 2.658 = 31.896, each rounded to two
    // decimals; B goes into the row with a minus sign. The comma row below must end in the same
    // three cells.
    QTest::newRow("point") << "0.244" << "2.658" << "" << point;
    QTest::newRow("comma") << "0,244" << "2,658" << "" << point;
    QTest::newRow("R x") << "x" << "2.658"
                         << "Не число в файле kat_lin.xml: марка АС-120/19, 110 кВ, столбец R = \"x\""
                         << QStringList();
    // 1e999 is past the range of a double (about 1.8e308), so it has no finite value and is
    // reported as no number. The 1e10 of the next row is an ordinary double and gets the other
    // message, the one for a number that is too large.
    QTest::newRow("B 1e999") << "0.244" << "1e999"
                             << "Не число в файле kat_lin.xml: марка АС-120/19, 110 кВ, столбец B = \"1e999\""
                             << QStringList();
    QTest::newRow("R 1e10") << "1e10" << "2.658"
                            << "Слишком большое число в файле kat_lin.xml: марка АС-120/19, 110 кВ, "
                               "столбец R = \"1e10\""
                            << QStringList();
}

void TestCparamNumbers::linePanel()
{
    QFETCH(QString, R);
    QFETCH(QString, B);
    QFETCH(QString, named);
    QFETCH(QStringList, RXB);
    DialogRecorder rec;
    CparamUCH p;
    p.setKat({{"АС-120/19", "110", "120", "0", R, "0.427", B}});
    // A row without a mark: the user picks the wire.
    p.SetUCH(branchRow("0", "", "12"));
    // As the editor's scene connects it.
    connect(p.findChild<QPushButton*>("OKButton"), &QPushButton::clicked, &p, &CparamUCH::Param_OK);
    p.show();
    QVERIFY(QTest::qWaitForWindowActive(&p));
    // Both spies exist before a wire is picked, so a signal sent too early, by the pick and not by
    // OK, would be counted as well.
    QSignalSpy ok(&p, &CparamUCH::signalOKParamButton);
    QSignalSpy applied(&p, &CparamUCH::signalParamApplied);
    // -1 is Qt's index for no selection: without a mark in the row nothing is preselected, so the
    // wire can only come from the pick below.
    QCOMPARE(p.findChild<QComboBox*>("Markacombo")->currentIndex(), -1);
    QVERIFY(pick(p.findChild<QComboBox*>("Markacombo"), "АС-120/19"));
    QTest::mouseClick(p.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    if (named.isEmpty()) {
        QCOMPARE(rec.count(), 0);
        QCOMPARE(ok.size(), 1);
        const QStringList row = ok.at(0).at(0).toStringList();
        // The inner parentheses keep the commas of the braced list from being taken as separators
        // between the macro's arguments.
        QCOMPARE((QStringList{row[VtvCol::R], row[VtvCol::X], row[VtvCol::BC]}), RXB);
        QVERIFY(!p.isVisible());
        return;
    }
    QCOMPARE(rec.count(), 1);
    const QStringList box = rec.texts().value(0).split('\n');
    QCOMPARE(box.first(), named);
    QCOMPARE(box.last(), QString("Параметры ветви не изменены"));
    QCOMPARE(ok.size(), 0);
    QCOMPARE(applied.size(), 0);
    QVERIFY(p.isVisible());
    // The row the panel holds is untouched too, so a later OK starts from the old values.
    QCOMPARE(p.m_Row[VtvCol::R], QString("9.99"));
}

void TestCparamNumbers::transformerPanel_data()
{
    QTest::addColumn<QString>("X");
    QTest::addColumn<QString>("Px");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QStringList>("XGB"); // X, GC, BC of the row handed back
    // 19 * 900 / 12100 = 1.413, 112 * 900 / 12100 = 8.331.
    const QStringList point{"86.7", "1.41", "8.3"};
    // The expected GC has two decimals (1.413 gives 1.41) and BC one (8.331 gives 8.3), while X is
    // the catalogue's 86.7 as it stands.
    QTest::newRow("point") << "86.7" << "19" << "" << point;
    QTest::newRow("comma") << "86,7" << "19,0" << "" << point;
    // The whole cell has to be a number: the leading 86.7 is not taken with the unit dropped.
    QTest::newRow("X with a unit") << "86.7 Ом" << "19"
        << "Не число в файле kat_tr.xml: марка ТДН-16000/110, 110 кВ, столбец X = \"86.7 Ом\""
        << QStringList();
    QTest::newRow("Px nan") << "86.7" << "nan"
        << "Не число в файле kat_tr.xml: марка ТДН-16000/110, 110 кВ, столбец Px = \"nan\""
        << QStringList();
}

void TestCparamNumbers::transformerPanel()
{
    QFETCH(QString, X);
    QFETCH(QString, Px);
    QFETCH(QString, named);
    QFETCH(QStringList, XGB);
    DialogRecorder rec;
    CparamTR2 p;
    p.setKat({{"ТДН-16000/110", "110", "1", "16000", "4.38", X, Px, "112"}});
    p.SetUCH(branchRow("0.0955", "", ""), 0);
    connect(p.findChild<QPushButton*>("OKButton"), &QPushButton::clicked, &p, &CparamTR2::Param_OK);
    p.show();
    QVERIFY(QTest::qWaitForWindowActive(&p));
    QSignalSpy ok(&p, &CparamTR2::signalOKParamButton);
    QVERIFY(pick(p.findChild<QComboBox*>("Markacombo"), "ТДН-16000/110"));
    QTest::mouseClick(p.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    if (named.isEmpty()) {
        QCOMPARE(rec.count(), 0);
        QCOMPARE(ok.size(), 1);
        const QStringList row = ok.at(0).at(0).toStringList();
        QCOMPARE((QStringList{row[VtvCol::X], row[VtvCol::GC], row[VtvCol::BC]}), XGB);
        QCOMPARE(row[VtvCol::R], QString("4.38"));
        return;
    }
    QCOMPARE(rec.count(), 1);
    const QStringList box = rec.texts().value(0).split('\n');
    QCOMPARE(box.first(), named);
    QCOMPARE(box.last(), QString("Параметры ветви не изменены"));
    QCOMPARE(ok.size(), 0);
    QVERIFY(p.isVisible());
}

// The length of a line and the ratio of a transformer come from the branch
// row into a spin box: a comma gives the point's value; a cell that is no
// number shows 0, and OK names it and changes nothing until the user types
// a value.
void TestCparamNumbers::rowCellsShown_data()
{
    QTest::addColumn<bool>("transformer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("named");
    QTest::newRow("length with a comma") << false << "12,0" << 12.0 << "";
    QTest::newRow("length x") << false << "x" << 0.0
                              << "Не число в файле vtv.xml: ветвь 7, столбец L = \"x\"";
    QTest::newRow("ratio with a comma") << true << "0,0955" << 0.0955 << "";
    // The ratio box starts at its least value.
    QTest::newRow("ratio nan") << true << "nan" << 0.001
                               << "Не число в файле vtv.xml: ветвь 7, столбец TR1 = \"nan\"";
}

void TestCparamNumbers::rowCellsShown()
{
    QFETCH(bool, transformer);
    QFETCH(QString, text);
    QFETCH(double, shown);
    QFETCH(QString, named);
    DialogRecorder rec;
    // Owns whichever panel the data row asks for. The spy is declared after it and so is destroyed
    // first. A failing QVERIFY or QCOMPARE returns from the function at once, so the panel is
    // handed over right after new.
    std::unique_ptr<QWidget> panel;
    QDoubleSpinBox* spin = nullptr;
    QSignalSpy* ok = nullptr;
    std::unique_ptr<QSignalSpy> spy;
    if (transformer) {
        auto* p = new CparamTR2;
        panel.reset(p);
        p->setKat({{"ТДН-16000/110", "110", "1", "16000", "4.38", "86.7", "19", "112"}});
        p->SetUCH(branchRow(text, "ТДН-16000/110", ""), 0);
        connect(p->findChild<QPushButton*>("OKButton"), &QPushButton::clicked, p,
                &CparamTR2::Param_OK);
        spin = p->findChild<QDoubleSpinBox*>("spinOtv");
        spy.reset(new QSignalSpy(p, &CparamTR2::signalOKParamButton));
    } else {
        auto* p = new CparamUCH;
        panel.reset(p);
        p->setKat({{"АС-120/19", "110", "120", "0", "0.244", "0.427", "2.658"}});
        p->SetUCH(branchRow("0", "АС-120/19", text));
        connect(p->findChild<QPushButton*>("OKButton"), &QPushButton::clicked, p,
                &CparamUCH::Param_OK);
        spin = p->findChild<QDoubleSpinBox*>("DlinaSpin");
        spy.reset(new QSignalSpy(p, &CparamUCH::signalOKParamButton));
    }
    ok = spy.get();
    panel->show();
    QVERIFY(QTest::qWaitForWindowActive(panel.get()));
    // QCOMPARE of doubles allows a small relative difference, which shrinks to nothing at 0, so
    // the 0.0 of the spoiled length has to match exactly.
    QCOMPARE(spin->value(), shown);
    QPushButton* button = panel->findChild<QPushButton*>("OKButton");
    QTest::mouseClick(button, Qt::LeftButton);
    if (named.isEmpty()) {
        QCOMPARE(rec.count(), 0);
        QCOMPARE(ok->size(), 1);
        // Untouched, the row comes back as it stood, comma and all.
        QCOMPARE(ok->at(0).at(0).toStringList(),
                 transformer ? branchRow(text, "ТДН-16000/110", "") : branchRow("0", "АС-120/19", text));
        // A new length gives R of the wire again: 2 km of 0.244 Ohm/km.
        if (!transformer) {
            // Shown again without a new SetUCH: the panel works on from what the first OK left. 2
            // * 0.244 = 0.488 is written as 0.49, where the untouched row had kept 9.99.
            panel->show();
            QVERIFY(QTest::qWaitForWindowActive(panel.get()));
            spin->setValue(2.0);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(ok->last().at(0).toStringList().value(VtvCol::R), QString("0.49"));
        }
        return;
    }
    QCOMPARE(rec.count(), 1);
    const QStringList box = rec.texts().value(0).split('\n');
    QCOMPARE(box.first(), named);
    QCOMPARE(box.last(), QString("Параметры ветви не изменены"));
    QCOMPARE(ok->size(), 0);
    QVERIFY(panel->isVisible());
    // A value the user gives is taken.
    spin->setValue(transformer ? 0.1 : 2.0);
    QTest::mouseClick(button, Qt::LeftButton);
    // Still the one box from the first click: the typed value replaces the spoiled cell, and this
    // OK has nothing to name. Ratios are written with four decimals, lengths with three.
    QCOMPARE(rec.count(), 1);
    QCOMPARE(ok->size(), 1);
    const QStringList row = ok->at(0).at(0).toStringList();
    QCOMPARE(row[transformer ? VtvCol::TR1 : VtvCol::L], QString(transformer ? "0.1000" : "2.000"));
}

// A readable value the box cannot hold was clamped (or rounded) and OK wrote
// what the box showed: a line of 1500 km became 999.990.
void TestCparamNumbers::valueBeyondTheBox_data()
{
    QTest::addColumn<int>("panel"); // 1 line, 2 two-winding, 3 three-winding
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("untouched"); // what OK writes as opened
    QTest::addColumn<double>("typed");
    QTest::addColumn<QString>("written");   // after the user sets typed
    QTest::newRow("line past the top") << 1 << "1500" << 999.99 << "1500" << 12.5 << "12.500";
    QTest::newRow("line, comma") << 1 << "1500,25" << 999.99 << "1500,25" << 500.0 << "500.000";
    // 12.34567891 is within range, but the box keeps three decimals and shows 12.346.
    QTest::newRow("line, 8 decimals") << 1 << "12.34567891" << 12.346 << "12.34567891" << 3.0 << "3.000";
    QTest::newRow("line in range") << 1 << "12" << 12.0 << "12" << 3.0 << "3.000";
    QTest::newRow("ratio past the top") << 2 << "150" << 99.99 << "150" << 0.5 << "0.5000";
    QTest::newRow("ratio below the least") << 2 << "0.0001" << 0.001 << "0.0001" << 0.1 << "0.1000";
    QTest::newRow("ratio in range") << 2 << "0.0955" << 0.0955 << "0.0955" << 0.1 << "0.1000";
    // The lower limits differ: 0.001 for the two-winding ratio and 0.8 for the three-winding one,
    // so 0.5 is in range for panel 2 and below the limit for panel 3.
    QTest::newRow("three-winding ratio") << 3 << "0.5" << 0.8 << "0.5" << 1.1 << "1.1000";
}

void TestCparamNumbers::valueBeyondTheBox()
{
    QFETCH(int, panel);
    QFETCH(QString, text);
    QFETCH(double, shown);
    QFETCH(QString, untouched);
    QFETCH(double, typed);
    QFETCH(QString, written);
    DialogRecorder rec;
    std::unique_ptr<QWidget> w;
    QDoubleSpinBox* spin = nullptr;
    std::unique_ptr<QSignalSpy> ok;
    const int col = panel == 1 ? VtvCol::L : VtvCol::TR1;
    // Loads the same row on each call. The test opens the panel twice, first to press OK with
    // nothing touched and then to type a value, so the second round starts from the row's own text
    // again.
    std::function<void()> open;
    if (panel == 1) {
        auto* p = new CparamUCH;
        w.reset(p);
        open = [p, text] { p->SetUCH(branchRow("0", "", text)); };
        connect(p->findChild<QPushButton*>("OKButton"), &QPushButton::clicked, p, &CparamUCH::Param_OK);
        spin = p->findChild<QDoubleSpinBox*>("DlinaSpin");
        ok.reset(new QSignalSpy(p, &CparamUCH::signalOKParamButton));
    } else if (panel == 2) {
        auto* p = new CparamTR2;
        w.reset(p);
        open = [p, text] { p->SetUCH(branchRow(text, "", ""), 0); };
        connect(p->findChild<QPushButton*>("OKButton"), &QPushButton::clicked, p, &CparamTR2::Param_OK);
        spin = p->findChild<QDoubleSpinBox*>("spinOtv");
        ok.reset(new QSignalSpy(p, &CparamTR2::signalOKParamButton));
    } else {
        auto* p = new CparamTR3;
        w.reset(p);
        open = [p, text] {
            // The ratio under test belongs to the first of the three windings; the other two get a
            // plain 1. The last argument holds the windings' voltages.
            p->SetUCH(branchRow(text, "", ""), branchRow("1", "", ""), branchRow("1", "", ""), 0,
                      {110, 35, 10});
        };
        connect(p->findChild<QPushButton*>("OKButton"), &QPushButton::clicked, p, &CparamTR3::Param_OK);
        spin = p->findChild<QDoubleSpinBox*>("spinOtv");
        ok.reset(new QSignalSpy(p, &CparamTR3::signalOKParamButton));
    }
    open();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(spin->value(), shown);
    QPushButton* button = w->findChild<QPushButton*>("OKButton");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(rec.count(), 0);
    // The three-winding panel sends one row per winding, the first winding's first. Signals 0 to 2
    // therefore belong to this OK, and the second OK is read further down at index 3, or at index
    // 1 for the panels that send a single row.
    QCOMPARE(ok->size(), panel == 3 ? 3 : 1);
    QCOMPARE(ok->at(0).at(0).toStringList().value(col), untouched);

    // Changed by the user, the box's value is written.
    open();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    spin->setValue(typed);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(ok->last().size(), 1);
    QCOMPARE(ok->at(panel == 3 ? 3 : 1).at(0).toStringList().value(col), written);
}

// The Q_OBJECT class is declared in this source file and not in a header, so the output of moc has
// to be included after it.
VELMOR_TEST_MAIN_GUI(TestCparamNumbers)
#include "tst_cparamnumbers.moc"
