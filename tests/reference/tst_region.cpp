// The district list: print marks as boxes, colours as cell backgrounds.

#include "cdlgregion.h"
#include "helper_reference.h"
#include "tablegrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Attribute order for xmlRows; the table has the same four columns, with the mark in column 2 and
// the colour in column 3.
const QStringList attrs = {"number", "name", "print", "color"};

// Each row tries one case of mark and colour: a valid colour with blanks, an empty one, one of two
// parts, and one with 300 as a component. Of the marks, "да" is neither 0 nor 1.
QByteArray regions()
{
    return tableXml("regions", "region",
                    {"number=\"3\" name=\"Южный\" print=\"1\" color=\"rgb(255, 0, 0)\"",
                     "number=\"1\" name=\"Северный РЭС\" print=\"да\" color=\"\"",
                     "number=\"2\" name=\"Центр-3\" print=\"0\" color=\"rgb(1,2)\"",
                     "number=\"4\" name=\"Восток\" print=\"1\" color=\"rgb(0,128,300)\""});
}

// The window reads region.xml while it is constructed, so the file has to be written first. table
// follows w because its initialiser searches that window.
struct Reg {
    std::unique_ptr<CDlgRegion> w{new CDlgRegion(nullptr)};
    QTableWidget* table = w->findChild<QTableWidget*>("tableWgt");
    QTableWidgetItem* item(int r, int c) const { return table->item(r, c); }
};

} // namespace

// Checks the way of a district through the window: text from the file becomes a box and a cell
// background, and on saving those two, not the original text, decide what is written.
// slot_saveRegion returns false after a successful save and true when nothing was written.
class TestRegion : public QObject {
    Q_OBJECT
private slots:
    void loadsMarksAndColours();
    void savesBoxesAndColours();
    void missingFileGivesOneNewDistrict();
    void colourOnlyFromTheColourColumn();
    void searchesNamesOnly();
    void emptiedListIsNotWritten();
};

void TestRegion::loadsMarksAndColours()
{
    TestWorkDir wd;
    wd.write("region.xml", regions());
    DialogRecorder rec;
    Reg g;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(g.w->windowTitle(), QString("Информация о районах"));
    QCOMPARE(g.w->pos(), QPoint(300, 60));
    QVERIFY(g.w->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(g.w->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(g.table->verticalHeader()->isHidden());
    QCOMPARE(g.table->rowCount(), 4);
    const QList<int> widths = {55, 150, 55};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(g.table->columnWidth(c), widths[c]);
    // The stored mark stays as text beside its box; only "1" ticks it.
    QCOMPARE(g.item(0, 2)->checkState(), Qt::Checked);
    QCOMPARE(g.item(0, 2)->text(), QString("1"));
    QCOMPARE(g.item(1, 2)->checkState(), Qt::Unchecked);
    QCOMPARE(g.item(1, 2)->text(), QString("да"));
    // Colours: blanks allowed; two parts or a component above 255 give none.
    QCOMPARE(g.item(0, 3)->text(), QString());
    QCOMPARE(g.item(0, 3)->background().style(), Qt::SolidPattern);
    QCOMPARE(g.item(0, 3)->background().color(), QColor(255, 0, 0));
    // A rejected colour looks just like an empty one: no brush and no text, so the faulty value is
    // not shown.
    for (int r : {1, 2, 3}) {
        QCOMPARE(g.item(r, 3)->background().style(), Qt::NoBrush);
        QCOMPARE(g.item(r, 3)->text(), QString());
    }
    // A colour cell has no text editor, as its value comes from the colour dialog; the name beside
    // it can be typed.
    QVERIFY(!cellOpensEditor(g.table, 0, 3));
    QVERIFY(cellOpensEditor(g.table, 0, 1));
}

void TestRegion::savesBoxesAndColours()
{
    TestWorkDir wd;
    wd.write("region.xml", regions());
    DialogRecorder rec;
    Reg g;
    // Unticked, the first is saved 0 although its text still reads 1.
    g.item(0, 2)->setCheckState(Qt::Unchecked);
    g.item(2, 2)->setCheckState(Qt::Checked);
    rec.buttons << Dialogs::Yes;
    QCOMPARE(g.w->slot_saveRegion(), false);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    const QByteArray file = wd.read("region.xml");
    QVERIFY(file.contains("<regions created=\""));
    // The box alone decides the mark: "да" was never ticked and becomes 0, and the third district
    // becomes 1 although its text was 0. A cell without a brush is written as rgb(0,0,0), black
    // being the colour of an empty QBrush, and the blanks in the first colour are gone.
    QCOMPARE(xmlRows(file, "region", attrs),
             (QVector<QStringList>{{"3", "Южный", "0", "rgb(255,0,0)"},
                                   {"1", "Северный РЭС", "0", "rgb(0,0,0)"},
                                   {"2", "Центр-3", "1", "rgb(0,0,0)"},
                                   {"4", "Восток", "1", "rgb(0,0,0)"}}));
    QCOMPARE(wd.read("region.bak"), regions());
}

void TestRegion::missingFileGivesOneNewDistrict()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Reg g;
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("region.xml")});
    QCOMPARE(g.table->rowCount(), 1);
    QCOMPARE(g.table->currentRow(), -1);
    clickButton(g.w.get(), "AddButton");
    QCOMPARE(g.table->rowCount(), 2);
    // Added rows are neither selected nor numbered.
    QCOMPARE(g.table->currentRow(), -1);
    g.table->setCurrentCell(1, 1);
    rec.buttons << Dialogs::Yes;
    // The deletion needs a current row, which adding does not set; hence the explicit selection
    // before it.
    QCOMPARE(g.w->slot_delRow(), true);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QCOMPARE(g.w->slot_saveRegion(), false);
    // The row that remains holds the defaults of a new district: a single space as number, the
    // name "Район-", no mark and white.
    QCOMPARE(xmlRows(wd.read("region.xml"), "region", attrs),
             (QVector<QStringList>{{" ", "Район-", "0", "rgb(255,255,255)"}}));
}

