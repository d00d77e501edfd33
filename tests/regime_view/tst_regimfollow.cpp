// The regime diagram follows the files it shows, whoever writes them: the
// network tables, the regime, the diagram, the drawing settings and the
// districts. It is built again in place with its view kept, calls no
// regime of its own network foreign, and tells what is wrong with a file
// once per version of it. Boxes here run the event loop, as the toolkit's
// modal boxes do.

#include "c_urtask.h"
#include "cfiledlg.h"
#include "cregimshow.h"
#include "ctblnodes.h"
#include "helper_regime.h"
#include "listpick.h"
#include "nettables.h"
#include "regimscene.h"
#include "safefile.h"
#include "sxemafile.h"
#include "sxemaitems.h"
#include "tablecells.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "testsupport.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

namespace {

const QString node2 = "ПС Северная 110 кВ";
const QString renamed = "ПС Северная новая";
const QString mismatch = "Режим не соответствует сети схемы";

// Every box runs the event loop before it is answered, as a modal box of
// the toolkit does: what is queued meanwhile runs inside the command.
class LoopingRecorder : public DialogRecorder {
public:
    int box(const Dialogs::Box& b) override
    {
        QCoreApplication::processEvents();
        return DialogRecorder::box(b);
    }
};

int countWith(const DialogRecorder& rec, const QString& part)
{
    int n = 0;
    for (const QString& t : rec.texts())
        n += t.contains(part) ? 1 : 0;
    return n;
}

BussItem* busOf(CRegimShow* w, const QString& key)
{
    for (BussItem* b : itemsOf<BussItem>(w->m_pScene, RegimItem::Bus))
        if (b->m_Key == key)
            return b;
    return nullptr;
}

// Label texts of the scene.
QStringList labelTexts(CRegimShow* w)
{
    QStringList out;
    for (QGraphicsItem* it : w->m_pScene->items())
        if (auto* t = dynamic_cast<TextMS*>(it))
            out << t->m_Lines.join("|");
    return out;
}

// Waits until the window has read every file written meanwhile.
bool followed(CRegimShow* w)
{
    for (int i = 0; i < 50 && !w->m_pScene->changedFiles().isEmpty(); ++i)
        QTest::qWait(10);
    QCoreApplication::processEvents();
    return w->m_pScene->changedFiles().isEmpty();
}

// The regime diagram opened through the main window, shown and active.
CRegimShow* openRegime(Velmor& main)
{
    pressControl(main, "ViewGraph");
    CRegimShow* w = main.m_pRegimShow;
    if (w && !showActive(w))
        return nullptr;
    return w;
}

ShablonTable nodeRows()
{
    return ReadShablonXML("uzl", attrUzl, "Node");
}

int rowOf(const ShablonTable& rows, const QString& key)
{
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].value(0) == key)
            return r;
    return -1;
}

// Keys typed one by one; Cyrillic letters have no key code of their own.
void typeKeys(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Types a text cell of a table window as a user does.
bool typeText(QTableWidget* table, int row, int col, const QString& text)
{
    table->scrollToItem(table->item(row, col));
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!e)
        return false;
    e->selectAll();
    typeKeys(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    settleEditors();
    return true;
}

enum class Writer { NodeWindow, TableStore, NetworkLoad };

// Node 2 renamed in the working tables by one of the program's writers.
void renameNode2(Velmor& main, Writer how, TestWorkDir& wd, DialogRecorder& rec)
{
    switch (how) {
    case Writer::NodeWindow: {
        pressControl(main, "EditNodes");
        CDlgTblNodes* t = main.m_pDlgTblNodes;
        QVERIFY(t);
        QVERIFY(showActive(t));
        TableGrid* g = t->grid();
        int row = -1;
        for (int r = 0; r < g->table()->rowCount(); ++r)
            if (g->text(r, UzlCol::number) == "2")
                row = r;
        QVERIFY(row >= 0);
        QVERIFY(typeText(g->table(), row, UzlCol::name, renamed));
        rec.buttons.enqueue(Dialogs::Yes); // "Сохранить изменения?"
        QTest::mouseClick(t->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
        t->close();
        break;
    }
    case Writer::TableStore: {
        ShablonTable rows = nodeRows();
        const int r = rowOf(rows, "2");
        QVERIFY(r >= 0);
        rows[r][UzlCol::name] = renamed;
        QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows));
        break;
    }
    case Writer::NetworkLoad: {
        QByteArray net = wd.read("net/demo.xml");
        QCOMPARE(net.count(node2.toUtf8()), 1);
        net.replace(node2.toUtf8(), renamed.toUtf8());
        QVERIFY(wd.write("net/renamed.xml", net));
        rec.buttons.enqueue(Dialogs::Yes);
        pressControl(main, "Model_Load");
        CFileDlg* dlg = main.fileDlg();
        QVERIFY(dlg && dlg->isVisible());
        QVERIFY(showActive(dlg));
        const int row = dlg->entries().indexOf("renamed.xml");
        QVERIFY2(row >= 0, qPrintable(dlg->entries().join(",")));
        clickEntry(dlg->FileList, row);
        clickButton(dlg->OKButt);
        break;
    }
    }
    QCOMPARE(nodeRows().value(rowOf(nodeRows(), "2")).value(UzlCol::name), renamed);
}

} // namespace

