// The wire and cable catalogue and the transformer winding catalogue.

#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "helper_reference.h"
#include "safefile.h"
#include "tablegrid.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// The order matches the table columns, so index 3 is the kind and index 4 is R both in rows read
// from the file and in the table.
const QStringList linAttrs = {"name", "Unom", "S", "KL", "R", "X", "B"};
const QStringList trAttrs = {"name", "Unom", "Obm", "S", "R", "X", "Px", "Qx"};

// Three 110 kV brands (one a cable), a 6 kV cable, a 35 kV wire whose kind
// is neither 0 nor 1.
QByteArray katLin()
{
    // Tests address these wires by row number 0 to 4 and patch single attributes by their exact
    // text, so a changed order or value has to be followed there. Row 2 has no KL attribute at
    // all.
    return tableXml("katalog_wire", "Wire",
                    {"name=\"АС-95/16\" Unom=\"110\" S=\"95\" KL=\"0\" R=\"0.306\" X=\"0.434\" B=\"2.61\"",
                     "name=\"ААШв-3х120\" Unom=\"6.3\" S=\"120\" KL=\"1\" R=\"0.258\" X=\"0.076\" B=\"104\"",
                     "name=\"АС-120/19\" Unom=\"110\" S=\"120\" R=\"0.249\" X=\"0.427\" B=\"2.8\"",
                     "name=\"АПвПу-1х240\" Unom=\"110\" S=\"240\" KL=\"1\" R=\"0.125\" X=\"0.12\" B=\"60\"",
                     "name=\"АС-70/11\" Unom=\"35\" S=\"70\" KL=\"x\" R=\"0.43\" X=\"0.41\" B=\"2.5\""});
}

QByteArray katTr()
{
    // Rows 0 and 2 belong to 110 kV, row 1 to 6.3 and row 3 to 220. The negative X of row 2 is a
    // legitimate value for the table.
    return tableXml("katalog_obm_tr", "Obm_tr",
                    {"name=\"ТДН-16000/110\" Unom=\"110\" Obm=\"1\" S=\"16000\" R=\"4.38\" X=\"86.7\" Px=\"19\" Qx=\"112\"",
                     "name=\"ТМ-1000/10\" Unom=\"6.3\" Obm=\"1\" S=\"1000\" R=\"1.2\" X=\"5.4\" Px=\"2\" Qx=\"14\"",
                     "name=\"ТДТН-25000/110\" Unom=\"110\" Obm=\"2\" S=\"25000\" R=\"1.5\" X=\"-0.5\" Px=\"0\" Qx=\"0\"",
                     "name=\"АТДЦТН-125000/220\" Unom=\"220\" Obm=\"1\" S=\"125000\" R=\"0.55\" X=\"59.2\" Px=\"65\" Qx=\"625\""});
}

// The catalogue is read while the window is constructed, so a test writes its file before creating
// this struct. The member order matters: table is looked up through w, which must already exist. w
// owns the window, which also has WA_DeleteOnClose, so a test must not let it be closed and
// deleted by Qt while the struct lives.
struct Lin {
    std::unique_ptr<CDlgKatLin> w{new CDlgKatLin(nullptr)};
    QTableWidget* table = w->findChild<QTableWidget*>("tableWgt");
    QComboBox* unom() const { return w->findChild<QComboBox*>("UNOMcombo"); }
    // The name must belong to a label of the window, because the result of findChild is
    // dereferenced directly.
    QString label(const char* name) const { return w->findChild<QLabel*>(name)->text(); }
    // The kind is read from the check state, as the text of this cell is empty.
    bool checked(int r) const { return table->item(r, 3)->checkState() == Qt::Checked; }
};

// Same construction as Lin: the file comes first, then the window, then the table found through
// it.
struct Tr {
    std::unique_ptr<CDlgKatTR> w{new CDlgKatTR(nullptr)};
    QTableWidget* table = w->findChild<QTableWidget*>("tableWgt");
    QComboBox* unom() const { return w->findChild<QComboBox*>("UNOMcombo"); }
    QString label(const char* name) const { return w->findChild<QLabel*>(name)->text(); }
};

} // namespace