void TestRegion::colourOnlyFromTheColourColumn()
{
    TestWorkDir wd;
    wd.write("region.xml", regions());
    DialogRecorder rec;
    Reg g;
    // The clicks below go to cell positions, so the table has to be on screen.
    g.w->show();
    for (int c : {0, 1, 2})
        clickCell(g.table, 1, c);
    QCOMPARE(rec.count("color"), 0);
    // The colour the next dialog will return. None is queued for the second dialog, which
    // therefore counts as cancelled.
    rec.colors << QColor(10, 20, 30);
    clickCell(g.table, 1, 3);
    QCOMPARE(rec.count("color"), 1);
    QCOMPARE(g.w->colorText(1), QString("rgb(10,20,30)"));
    // A cancelled dialog leaves the colour as it was.
    clickCell(g.table, 0, 3);
    QCOMPARE(rec.count("color"), 2);
    QCOMPARE(g.w->colorText(0), QString("rgb(255,0,0)"));
}

void TestRegion::searchesNamesOnly()
{
    TestWorkDir wd;
    wd.write("region.xml", regions());
    DialogRecorder rec;
    Reg g;
    auto* line = g.w->findChild<QLineEdit*>("LineFind");
    // Capitals find "Северный РЭС", so case plays no part in this search.
    line->setText("СЕВ");
    QVERIFY(g.w->slot_Find());
    QCOMPARE(g.table->currentRow(), 1);
    // The number column is not searched: 3 is found in Центр-3 alone.
    line->setText("3");
    QVERIFY(g.w->slot_Find());
    QCOMPARE(g.table->currentRow(), 2);
    // The search goes on from the hit in row 2 and finds no other name with a 3; the district
    // numbered 3 in row 0 does not count.
    QVERIFY(!g.w->slot_Find());
}

// Unlike the corona list, an emptied district list is refused: after the user agrees to save, a
// message names the empty table and the file keeps its four districts.
void TestRegion::emptiedListIsNotWritten()
{
    TestWorkDir wd;
    wd.write("region.xml", regions());
    DialogRecorder rec;
    Reg g;
    while (g.table->rowCount()) {
        g.table->setCurrentCell(0, 0);
        // One answer for each deletion, since every one of them asks.
        rec.buttons << Dialogs::Yes;
        g.w->slot_delRow();
    }
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QCOMPARE(g.w->slot_saveRegion(), true);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Пустая таблица -region"}));
    QCOMPARE(wd.read("region.xml"), regions());
}

VELMOR_TEST_MAIN_GUI(TestRegion)
#include "tst_region.moc"