class TestRegimFollow : public QObject {
    Q_OBJECT
private slots:
    void readFilesAreTheReadersOwn();
    void namesFromTheTablesAsTheyAreNow_data();
    void namesFromTheTablesAsTheyAreNow();
    void newAndDeletedElementsDrawn();
    void cardImportFollowed();
    void viewKeptWhenFollowing();
    void regimeOfAnotherNetworkToldOncePerVersion();
    void faultsToldOncePerVersion_data();
    void faultsToldOncePerVersion();
    void hiddenWindowFollowsWhenShown();
};

// The files the window reads are those its readers read, and a write of
// any of them by the program's safe writer is read again.
void TestRegimFollow::readFilesAreTheReadersOwn()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    Velmor main;
    CRegimShow* w = openRegime(main);
    QVERIFY(w);
    QStringList files = w->readFiles();
    files.sort();
    QCOMPARE(files, (QStringList{"Sxema_base.xml", "regim.xml", "region.xml", "sxtool.xml", "uzl.xml",
                                 "vtv.xml"}));
    for (const QString& f : w->readFiles()) {
        QVERIFY(writeFileSafely(wd.file(f), wd.read(f)));
        QCOMPARE(w->m_pScene->changedFiles(), QStringList{f});
        QVERIFY2(followed(w), qPrintable(f));
        QCOMPARE(main.m_pRegimShow, w);
    }
    // A file the window does not read leaves it as it is.
    QVERIFY(writeFileSafely(wd.file("kat_lin.xml"), wd.read("kat_lin.xml")));
    QVERIFY(w->m_pScene->changedFiles().isEmpty());
    QCOMPARE(rec.count(), 0);
}

void TestRegimFollow::namesFromTheTablesAsTheyAreNow_data()
{
    QTest::addColumn<int>("writer");
    QTest::newRow("node window") << int(Writer::NodeWindow);
    QTest::newRow("table store") << int(Writer::TableStore);
    QTest::newRow("network load") << int(Writer::NetworkLoad);
}

// Node 2 renamed while the window is open: the window draws and finds it
// by its new name at once, and its own calculation draws bus 2 with the
// values it computed, without calling that regime foreign.
void TestRegimFollow::namesFromTheTablesAsTheyAreNow()
{
    QFETCH(int, writer);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    Velmor main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    CRegimShow* w = openRegime(main);
    QVERIFY(w);
    QCOMPARE(countWith(rec, mismatch), 0);
    RegimScene* s = w->m_pScene;
    QCOMPARE(s->m_NodeName.value(s->m_NodeIndex.value("2")), node2);
    QVERIFY(!busOf(w, "2")->m_bNoData);

    rec.clear();
    renameNode2(main, Writer(writer), wd, rec);
    QVERIFY(followed(w));
    QCOMPARE(main.m_pRegimShow, w);
    QCOMPARE(s->m_NodeName.value(s->m_NodeIndex.value("2")), renamed);
    // The search knows the new name.
    QVERIFY(s->m_FindNames.contains(renamed));
    QVERIFY(!s->m_FindNames.contains(node2));
    QVERIFY(showActive(w));
    w->FindLine->clear();
    typeKeys(w->FindLine, "Северная новая");
    QTest::mouseClick(w->m_pFindButton, Qt::LeftButton);
    QCOMPARE(busOf(w, "2")->m_Color, QColor(255, 0, 0));
    QCOMPARE(countWith(rec, mismatch), 0);

    rec.clear();
    QTest::mouseClick(w->UrAction, Qt::LeftButton);
    QVERIFY(followed(w));
    QCOMPARE(countWith(rec, mismatch), 0);
    QVERIFY2(!rec.texts().join("\n").contains("Расчет УР не выполнен"), qPrintable(rec.texts().join("\n")));
    BussItem* b = busOf(w, "2");
    QVERIFY(b);
    QVERIFY(!b->m_bNoData);
    QVERIFY(s->nodeHasRegime(b->m_iIndex));
    const double u = s->m_NodeU[b->m_iIndex];
    QVERIFY(labelTexts(w).contains("U=" + QString::number(u, 'f', 1) + "Угол="
                                   + QString::number(s->m_NodeAngle[b->m_iIndex], 'f', 1)));
    // Lines 1 and 2 and the winding at bus 2 have their values too.
    for (const char* id : {"1", "2", "7"})
        QVERIFY2(s->branchHasRegime(s->m_BranchIndex.value(id)), qPrintable(id));
    // The names are the tables' in the view of the scheme too.
    w->m_pVidCombo->setCurrentIndex(2);
    QVERIFY(labelTexts(w).contains(renamed));
    QCOMPARE(countWith(rec, mismatch), 0);
}