// Each test works in its own TestWorkDir with a freshly written catalogue, so the slots do not
// depend on their order. DialogRecorder supplies queued answers and collects the messages, which
// lets a test compare the exact sequence of questions.
class TestCatalogues : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before each test function and each data row, so a write failure set up in
    // one row cannot reach the next.
    void init() { SafeFile::setFailHook(nullptr); }
    void wiresOpenAt110WithTheirKinds();
    void voltageEntryStandsForStoredClass_data();
    void voltageEntryStandsForStoredClass();
    void wiresSaveEveryClassAndTheBoxes();
    void wireCalculator();
    void wireCopyKeepsItsKind();
    void wireSaveRefused_data();
    void wireSaveRefused();
    void damagedCatalogueAsksBeforeItIsReplaced();
    void nonNumbersNeverReachTheFile();
    void wireSearchSkipsOtherClasses();
    void windingShuntValues();
    void calculatorCells_data();
    void calculatorCells();
    void windingEditorsAndLook();
    void windingsAddUnderShownClassAndSaveAll();
    void wiresMergedByMarkAndVoltage();
};

void TestCatalogues::wiresOpenAt110WithTheirKinds()
{
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    // A sound catalogue opens without a message.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(l.w->windowTitle(), QString("Справочник проводов и кабелей"));
    QCOMPARE(l.w->pos(), QPoint(100, 60));
    QVERIFY(l.w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(l.unom()->count(), 11);
    QCOMPARE(l.unom()->currentText(), QString("110 кВ"));
    QCOMPARE(l.w->curUnom(), QString("110"));
    // Rows 1 (6.3) and 4 (35) are hidden by the voltage filter, not removed, which is why the loop
    // below can still visit five rows.
    QCOMPARE(visibleColumn(l.table, 0), (QStringList{"АС-95/16", "АС-120/19", "АПвПу-1х240"}));
    QVERIFY(l.table->isColumnHidden(1));
    QVERIFY(l.table->verticalHeader()->isHidden());
    QCOMPARE(l.table->horizontalHeaderItem(4)->text(), QString("R, Oм/км"));
    QCOMPARE(l.table->horizontalHeaderItem(3)->toolTip(),
             QString("Вид провода (кабель - воздушная линия)"));
    // Only "1" is a cable; the kind shows as a box without text.
    const QList<bool> kinds = {false, true, false, true, false};
    // Row 2 has no KL and row 4 has "x"; both must come out unticked, as must row 0 with "0".
    for (int r = 0; r < 5; ++r) {
        QCOMPARE(l.checked(r), kinds[r]);
        QCOMPARE(l.table->item(r, 3)->text(), QString());
    }
    // Its text cannot be typed over.
    QVERIFY(!cellOpensEditor(l.table, 0, 3));
    double mn = 0, mx = 0;
    int dec = 0;
    // mn is filled but not compared; the test pins the upper limit and the decimals.
    QVERIFY(editorRange(l.table, 0, 2, mn, mx, dec));
    QCOMPARE(mx, 9999.9);
    QCOMPARE(dec, 1);
    QVERIFY(editorRange(l.table, 0, 6, mn, mx, dec));
    QCOMPARE(mx, 999.99);
    QCOMPARE(dec, 3);
}

// index is the position in the voltage list, stored the text expected in the Unom column, shown
// the brands visible before a row is added.
void TestCatalogues::voltageEntryStandsForStoredClass_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("6 кВ") << 0 << "6.3" << QStringList{"ААШв-3х120"};
    QTest::newRow("35 кВ") << 4 << "35" << QStringList{"АС-70/11"};
    // No wire of the fixture has this class, so the filter starts from an empty view and the added
    // row is the only one visible.
    QTest::newRow("500 кВ") << 10 << "500" << QStringList{};
}