// A node and its bus added, by the program's writers, are drawn and found;
// a deleted one goes; a changed nominal voltage changes the line's class.
void TestRegimFollow::newAndDeletedElementsDrawn()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    Velmor main;
    CRegimShow* w = openRegime(main);
    QVERIFY(w);
    RegimScene* s = w->m_pScene;
    const int buses = itemsOf<BussItem>(s, RegimItem::Bus).size();
    QVERIFY(!busOf(w, "990"));

    ShablonTable rows = nodeRows();
    QStringList row = rows.value(rowOf(rows, "2"));
    row[UzlCol::number] = "990";
    row[UzlCol::name] = "ПС Новая";
    row[UzlCol::raion] = "2";
    rows << row;
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows));
    SxemaLin sx = ReadSxem(false);
    QStringList bus = sx.nodes.value(0);
    bus[SxNodeCol::key] = "990";
    bus[SxNodeCol::x] = "40";
    bus[SxNodeCol::y] = "40";
    sx.nodes << bus;
    QVERIFY(saveSxemaXML(sx));
    QVERIFY(followed(w));
    QCOMPARE(main.m_pRegimShow, w);
    QVERIFY(busOf(w, "990"));
    QCOMPARE(itemsOf<BussItem>(s, RegimItem::Bus).size(), buses + 1);
    QVERIFY(s->m_FindNames.contains("ПС Новая"));
    // Not in the regime: drawn without data, and the regime drawn stays
    // the one told about.
    QVERIFY(busOf(w, "990")->m_bNoData);
    QCOMPARE(countWith(rec, mismatch), 0);
    // Its district is the table's.
    w->m_pVidCombo->setCurrentIndex(3);
    QCOMPARE(busOf(w, "990")->m_Color, w->Raion(0, busOf(w, "990")->m_iIndex));
    QCOMPARE(s->m_NodeRaion.value(busOf(w, "990")->m_iIndex), QString("2"));

    rows.removeLast();
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows));
    QVERIFY(followed(w));
    QVERIFY(!busOf(w, "990"));
    QVERIFY(!s->m_NodeIndex.contains("990"));
    QCOMPARE(itemsOf<BussItem>(s, RegimItem::Bus).size(), buses);
}

// Cards of another network imported while the window is open: its names,
// nodes and search are the imported tables', the buses of nodes gone are
// not drawn.
void TestRegimFollow::cardImportFollowed()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    Velmor main;
    CRegimShow* w = openRegime(main);
    QVERIFY(w);
    RegimScene* s = w->m_pScene;
    const int demoNodes = s->m_nNodes;
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    rec.fileNames.enqueue(fixturePath("cdu/net.txt"));
    pressControl(main, "Read_CDU");
    QVERIFY2(rec.texts().contains("Данные загружены"), qPrintable(rec.texts().join(" / ")));
    QVERIFY(followed(w));
    QCOMPARE(main.m_pRegimShow, w);
    const ShablonTable rows = nodeRows();
    QVERIFY(rows.size() != demoNodes);
    QCOMPARE(s->m_nNodes, rows.size());
    QStringList names;
    for (const QStringList& r : rows) {
        QVERIFY(s->m_NodeIndex.contains(r.value(UzlCol::number)));
        QCOMPARE(s->m_NodeName.value(s->m_NodeIndex.value(r.value(UzlCol::number))), r.value(UzlCol::name));
        names << r.value(UzlCol::name);
    }
    for (BussItem* b : itemsOf<BussItem>(s, RegimItem::Bus))
        QVERIFY2(rowOf(rows, b->m_Key) >= 0, qPrintable(b->m_Key));
    for (int i = 0; i < s->m_FindKinds.size(); ++i)
        if (s->m_FindKinds[i] == 1)
            QVERIFY(names.contains(s->m_FindNames[i]));
}

// A regime written by a calculation of the main window while the window
// shows another view at another zoom and place: the window shows the new
// values with its zoom, views and place as they were, and is the same
// window.
void TestRegimFollow::viewKeptWhenFollowing()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    Velmor main;
    CRegimShow* w = openRegime(main);
    QVERIFY(w);
    RegimScene* s = w->m_pScene;
    QTest::mouseClick(w->Scale_plus, Qt::LeftButton);
    w->m_pVidCombo->setCurrentIndex(1);
    w->m_pVidNodeCombo->setCurrentIndex(1);
    w->m_pVidVLKLCombo->setCurrentIndex(2);
    QScrollBar* h = w->m_pView->horizontalScrollBar();
    QScrollBar* v = w->m_pView->verticalScrollBar();
    QVERIFY(h->maximum() > 10 && v->maximum() > 10);
    h->setValue(h->maximum() / 3);
    v->setValue(v->maximum() / 2);
    const int x = h->value(), y = v->value();
    const QTransform zoom = w->m_pView->transform();
    const QColor background = w->m_pView->backgroundBrush().color();

    // More load at node 2, and a calculation by the main window.
    ShablonTable rows = nodeRows();
    const int r = rowOf(rows, "2");
    rows[r][UzlCol::Pn] = "30";
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows));
    QVERIFY(followed(w));
    const double before = s->m_NodeU[s->m_NodeIndex.value("2")];
    {
        C_URtask task;
        QCOMPARE(task.mainUR(2, ""), 0);
    }
    QVERIFY(followed(w));
    QCOMPARE(main.m_pRegimShow, w);
    QVERIFY(s->m_NodeU[s->m_NodeIndex.value("2")] < before);
    QCOMPARE(w->m_pVidCombo->currentIndex(), 1);
    QCOMPARE(w->m_iVid, 1);
    QCOMPARE(w->m_pVidNodeCombo->currentIndex(), 1);
    QCOMPARE(w->m_pVidVLKLCombo->currentIndex(), 2);
    QCOMPARE(w->sceneScaleCombo->currentText(), QString("200%"));
    QCOMPARE(w->m_pView->transform(), zoom);
    QCOMPARE(h->value(), x);
    QCOMPARE(v->value(), y);
    QCOMPARE(w->m_pView->backgroundBrush().color(), background);
    QVERIFY(!busOf(w, "2")->m_bNoData);
    QCOMPARE(countWith(rec, mismatch), 0);
}

// A regime of another network (node 2 of another name in it) is told once
// per version of regim.xml: not again at a view switch, a zoom or a write
// of another file; once more when regim.xml is written again.
void TestRegimFollow::regimeOfAnotherNetworkToldOncePerVersion()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    Velmor main;
    CRegimShow* w = openRegime(main);
    QVERIFY(w);
    QCOMPARE(countWith(rec, mismatch), 0);
    QByteArray foreign = wd.read("regim.xml");
    QCOMPARE(foreign.count(node2.toUtf8()), 1);
    foreign.replace(node2.toUtf8(), "ПС Другая");
    QVERIFY(writeFileSafely(wd.file("regim.xml"), foreign));
    QVERIFY(followed(w));
    QCOMPARE(countWith(rec, mismatch), 1);
    QVERIFY(busOf(w, "2")->m_bNoData);
    for (int mode : {1, 2, 3, 0})
        w->m_pVidCombo->setCurrentIndex(mode);
    QTest::mouseClick(w->Scale_minus, Qt::LeftButton);
    QTest::mouseClick(w->Scale_plus, Qt::LeftButton);
    QVERIFY(writeFileSafely(wd.file("region.xml"), wd.read("region.xml")));
    QVERIFY(followed(w));
    QCOMPARE(countWith(rec, mismatch), 1);
    QVERIFY(writeFileSafely(wd.file("regim.xml"), foreign));
    QVERIFY(followed(w));
    QCOMPARE(countWith(rec, mismatch), 2);
}