// The entry "6 кВ" stands for the stored class "6.3"; a row added under an
// entry gets its class and stays visible.
void TestCatalogues::voltageEntryStandsForStoredClass()
{
    QFETCH(int, index);
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    l.unom()->setCurrentIndex(index);
    QCOMPARE(visibleColumn(l.table, 0), shown);
    clickButton(l.w.get(), "AddButton");
    // Five wires are in the file, so the new one is appended as row 5 whatever the filter hides.
    QCOMPARE(l.table->rowCount(), 6);
    QCOMPARE(l.table->currentRow(), 5);
    // rowTexts gives the kind as "0" although the item itself shows only an unticked box.
    QCOMPARE(l.w->grid()->rowTexts(5), (QStringList{"Новый", stored, "", "0", "", "", ""}));
    QCOMPARE(l.table->item(5, 3)->checkState(), Qt::Unchecked);
    QCOMPARE(visibleColumn(l.table, 0), shown + QStringList{"Новый"});

    // No winding catalogue is written to this directory, so the table starts empty and the added
    // winding is row 0.
    TestWorkDir wd2;
    DialogRecorder rec2;
    Tr t;
    t.unom()->setCurrentIndex(index);
    clickButton(t.w.get(), "AddButton");
    QCOMPARE(t.w->grid()->rowTexts(0), (QStringList{"Новый", stored, "", "", "", "", "", ""}));
}

void TestCatalogues::wiresSaveEveryClassAndTheBoxes()
{
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    // With the 6 kV entry chosen, row 0 is hidden and row 1 is visible. The save has to carry the
    // changes of both.
    l.unom()->setCurrentIndex(0);
    clickButton(l.w.get(), "AddButton");
    // The user makes the 110 kV wire a cable and the 6 kV cable a wire.
    l.table->item(0, 3)->setCheckState(Qt::Checked);
    l.table->item(1, 3)->setCheckState(Qt::Unchecked);
    QVERIFY(typeIntoCell(l.table, 1, 4, "0.3"));
    rec.clear();
    // One answer is enough: the first message is a question, the second only informs.
    rec.buttons << Dialogs::Yes;
    // The save slot returns false when the file was written and true when the save was stopped.
    QCOMPARE(l.w->slot_saveLine(), false);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    QCOMPARE(rec.titles(), (QStringList{"Сохранение", "Информация"}));

    const QByteArray file = wd.read("kat_lin.xml");
    QVERIFY(file.contains("<katalog_wire created=\""));
    const QVector<QStringList> rows = xmlRows(file, "Wire", linAttrs);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0], (QStringList{"АС-95/16", "110", "95", "1", "0.306", "0.434", "2.61"}));
    QCOMPARE(rows[1], (QStringList{"ААШв-3х120", "6.3", "120", "0", "0.3", "0.076", "104"}));
    // Boxes nobody ticked or cleared keep the file's text.
    QCOMPARE(xmlColumn(file, "Wire", "KL"), (QStringList{"1", "0", "", "1", "x", "0"}));
    // The added wire is stored with class "6.3", not with the 6 of the list entry.
    QCOMPARE(rows[5], (QStringList{"Новый", "6.3", "", "0", "", "", ""}));
    // The previous file is kept.
    QCOMPARE(wd.read("kat_lin.bak"), katLin());
}

void TestCatalogues::wireCalculator()
{
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    l.w->show();
    auto* length = l.w->findChild<QDoubleSpinBox*>("Line_L");
    QCOMPARE(length->maximum(), 999.99);
    QCOMPARE(length->decimals(), 3);
    // No brand chosen yet: nothing to compute.
    length->setValue(3);
    // The label still has its initial text, so changing the length without a chosen wire leaves it
    // alone.
    QCOMPARE(l.label("RLin"), QString("R"));
    clickCell(l.table, 2, 0);
    // Row 2 has R 0.249 per km: 0.249 * 3 = 0.747, shown as 0.75.
    QCOMPARE(l.label("RLin"), QString("R= 0.75"));
    // A new length recalculates the chosen wire without another click: 0.249 * 2 = 0.498 gives
    // 0.50 and 0.427 * 2 = 0.854 gives 0.85. Susceptance is shown with the sign turned, 2.8 * 2 =
    // 5.6 becoming -5.60.
    length->setValue(2);
    QCOMPARE(l.label("RLin"), QString("R= 0.50"));
    QCOMPARE(l.label("XLin"), QString("X= 0.85"));
    QCOMPARE(l.label("BLin"), QString("BC= -5.60"));
    // A brand without susceptance shows 0, not -0; a word is no susceptance.
    l.table->item(2, 6)->setText("");
    // The click makes the window read the changed cell. An empty B counts as 0, unlike the word
    // tried next, and the turned sign must not show as "-0.00".
    clickCell(l.table, 2, 5);
    QCOMPARE(l.label("BLin"), QString("BC= 0.00"));
    l.table->item(2, 6)->setText("нет");
    clickCell(l.table, 2, 5);
    QCOMPARE(l.label("BLin"), QString("BC= не число в B"));
}

// The calculators of both catalogue windows with one cell of the file
// spoiled: a comma gives the point's value; anything else that is no number
// is named in the label, never shown as a value of 0.
void TestCatalogues::calculatorCells_data()
{
    // wires selects the window, from and to describe the replacement in the file, label names the
    // QLabel to read, and text and expectedTip are what it must show. An empty tip belongs to the
    // rows whose value is accepted.
    QTest::addColumn<bool>("wires");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedTip");
    // 2 km of АС-120/19; ТДН-16000/110 at 110 kV.
    QTest::newRow("wire R comma") << true << QByteArray("R=\"0.249\"") << QByteArray("R=\"0,249\"")
                                  << "RLin" << "R= 0.50" << "";
    QTest::newRow("wire X x") << true << QByteArray("X=\"0.427\"") << QByteArray("X=\"x\"")
                              << "XLin" << "X= не число в X"
                              << "Не число в столбце X: \"x\"";
    // Some number parsers accept "nan", so it gets a row of its own: here it has to be reported
    // like a word.
    QTest::newRow("wire B nan") << true << QByteArray("B=\"2.8\"") << QByteArray("B=\"nan\"")
                                << "BLin" << "BC= не число в B"
                                << "Не число в столбце B: \"nan\"";
    // The text has the form of a number but overflows a double, so it must be named and not shown
    // as infinity.
    QTest::newRow("wire R 1e999") << true << QByteArray("R=\"0.249\"") << QByteArray("R=\"1e999\"")
                                  << "RLin" << "R= не число в R"
                                  << "Не число в столбце R: \"1e999\"";
    // "19,0" is read as 19, and 19 * 900 / 110² = 1.413 gives the same 1.41 as the unspoiled file.
    QTest::newRow("winding Px comma") << false << QByteArray("Px=\"19\"") << QByteArray("Px=\"19,0\"")
                                      << "GTr" << "Gш= 1.41" << "";
    QTest::newRow("winding Qx x") << false << QByteArray("Qx=\"112\"") << QByteArray("Qx=\"x\"")
                                  << "BTr" << "Bш= не число в Qx"
                                  << "Не число в столбце Qx: \"x\"";
    // 1e10 can be parsed as a double, yet it is refused as a voltage. Gш divides by the square of
    // Unom, so an accepted 1e10 would show as a plausible 0.00.
    QTest::newRow("winding Unom 1e10") << false << QByteArray("Unom=\"110\" Obm=\"1\" S=\"16000\"")
                                       << QByteArray("Unom=\"1e10\" Obm=\"1\" S=\"16000\"")
                                       << "GTr" << "Gш= не число в Unom"
                                       << "Не число в столбце Unom: \"1e10\"";
}

void TestCatalogues::calculatorCells()
{
    QFETCH(bool, wires);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, expectedTip);
    QString tip;
    TestWorkDir wd;
    QByteArray file = wires ? katLin() : katTr();
    const int at = file.indexOf(wires ? "АС-120/19" : "ТДН-16000/110");
    // The search starts at the brand's name, so the attribute replaced is the one of that row and
    // not an equal one further up, such as the Unom="110" shared by several rows.
    const int pos = file.indexOf(from, at);
    // Without this check a misspelled pattern would give position -1 to the replacement below.
    QVERIFY(at >= 0 && pos > at);
    file.replace(pos, from.size(), to);
    wd.write(wires ? "kat_lin.xml" : "kat_tr.xml", file);
    DialogRecorder rec;
    if (wires) {
        Lin l;
        l.w->show();
        // The length is set before a row is chosen, so it is the click that has to produce the
        // values.
        l.w->findChild<QDoubleSpinBox*>("Line_L")->setValue(2);
        clickCell(l.table, 2, 0);
        QCOMPARE(l.label(qPrintable(label)), text);
        tip = l.w->findChild<QLabel*>(label)->toolTip();
    } else {
        Tr t;
        t.w->show();
        // A Unom of 1e10 fits no entry of the voltage list, so there is no visible cell to click.
        // The slot is called by name with row 0 and column 0, and QVERIFY fails if no slot with
        // that signature exists.
        if (to.contains("1e10")) // the class filter hides the row: as its click would
            QVERIFY(QMetaObject::invokeMethod(t.w.get(), "slot_Calc", Q_ARG(int, 0), Q_ARG(int, 0)));
        else
            clickCell(t.table, 0, 0);
        QCOMPARE(t.label(qPrintable(label)), text);
        // The tip is copied out here because the window and its labels are destroyed at the end of
        // the branch.
        tip = t.w->findChild<QLabel*>(label)->toolTip();
    }
    QCOMPARE(tip, expectedTip);
}