void TestRegimFollow::faultsToldOncePerVersion_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("told"); // part of the box
    QTest::addColumn<QString>("logged"); // part of a task.log line, or ""
    QTest::newRow("diagram damaged") << "Sxema_base.xml" << QByteArray("<Line ") << QByteArray("<Line <")
                                     << "Файл поврежден -" << "";
    QTest::newRow("diagram cell") << "Sxema_base.xml" << QByteArray("<Node x=\"") << QByteArray("<Node x=\"x")
                                  << "Элементы с такими ячейками не показаны на схеме" << "x900";
    QTest::newRow("regime damaged") << "regim.xml" << QByteArray("<Lines ") << QByteArray("<Lines <")
                                    << "Файл поврежден -" << "";
    QTest::newRow("regime cell") << "regim.xml" << QByteArray("u=\"114.39\"") << QByteArray("u=\"114,3,9\"")
                                 << "Элементы с такими ячейками показаны без данных" << "114,3,9";
    QTest::newRow("nodes damaged") << "uzl.xml" << QByteArray("<Node number=\"2\"")
                                   << QByteArray("<Node <number=\"2\"") << "Файл поврежден -" << "";
    QTest::newRow("nodes cell") << "uzl.xml" << QByteArray("Unom=\"110\" U=\"110\"")
                                << QByteArray("Unom=\"1l0\" U=\"110\"") << "Такие значения взяты равными 0"
                                << "1l0";
    QTest::newRow("nodes attribute") << "uzl.xml" << QByteArray("<Node number=\"2\"")
                                     << QByteArray("<Node colour=\"red\" number=\"2\"")
                                     << "Эти атрибуты не прочитаны" << "colour";
}

// A later version of a file the window reads, damaged or with cells it
// cannot read, written while it is open: told in one box once, its cells
// in task.log once, whatever the window does next; a new version of the
// file is told again. The rest of the diagram is still drawn.
void TestRegimFollow::faultsToldOncePerVersion()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, told);
    QFETCH(QString, logged);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    Velmor main;
    CRegimShow* w = openRegime(main);
    QVERIFY(w);
    QCOMPARE(rec.count(), 0);
    QByteArray bytes = wd.read(file);
    QVERIFY(bytes.contains(from));
    bytes.replace(bytes.indexOf(from), from.size(), to);
    const QString log = QString::fromUtf8(wd.read("task.log"));
    QVERIFY(writeFileSafely(wd.file(file), bytes));
    QVERIFY(followed(w));
    auto toldHere = [&] {
        int n = 0;
        for (const QString& t : rec.texts())
            n += t.contains(told) && (!told.startsWith("Файл поврежден") || t.contains(wd.file(file))) ? 1 : 0;
        return n;
    };
    auto loggedLines = [&] {
        if (logged.isEmpty())
            return 0;
        const QString now = QString::fromUtf8(wd.read("task.log"));
        const QString added = now.startsWith(log) ? now.mid(log.size()) : now;
        return int(added.split('\n').filter(logged).size());
    };
    QCOMPARE(toldHere(), 1);
    QCOMPARE(loggedLines(), logged.isEmpty() ? 0 : 1);
    QVERIFY(!itemsOf<BussItem>(w->m_pScene, RegimItem::Bus).isEmpty());

    // The window's own redraws and the following of the other files.
    for (int mode : {1, 2, 3, 0})
        w->m_pVidCombo->setCurrentIndex(mode);
    w->m_pVidNodeCombo->setCurrentIndex(1);
    QTest::mouseClick(w->Scale_minus, Qt::LeftButton);
    QTest::mouseClick(w->Scale_plus, Qt::LeftButton);
    for (const QString& other : w->readFiles())
        if (other != file)
            QVERIFY(writeFileSafely(wd.file(other), wd.read(other)));
    QVERIFY(followed(w));
    QCOMPARE(toldHere(), 1);
    QCOMPARE(loggedLines(), logged.isEmpty() ? 0 : 1);

    // Another version of the same fault.
    QVERIFY(writeFileSafely(wd.file(file), bytes + "\n"));
    QVERIFY(followed(w));
    QCOMPARE(toldHere(), 2);
    QCOMPARE(loggedLines(), logged.isEmpty() ? 0 : 2);
}

// A closed (hidden) window does no work for a write; shown again it shows
// the file as it is.
void TestRegimFollow::hiddenWindowFollowsWhenShown()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    LoopingRecorder rec;
    CRegimShow w("View", nullptr);
    QVERIFY(showActive(&w));
    w.hide();
    ShablonTable rows = nodeRows();
    rows[rowOf(rows, "2")][UzlCol::name] = renamed;
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows));
    QCoreApplication::processEvents();
    QCOMPARE(w.m_pScene->changedFiles(), QStringList{"uzl.xml"});
    QVERIFY(showActive(&w));
    QVERIFY(followed(&w));
    QCOMPARE(w.m_pScene->m_NodeName.value(w.m_pScene->m_NodeIndex.value("2")), renamed);
}

VELMOR_TEST_MAIN_GUI(TestRegimFollow)
#include "tst_regimfollow.moc"