void TestCatalogues::wireCopyKeepsItsKind()
{
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    // Without a current row nothing happens.
    clickButton(l.w.get(), "CopyButton");
    // The window opens with no current row, so the copy has no source and the five rows stay.
    QCOMPARE(l.table->rowCount(), 5);
    // Row 3 is a cable, so the copy must carry over the ticked box and not just the texts.
    l.table->setCurrentCell(3, 0);
    clickButton(l.w.get(), "CopyButton");
    QCOMPARE(l.table->rowCount(), 6);
    QCOMPARE(l.table->currentRow(), 5);
    QCOMPARE(l.w->grid()->rowTexts(5), l.w->grid()->rowTexts(3));
    QVERIFY(l.checked(5));
    QCOMPARE(l.table->item(5, 3)->text(), QString());
    l.table->setCurrentCell(0, 0);
    clickButton(l.w.get(), "CopyButton");
    // The first copy took row 5, so the copy of row 0, an overhead wire, is row 6.
    QVERIFY(!l.checked(6));
}

// how selects the way the save is stopped; the test body sets up the matching dialogs or hook.
void TestCatalogues::wireSaveRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("answer No") << "no";
    QTest::newRow("write fails") << "fail";
    QTest::newRow("all rows deleted") << "empty";
}

// Whatever stops a save leaves the file as it was and never says
// "Данные сохранены".
void TestCatalogues::wireSaveRefused()
{
    QFETCH(QString, how);
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    // A real change is made first. Otherwise a save that wrongly went through could leave a file
    // too similar to tell.
    l.table->item(0, 0)->setText("изменено");
    QStringList expected{"Сохранить изменения?"};
    if (how == "no") {
        rec.buttons << Dialogs::No;
    } else if (how == "fail") {
        // The hook makes writing fail for the catalogue's path alone; init removes it before the
        // next row runs.
        SafeFile::setFailHook([](const QString& p) { return p.endsWith("kat_lin.xml"); });
        rec.buttons << Dialogs::Yes;
        expected << "Невозможно создать файл -" + wd.file("kat_lin.xml");
    } else {
        // Deleting asks for confirmation, so one Yes is queued per turn. Counting rowCount down to
        // 0 also removes the wires hidden by the filter, which would otherwise keep the table from
        // being empty.
        while (l.table->rowCount() > 0) {
            l.table->setCurrentCell(0, 0);
            rec.buttons << Dialogs::Yes;
            l.w->slot_delRow();
        }
        // Drops the deletion questions, so that expected has to list only what the save itself
        // says.
        rec.clear();
        rec.buttons << Dialogs::Yes;
        expected << "Пустая таблица -kat_lin";
    }
    QCOMPARE(l.w->slot_saveLine(), true);
    QCOMPARE(rec.texts(), expected);
    // Checked for the three ways alike: the bytes on disk are still those of the fixture.
    QCOMPARE(wd.read("kat_lin.xml"), katLin());
}

void TestCatalogues::damagedCatalogueAsksBeforeItIsReplaced()
{
    TestWorkDir wd;
    QByteArray damaged = katLin();
    // The file is cut before the fourth wire and ends in the middle of a new tag, so three
    // complete wires can be read before the XML breaks.
    damaged.truncate(damaged.indexOf("<Wire name=\"АПвПу"));
    damaged += "<Wire name=";
    wd.write("kat_lin.xml", damaged);
    DialogRecorder rec;
    Lin l;
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("kat_lin.xml")});
    QCOMPARE(l.table->rowCount(), 3);
    rec.clear();
    rec.buttons << Dialogs::No;
    QCOMPARE(l.w->slot_saveLine(), true);
    // A No to the warning ends the save at once; the usual "Сохранить изменения?" is not reached.
    QCOMPARE(rec.count(), 1);
    QVERIFY(rec.texts().first().startsWith("Файл kat_lin.xml был прочитан не полностью"));
    QCOMPARE(wd.read("kat_lin.xml"), damaged);
    // Agreed to, the file holds the rows read; the next save asks no more.
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    // Two answers were queued: the first accepts replacing the incompletely read file, the second
    // confirms the save.
    QCOMPARE(l.w->slot_saveLine(), false);
    QCOMPARE(xmlCount(wd.read("kat_lin.xml"), "Wire"), 3);
    // After that save the file is complete again, so a single Yes must suffice and the warning
    // must be gone.
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QCOMPARE(l.w->slot_saveLine(), false);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
}

// A number cell never edited holds the file's text; one that is no number
// is named before the save and written empty only when the user agrees.
void TestCatalogues::nonNumbersNeverReachTheFile()
{
    TestWorkDir wd;
    QByteArray text = katLin();
    // The pattern occurs only in the last wire, row 4, whose class is 35.
    text.replace("R=\"0.43\"", "R=\"0,43 Ом\"");
    wd.write("kat_lin.xml", text);
    DialogRecorder rec;
    Lin l;
    // The bad cell starts out of sight under the 110 kV filter, so the message has to say where it
    // is.
    QVERIFY(l.table->isRowHidden(4));
    rec.buttons << Dialogs::No;
    QCOMPARE(l.w->slot_saveLine(), true);
    QCOMPARE(rec.count(), 1);
    // The message names brand, class, the filter hiding the row, column header and the raw text,
    // enough to find the cell.
    QVERIFY2(rec.texts().first().contains(
                 "марка \"АС-70/11\", 35 кВ (скрыта фильтром), столбец \"R, Oм/км\": \"0,43 Ом\""),
             qPrintable(rec.texts().first()));
    QCOMPARE(wd.read("kat_lin.xml"), text);
    // Shown so that it can be mended.
    QVERIFY(!l.table->isRowHidden(4));
    // Refusing brings the user to the row: it is unhidden and made current.
    QCOMPARE(l.table->currentRow(), 4);

    rec.clear();
    // The first Yes accepts losing the bad text, the second confirms the save itself.
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QCOMPARE(l.w->slot_saveLine(), false);
    // mid(1) skips the message about the bad cell, whose wording was checked above.
    QCOMPARE(rec.texts().mid(1), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    QCOMPARE(xmlColumn(wd.read("kat_lin.xml"), "Wire", "R"),
             (QStringList{"0.306", "0.258", "0.249", "0.125", ""}));
    // The cell is emptied in the window as well, so the table and the file agree after the save.
    QCOMPARE(l.w->grid()->text(4, 4), QString());
}

void TestCatalogues::wireSearchSkipsOtherClasses()
{
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    auto* line = l.w->findChild<QLineEdit*>("LineFind");
    // Setting the same text again does not restart the search: repeated calls go on from the last
    // hit. The current row is returned, but a miss is recognised by findRow being -1.
    const auto find = [&](const QString& t) {
        line->setText(t);
        clickButton(l.w.get(), "FindButton");
        return l.table->currentRow();
    };
    // ас-: the 110 kV brands only, not the 35 kV АС-70/11; then nothing.
    QCOMPARE(find("ас-"), 0);
    // The lower-case text matches "АС-", and the second call moves on from row 0 to row 2, passing
    // the hidden row 1.
    QCOMPARE(find("ас-"), 2);
    find("ас-");
    QCOMPARE(l.w->grid()->findRow(), -1);
    // After a miss the search starts again from the top.
    QCOMPARE(find("ас-"), 0);
    // The brand column alone is searched.
    find("0.306");
    // 0.306 is the R of row 0, a visible wire, so a search through other columns would have found
    // it.
    QCOMPARE(l.w->grid()->findRow(), -1);
}

void TestCatalogues::windingShuntValues()
{
    TestWorkDir wd;
    wd.write("kat_tr.xml", katTr());
    DialogRecorder rec;
    Tr t;
    t.w->show();
    // 19 kW and 112 kvar at 110 kV: 19 * 900 / 110² and 112 * 900 / 110².
    for (int col : {0, 3, 7}) {
        // The column clicked makes no difference; a click on the name, S or Qx gives the same
        // result for the row.
        clickCell(t.table, 0, col);
        QCOMPARE(t.label("GTr"), QString("Gш= 1.41"));
        QCOMPARE(t.label("BTr"), QString("Bш= 8.33"));
    }
    // Entry 8 is 220 kV, which brings row 3 into view: 65 * 900 / 220² = 1.209 and 625 * 900 /
    // 220² = 11.622.
    t.unom()->setCurrentIndex(8);
    clickCell(t.table, 3, 2);
    QCOMPARE(t.label("GTr"), QString("Gш= 1.21"));
    QCOMPARE(t.label("BTr"), QString("Bш= 11.62"));
}

void TestCatalogues::windingEditorsAndLook()
{
    TestWorkDir wd;
    wd.write("kat_tr.xml", katTr());
    DialogRecorder rec;
    Tr t;
    QCOMPARE(t.w->windowTitle(), QString("Справочник трансформаторов"));
    // The other two windings, of 6.3 and 220, are hidden while 110 kV is shown.
    QCOMPARE(visibleColumn(t.table, 0), (QStringList{"ТДН-16000/110", "ТДТН-25000/110"}));
    QVERIFY(t.table->isColumnHidden(1));
    QCOMPARE(t.table->columnWidth(0), 140);
    QCOMPARE(t.table->columnWidth(2), 70);
    QCOMPARE(t.table->horizontalHeaderItem(7)->text(), QString("Qхх,квар"));
    QCOMPARE(t.table->horizontalHeaderItem(2)->toolTip(),
             QString("Номер обмотки (1- ВН, - 2- СН, 3 - НН)"));
    // One expected spin box per number column: its limits and its number of decimals.
    struct Range {
        int col;
        double min, max;
        int dec;
    };
    // Column 5, the reactance, is the only one whose lower limit is below zero.
    for (const Range& r : {Range{2, 0, 4, 0}, Range{3, 0, 2000000, 1}, Range{4, 0, 9999.99, 3},
                           Range{5, -9999, 9999.99, 3}, Range{6, 0, 99999, 2},
                           Range{7, 0, 2000000, 1}}) {
        // The starting values match no expected range, so outputs left unfilled could not pass as
        // correct.
        double mn = 1, mx = 0;
        int dec = -1;
        QVERIFY(editorRange(t.table, 0, r.col, mn, mx, dec));
        QCOMPARE(mn, r.min);
        QCOMPARE(mx, r.max);
        QCOMPARE(dec, r.dec);
    }
    // A negative reactance is entered.
    QVERIFY(typeIntoCell(t.table, 0, 5, "-12.5"));
    // -12.5 lies within the -9999 to 9999.99 of this column and has to arrive with its sign.
    QCOMPARE(t.w->grid()->text(0, 5), QString("-12.5"));
}

void TestCatalogues::windingsAddUnderShownClassAndSaveAll()
{
    TestWorkDir wd;
    wd.write("kat_tr.xml", katTr());
    DialogRecorder rec;
    Tr t;
    t.unom()->setCurrentIndex(0);
    QCOMPARE(visibleColumn(t.table, 0), QStringList{"ТМ-1000/10"});
    clickButton(t.w.get(), "AddButton");
    // Four windings are in the file, so the added one is row 4, although just one row was visible
    // before.
    QCOMPARE(t.table->currentRow(), 4);
    QCOMPARE(visibleColumn(t.table, 0), (QStringList{"ТМ-1000/10", "Новый"}));
    t.table->setCurrentCell(1, 0);
    clickButton(t.w.get(), "CopyButton");
    // The copy follows as row 5 and equals its source, row 1, in every column.
    QCOMPARE(t.w->grid()->rowTexts(5), t.w->grid()->rowTexts(1));
    rec.buttons << Dialogs::Yes;
    // Same convention as slot_saveLine: false means the file was written.
    QCOMPARE(t.w->slot_saveTrans(), false);
    QCOMPARE(rec.texts().last(), QString("Данные сохранены"));
    const QByteArray file = wd.read("kat_tr.xml");
    QVERIFY(file.contains("<katalog_obm_tr created=\""));
    // The last two values are the added and the copied winding. The rows of the classes not shown
    // stay in the file at their old places.
    QCOMPARE(xmlColumn(file, "Obm_tr", "Unom"),
             (QStringList{"110", "6.3", "110", "220", "6.3", "6.3"}));
    // value(3) yields an empty list when there are too few rows, so a short file fails the
    // comparison instead of indexing past the end.
    QCOMPARE(xmlRows(file, "Obm_tr", trAttrs).value(3),
             (QStringList{"АТДЦТН-125000/220", "220", "1", "125000", "0.55", "59.2", "65", "625"}));
}

// The user edits R of a wire while another writer inserts a wire above and
// changes X of the same one: the save asks nothing, writes that wire once
// with both edits, and the wire the file brought shows its kind as a box.
void TestCatalogues::wiresMergedByMarkAndVoltage()
{
    TestWorkDir wd;
    wd.write("kat_lin.xml", katLin());
    DialogRecorder rec;
    Lin l;
    l.w->show();
    // The window has to be on screen before keys are sent to a cell editor.
    QVERIFY(QTest::qWaitForWindowExposed(l.w.get()));
    QCOMPARE(l.table->item(2, 0)->text(), QString("АС-120/19"));
    // The user's only edit: R goes from 0.249 to 0.25, while X stays at the 0.427 that was loaded.
    QVERIFY(typeIntoCell(l.table, 2, 4, "0.25"));
    // The other writer's file arrives after the window has loaded its own. It still has the old R
    // of АС-120/19 but X is 0.5, and АС-50/8 now stands at index 4, moving АС-70/11 to index 5.
    wd.write("kat_lin.xml",
             tableXml("katalog_wire", "Wire",
                      {"name=\"АС-95/16\" Unom=\"110\" S=\"95\" KL=\"0\" R=\"0.306\" X=\"0.434\" B=\"2.61\"",
                       "name=\"ААШв-3х120\" Unom=\"6.3\" S=\"120\" KL=\"1\" R=\"0.258\" X=\"0.076\" B=\"104\"",
                       "name=\"АС-120/19\" Unom=\"110\" S=\"120\" R=\"0.249\" X=\"0.5\" B=\"2.8\"",
                       "name=\"АПвПу-1х240\" Unom=\"110\" S=\"240\" KL=\"1\" R=\"0.125\" X=\"0.12\" B=\"60\"",
                       "name=\"АС-50/8\" Unom=\"110\" S=\"50\" KL=\"1\" R=\"0.6\" X=\"0.44\" B=\"2.5\"",
                       "name=\"АС-70/11\" Unom=\"35\" S=\"70\" KL=\"x\" R=\"0.43\" X=\"0.41\" B=\"2.5\""}));
    rec.clear();
    // A single Yes for the ordinary question: the two edits touch different columns, so nothing
    // has to be decided by the user.
    rec.buttons << Dialogs::Yes;
    clickButton(l.w.get(), "SaveButton");
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    const QVector<QStringList> rows = xmlRows(wd.read("kat_lin.xml"), "Wire", linAttrs);
    QStringList names;
    for (const QStringList& r : rows)
        names << r[0] + "|" + r[1];
    // Brand and class together identify a wire. The list shows the other writer's order and would
    // reveal a wire written twice.
    QCOMPARE(names, (QStringList{"АС-95/16|110", "ААШв-3х120|6.3", "АС-120/19|110", "АПвПу-1х240|110",
                                 "АС-50/8|110", "АС-70/11|35"}));
    // R comes from the window and X, on the next line, from the file on disk.
    QCOMPARE(rows[2][4], QString("0.25"));
    QCOMPARE(rows[2][5], QString("0.5"));
    QCOMPARE(rows[4][3], QString("1"));
    // The window shows the file, the new wire's kind a ticked box.
    int r = -1;
    // The row is looked up by brand, since the place of the merged wire in the table is not what
    // is being tested.
    for (int k = 0; k < l.table->rowCount(); ++k)
        if (l.table->item(k, 0)->text() == "АС-50/8")
            r = k;
    // Stops here if the wire is absent; item(-1, 3) would return null and be dereferenced below.
    QVERIFY(r >= 0);
    QCOMPARE(l.table->item(r, 3)->text(), QString());
    QCOMPARE(l.table->item(r, 3)->checkState(), Qt::Checked);
    QCOMPARE(l.table->rowCount(), 6);
}

VELMOR_TEST_MAIN_GUI(TestCatalogues)
#include "tst_catalogues.moc"
