// Every open window shows its files as they are now: each knows the files
// its readers read, and a write of one of them by another window or a
// command reaches it while it is open, with or without edits of its own.

#include "cdlgarxiv.h"
#include "cdlgcompare.h"
#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "cdlgkorona.h"
#include "cdlgregim.h"
#include "cdlgregion.h"
#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "cdlgtblnets.h"
#include "cfiledlg.h"
#include "cgrafik.h"
#include "cgraph_dms.h"
#include "cregimshow.h"
#include "csxtool.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "diagramscene.h"
#include "filenews.h"
#include "helper_app.h"
#include "keptreads.h"
#include "listpick.h"
#include "lossarchive.h"
#include "nettables.h"
#include "safefile.h"
#include "sxemafile.h"
#include "tablecells.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "workingfiles.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// A window a control of the main window opens, with the files it reads.
struct WindowCase {
    const char* name;
    const char* control;
    QWidget* (*member)(Velmor&);
    QStringList files;
};

const WindowCase windows[] = {
    {"nodes", "EditNodes", [](Velmor& w) -> QWidget* { return w.m_pDlgTblNodes; }, {"uzl.xml"}},
    {"branches", "EditBranches", [](Velmor& w) -> QWidget* { return w.m_pDlgTblBranches; },
     {"vtv.xml", "kat_lin.xml", "kat_tr.xml"}},
    {"balance", "BalansEn", [](Velmor& w) -> QWidget* { return w.m_pDlgTblBalance; },
     {"vtv.xml"}},
    {"energies", "Edit_Load", [](Velmor& w) -> QWidget* { return w.m_pDlgTblEner; },
     {"uzl.xml", "taskparam.xml"}},
    {"wires", "Info_Line", [](Velmor& w) -> QWidget* { return w.m_pDlgKatLin; }, {"kat_lin.xml"}},
    {"windings", "Info_Trans", [](Velmor& w) -> QWidget* { return w.m_pDlgKatTR; },
     {"kat_tr.xml"}},
    {"districts", "Raion_Show", [](Velmor& w) -> QWidget* { return w.m_pDlgRegion; },
     {"region.xml"}},
    {"load graphs", "Grafik_Show", [](Velmor& w) -> QWidget* { return w.m_pGrafik; },
     {"grafiki.xml"}},
    {"corona", "Metod_Korona", [](Velmor& w) -> QWidget* { return w.m_pDlgKorona; },
     {"korona.xml", "distrkor.xml"}},
    {"design schemes", "MetodMidTip", [](Velmor& w) -> QWidget* { return w.m_pDlgTblNets; },
     {"calcnets.xml"}},
    {"outages", "Metod_Otkl", [](Velmor& w) -> QWidget* { return w.m_pTblVarLine; },
     {"lineotkl.xml", "vtv.xml"}},
    {"reverse flows", "Metod_Revers", [](Velmor& w) -> QWidget* { return w.m_pTblRevers; },
     {"revers.xml", "uzl.xml"}},
    {"transits", "Metod_Tranzit", [](Velmor& w) -> QWidget* { return w.m_pTblTranzit; },
     {"tranzit.xml", "uzl.xml"}},
    {"drawing settings", "Sx_Tool", [](Velmor& w) -> QWidget* { return w.m_pSxTool; },
     {"sxtool.xml"}},
    {"loss archive", "ShowArxiv", [](Velmor& w) -> QWidget* { return w.m_pDlgArxiv; },
     {"arxivpot.xml"}},
    {"diagram editor", "Sx_Edit", [](Velmor& w) -> QWidget* { return w.m_pGraphDMS; },
     {"sxtool.xml", "Sxema_base.xml", "uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"}},
    {"regime diagram", "ViewGraph", [](Velmor& w) -> QWidget* { return w.m_pRegimShow; },
     {"Sxema_base.xml", "regim.xml", "region.xml", "sxtool.xml", "uzl.xml", "vtv.xml"}},
    {"regime tables", "Reg_Show", [](Velmor& w) -> QWidget* { return w.m_pDlgRegim; },
     {"regim.xml"}},
    {"regime comparison", "Reg_Compare", [](Velmor& w) -> QWidget* { return w.m_pDlgCompare; },
     {"regim"}},
};

const WindowCase& windowCase(const QString& name)
{
    for (const WindowCase& c : windows)
        if (name == c.name)
            return c;
    qFatal("no window case %s", qPrintable(name));
    return windows[0];
}

// The main window over a copy of the demo, shown and active.
struct Session {
    TestWorkDir wd;
    DialogRecorder rec;
    std::unique_ptr<Velmor> main;
    bool ready = false;

    Session()
    {
        if (!copyDemo(wd))
            return;
        // An archived regime for the comparison's list.
        if (!wd.write("regim/first.xml", wd.read("regim.xml")))
            return;
        main = std::make_unique<Velmor>();
        ready = showActive(main.get());
    }
};

QWidget* open(Velmor& w, const WindowCase& c)
{
    pressControl(w, c.control);
    QWidget* win = c.member(w);
    return win && showActive(win) ? win : nullptr;
}

// Another writer's version of a table file: the first row's first
// attribute that is not its key is changed (a number by one, a text by a
// word), as a command or another window writes it.
QByteArray changedFile(const QByteArray& xml)
{
    QXmlStreamReader in(xml);
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    int depth = 0;
    bool changed = false;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartDocument()) {
            w.writeStartDocument();
        } else if (in.isStartElement()) {
            ++depth;
            w.writeStartElement(in.name().toString());
            const QXmlStreamAttributes attrs = in.attributes();
            for (int i = 0; i < attrs.size(); ++i) {
                QString v = attrs[i].value().toString();
                if (depth == 2 && !changed && i == 1) {
                    double d = 0;
                    v = numberCell(v, d) == CellNumber::Number ? QString::number(d + 1)
                                                                 : v + " изм";
                    changed = true;
                }
                w.writeAttribute(attrs[i].name().toString(), v);
            }
        } else if (in.isEndElement()) {
            --depth;
            w.writeEndElement();
        } else if (in.isEndDocument()) {
            w.writeEndDocument();
        }
    }
    return changed ? out : QByteArray();
}

// What a window shows: the texts of its tables (rows as sets, the window
// may sort), lists and choice boxes, and which table cells can be used;
// the editor's tables and the names its search finds.
QStringList shown(QWidget* w)
{
    QStringList all;
    for (QTableWidget* t : w->findChildren<QTableWidget*>()) {
        QStringList rows;
        for (int r = 0; r < t->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c) {
                const QTableWidgetItem* it = t->item(r, c);
                cells << (it ? it->text() + "|" + QString::number(int(it->flags())) : "-");
            }
            rows << cells.join(';');
        }
        rows.sort();
        all << t->objectName() + ":" + rows.join('\n');
    }
    for (QListWidget* l : w->findChildren<QListWidget*>()) {
        QStringList items;
        for (int i = 0; i < l->count(); ++i)
            items << l->item(i)->text();
        all << l->objectName() + ":" + items.join(';');
    }
    for (QComboBox* b : w->findChildren<QComboBox*>()) {
        QStringList items;
        for (int i = 0; i < b->count(); ++i)
            items << b->itemText(i);
        all << b->objectName() + ":" + items.join(';');
    }
    if (auto* editor = qobject_cast<CGraph_DMS*>(w)) {
        DiagramScene* s = editor->scene();
        for (const ShablonTable* t : {&s->m_Uzl, &s->m_Vtv}) {
            QStringList rows;
            for (const QStringList& r : *t)
                rows << r.join(';');
            rows.sort();
            all << rows.join('\n');
        }
        QStringList names = s->m_FindNames;
        names.sort();
        all << names.join(';') << QString::number(s->items().size());
    }
    return all;
}

template <typename W>
bool sameWindow(QWidget* a, const QPointer<W>& b)
{
    return b && a == static_cast<QWidget*>(b.data());
}

} // namespace

class TestFollowFiles : public QObject {
    Q_OBJECT
private slots:
    void everyWindowListsTheFilesItReads();
    void windowShowsEachFileWrittenByOthers_data();
    void windowShowsEachFileWrittenByOthers();
    void windowWithEditsKeepsThem_data();
    void windowWithEditsKeepsThem();
    void archiveShowsRecordJustArchived_data();
    void archiveShowsRecordJustArchived();
    void boxesOfACommandDoNotEndIt();
    void archivedRegimeAskedForIsShown();
    void regimeTablesKeepOrderAndNode();
    void editorTakesInRowsOthersWrote();
    void activeEditorFollowsAnotherWriter();
    void editorTakesInAsAnOpeningDraws_data();
    void editorTakesInAsAnOpeningDraws();
    void editorShowsRowsAsWrittenAfterItsSave();
    void editorWithEditsAsksWhenItCannotTakeIn_data();
    void editorWithEditsAsksWhenItCannotTakeIn();
    void editorWithoutEditsKeepsItsView();
    void editorTakesInDiagramAsAnOpeningDraws_data();
    void editorTakesInDiagramAsAnOpeningDraws();
    void editorLeavesToAnOpeningWhatItCannotTakeIn_data();
    void editorLeavesToAnOpeningWhatItCannotTakeIn();
    void openingAnewTakesOnlyFilesAsTheyWereRead();
};

// Every window of the program, opened beside the others: the registry lists
// it with the files its readers read. A window the registry does not know,
// or one that reads a file not listed here, shows up.
void TestFollowFiles::everyWindowListsTheFilesItReads()
{
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    for (const WindowCase& c : windows)
        QVERIFY2(open(w, c), c.name);
    pressControl(w, "Reg_Arxiv");
    s.rec.clear();
    CFileDlg* dlg = w.fileDlg();
    QVERIFY(showActive(dlg));
    clickEntry(dlg->FileList, dlg->entries().indexOf("first.xml"));
    clickButton(dlg->OKButt);
    QVERIFY(w.m_pDlgRegimArx);

    QMap<QWidget*, QStringList> listed;
    for (const auto& shownFiles : w.shownFiles())
        listed[shownFiles.first] = shownFiles.second;
    for (const WindowCase& c : windows) {
        QStringList files = listed.value(c.member(w));
        QStringList expected = c.files;
        files.sort();
        expected.sort();
        QVERIFY2(files == expected, qPrintable(QString(c.name) + ": " + files.join(", ")));
    }
    QCOMPARE(listed.value(w.m_pDlgRegimArx), QStringList{"regim/first.xml"});
    // Every window open now is in the registry (the file choosers, the
    // deletion dialog and the report viewers excepted: they read nothing
    // that changes under them).
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QWidget* win = top;
        if (!win->isVisible() || win == &w || win == w.fileDlg()
            || win->inherits("CFileDelDlg") || win->inherits("CViewHtml")
            || win->inherits("CNavigate") || win->inherits("QMenu"))
            continue;
        QVERIFY2(listed.contains(win), win->metaObject()->className());
    }
    for (QWidget* child : w.findChildren<QDialog*>()) {
        if (!child->isVisible() || child == w.fileDlg() || child->inherits("CFileDelDlg"))
            continue;
        QVERIFY2(listed.contains(child), child->metaObject()->className());
    }
}

void TestFollowFiles::windowShowsEachFileWrittenByOthers_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("file");
    for (const WindowCase& c : windows) {
        if (QString(c.name) == "regime diagram")
            continue;
        for (const QString& f : c.files)
            QTest::newRow(qPrintable(QString(c.name) + " / " + f)) << QString(c.name) << f;
    }
}

// A window without edits shows what a freshly opened one shows once
// another writer has put a new version of one of its files in place.
void TestFollowFiles::windowShowsEachFileWrittenByOthers()
{
    QFETCH(QString, window);
    QFETCH(QString, file);
    const WindowCase& c = windowCase(window);
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    QPointer<QWidget> win = open(w, c);
    QVERIFY(win);
    const QStringList before = shown(win);
    const QRect place = win->geometry();
    QVERIFY(showActive(&w));
    s.rec.clear();

    if (file == "regim") {
        QVERIFY(writeFileSafely(s.wd.file("regim/second.xml"), s.wd.read("regim.xml")));
    } else {
        const QByteArray now = changedFile(s.wd.read(file));
        QVERIFY2(!now.isEmpty(), qPrintable(file + " has no row to change"));
        QVERIFY(writeFileSafely(s.wd.file(file), now));
    }
    // Some files change nothing a window shows (a catalogue under the
    // branches); the window then still shows what a new one shows.
    const bool changed = QTest::qWaitFor(
        [&] { return c.member(w) && (c.member(w) != win || shown(win) != before); }, 2000);
    Q_UNUSED(changed);
    QWidget* after = c.member(w);
    QVERIFY(after);
    const QStringList followed = shown(after);
    QCOMPARE(after->geometry(), place);
    QVERIFY(after->isVisible());

    // A window opened now from the same files shows the same.
    QPointer<QWidget> old = after;
    if (qobject_cast<CGraph_DMS*>(after)) {
        pressControl(w, "Sx_Update");
        QTRY_VERIFY(!old);
        pressControl(w, "Sx_Edit");
    } else {
        after->close();
        delete old;
        // The variant windows leave their member to the main window.
        if (window == "outages")
            w.m_pTblVarLine = nullptr;
        else if (window == "reverse flows")
            w.m_pTblRevers = nullptr;
        else if (window == "transits")
            w.m_pTblTranzit = nullptr;
        QTRY_VERIFY(!c.member(w));
        pressControl(w, c.control);
    }
    QWidget* fresh = c.member(w);
    QVERIFY(fresh);
    QCOMPARE(followed, shown(fresh));
}

void TestFollowFiles::windowWithEditsKeepsThem_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("choice");
    QTest::newRow("energies / uzl.xml") << "energies" << "uzl.xml" << int(UzlCol::WPn) << "123"
                                        << false;
    QTest::newRow("energies / taskparam.xml") << "energies" << "taskparam.xml"
                                              << int(UzlCol::WPn) << "123" << false;
    QTest::newRow("balance / vtv.xml") << "balance" << "vtv.xml" << int(VtvCol::Uoth) << "150"
                                       << true;
    QTest::newRow("outages / lineotkl.xml") << "outages" << "lineotkl.xml" << 5 << "9" << false;
    QTest::newRow("outages / vtv.xml") << "outages" << "vtv.xml" << 5 << "9" << false;
    QTest::newRow("load graphs / grafiki.xml") << "load graphs" << "grafiki.xml" << 1 << "5"
                                               << false;
    QTest::newRow("design schemes / calcnets.xml") << "design schemes" << "calcnets.xml" << 2
                                                   << "0.75" << false;
}

// A window holding edits keeps them when another writer changes its file;
// its save then puts them onto the file as it is.
void TestFollowFiles::windowWithEditsKeepsThem()
{
    QFETCH(QString, window);
    QFETCH(QString, file);
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(bool, choice);
    const WindowCase& c = windowCase(window);
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    QPointer<QWidget> win = open(w, c);
    QVERIFY(win);
    // The window's own table: the one its edit goes into.
    TableGrid* grid = win->findChildren<TableGrid*>().value(0);
    for (TableGrid* g : win->findChildren<TableGrid*>())
        if (g->table()->objectName() == "tableWgt" || g->table()->objectName() == "LineOtkl")
            grid = g;
    QVERIFY(grid);
    QTableWidget* t = grid->table();
    QVERIFY(choice ? chooseInCell(t, 0, col, typed) : typeIntoCell(t, 0, col, typed));
    QVERIFY(grid->isModified());
    const QString edited = grid->text(0, col);
    const QStringList key = grid->rowTexts(0).mid(0, 1);

    QVERIFY(writeFileSafely(s.wd.file(file), changedFile(s.wd.read(file))));
    QTest::qWait(300);
    QVERIFY(sameWindow(c.member(w), win));
    QVERIFY(grid->isModified());
    int row = -1;
    for (int r = 0; r < t->rowCount() && row < 0; ++r)
        if (grid->rowTexts(r).mid(0, 1) == key && grid->text(r, col) == edited)
            row = r;
    QVERIFY(row >= 0);
}

void TestFollowFiles::archiveShowsRecordJustArchived_data()
{
    QTest::addColumn<bool>("spin");
    QTest::newRow("boxes without a loop") << false;
    QTest::newRow("boxes run the event loop") << true;
}

// The archive window open while "Сохранить в архив потерь" adds June: June
// can be ticked at once, whether or not the command's own question box
// ran the event loop before the write.
void TestFollowFiles::archiveShowsRecordJustArchived()
{
    QFETCH(bool, spin);
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    QVERIFY(s.wd.copyFixture("archive/poteri.xml", "poteri.xml"));
    QPointer<CDlgArxiv> a = qobject_cast<CDlgArxiv*>(open(w, windowCase("loss archive")));
    QVERIFY(a);
    const int before = a->records().size();
    QVERIFY(showActive(&w));
    s.rec.spinEventLoop = spin;
    for (int i = 0; i < 3; ++i)
        s.rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "SaveArxiv");
    const QVector<RaionPoter> file = ReadArxivXML(s.wd.file("arxivpot.xml"));
    QVERIFY(file.size() > 0);
    QTRY_COMPARE(a->records().size(), file.size());
    QVERIFY(a->records().size() >= before);
    const RaionPoter& added = file.last();
    a->spinBox->setValue(added.year);
    a->MetodCombo->setCurrentIndex(added.type);
    QVERIFY(a->tableWidget->item(added.period, 1)->flags() & Qt::ItemIsUserCheckable);
    QVERIFY(sameWindow(w.m_pDlgArxiv, a));
}

// "Анализ архивного режима" with another archived regime while one is
// open: the window shows the one asked for.
void TestFollowFiles::archivedRegimeAskedForIsShown()
{
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    QByteArray other = changedFile(s.wd.read("regim.xml"));
    QVERIFY(!other.isEmpty());
    QVERIFY(s.wd.write("regim/second.xml", other));
    for (const QString& name : {QString("first.xml"), QString("second.xml")}) {
        pressControl(w, "Reg_Arxiv");
        CFileDlg* dlg = w.fileDlg();
        QVERIFY(showActive(dlg));
        clickEntry(dlg->FileList, dlg->entries().indexOf(name));
        clickButton(dlg->OKButt);
        QVERIFY(w.m_pDlgRegimArx);
        QCOMPARE(w.m_pDlgRegimArx->path(), s.wd.file("regim/" + name));
        QVERIFY(w.m_pDlgRegimArx->windowTitle().endsWith("regim/" + name));
    }
    QPointer<CDlgRegim> win = w.m_pDlgRegimArx;
    const QStringList followed = shown(win);
    QCOMPARE(w.shownFiles().last().second.value(0), QString("regim/second.xml"));
    delete win;
    pressControl(w, "Reg_Arxiv");
    CFileDlg* dlg = w.fileDlg();
    QVERIFY(showActive(dlg));
    clickEntry(dlg->FileList, dlg->entries().indexOf("second.xml"));
    clickButton(dlg->OKButt);
    QCOMPARE(shown(w.m_pDlgRegimArx), followed);
}

// The regime tables follow a new calculation with the user's order and
// chosen node kept.
void TestFollowFiles::regimeTablesKeepOrderAndNode()
{
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    QPointer<CDlgRegim> r = qobject_cast<CDlgRegim*>(open(w, windowCase("regime tables")));
    QVERIFY(r);
    auto* nodes = r->findChild<QTableWidget*>("NodesTbl");
    clickHeader(nodes, 2);
    const int row = nodes->rowCount() / 2;
    clickCell(nodes, row, 0);
    const QString node = r->currentNode();
    QVERIFY(!node.isEmpty());
    const int sortColumn = nodes->horizontalHeader()->sortIndicatorSection();
    QVERIFY(showActive(&w));
    QVERIFY(writeFileSafely(s.wd.file("regim.xml"), changedFile(s.wd.read("regim.xml"))));
    QTRY_VERIFY(nodes->item(0, 0) && shown(r) != QStringList());
    QTest::qWait(100);
    QVERIFY(sameWindow(w.m_pDlgRegim, r));
    QCOMPARE(nodes->horizontalHeader()->sortIndicatorSection(), sortColumn);
    QCOMPARE(r->currentNode(), node);
    QCOMPARE(nodes->item(nodes->currentRow(), 0)->text(), node);
}

namespace {

// The editor over the demo, with one step in its history and a bus selected.
struct EditorSession : Session {
    QPointer<CGraph_DMS> editor;
    int steps = 0;
    QString busKey;

    bool start()
    {
        if (!ready)
            return false;
        editor = qobject_cast<CGraph_DMS*>(open(*main, windowCase("diagram editor")));
        if (!editor)
            return false;
        DiagramScene* scene = editor->scene();
        QGraphicsItem* bus = nullptr;
        for (QGraphicsItem* it : scene->items())
            if (it->type() == SxItem::Bus)
                bus = it;
        if (!bus)
            return false;
        bus->setSelected(true);
        scene->moveSelectedItemsByKey(5, 0);
        scene->SaveGraf();
        steps = scene->m_UndoSxema.size();
        busKey = DiagramScene::keyOfItem(bus);
        return steps > 1;
    }

    // A node's name written by another window's save, that window active.
    QString renameByNodeWindow(int row, const QString& name)
    {
        if (!showActive(main.get()))
            return QString();
        ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
        uzl[row][UzlCol::name] = name;
        if (!saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl))
            return QString();
        return uzl[row][UzlCol::number];
    }
};

int rowOf(const ShablonTable& t, int col, const QString& key)
{
    for (int i = 0; i < t.size(); ++i)
        if (t[i].value(col) == key)
            return i;
    return -1;
}

} // namespace

// Rows others wrote go into the editor: the tables, the names the search
// finds; its history and selection stay, and undo gives back the user's
// step, not the old rows.
void TestFollowFiles::editorTakesInRowsOthersWrote()
{
    EditorSession s;
    QVERIFY(s.start());
    DiagramScene* scene = s.editor->scene();
    const QString number = s.renameByNodeWindow(1, "ПС Новая 110 кВ");
    QVERIFY(!number.isEmpty());
    QTRY_COMPARE(scene->m_Uzl.value(rowOf(scene->m_Uzl, UzlCol::number, number)).value(UzlCol::name),
                 QString("ПС Новая 110 кВ"));
    QVERIFY(sameWindow(s.main->m_pGraphDMS, s.editor));
    QCOMPARE(scene->m_UndoSxema.size(), s.steps);
    QVERIFY(scene->m_FindNames.contains("ПС Новая 110 кВ"));
    QCOMPARE(scene->selectedItems().size(), 1);
    QCOMPARE(DiagramScene::keyOfItem(scene->selectedItems().first()), s.busKey);
    QVERIFY(s.editor->hasUnsavedChanges());
    scene->UndoGraf();
    QCOMPARE(scene->m_Uzl, DiagramScene::nodesAsRead());
    scene->RedoGraf();
    QCOMPARE(scene->m_Uzl, DiagramScene::nodesAsRead());
    QVERIFY(s.rec.texts().isEmpty());
}

namespace {

// Everything the editor draws, in stacking order: what each element shows
// of its rows, the name the search finds it by, and the labels' texts.
QStringList picture(DiagramScene* scene)
{
    QStringList all;
    const auto color = [](const QColor& c) { return c.name(); };
    for (QGraphicsItem* it : scene->items(Qt::AscendingOrder)) {
        QStringList d{QString::number(it->type()), QString::number(it->pos().x()),
                      QString::number(it->pos().y()), QString::number(it->zValue())};
        switch (it->type()) {
        case SxItem::Bus: {
            auto* b = static_cast<BusItem*>(it);
            d << b->m_Key << color(b->m_Color) << QString::number(b->m_dUnom) << QString::number(b->m_iType)
              << QString::number(b->m_iWidth) << QString::number(b->m_iHeight);
            break;
        }
        case SxItem::Line: {
            auto* l = static_cast<VLKL_Item*>(it);
            d << l->m_Key << l->m_KeyNB << color(l->m_Color) << QString::number(l->m_dWidth)
              << QString::number(l->m_dUnom) << QString::number(l->path().elementCount());
            break;
        }
        case SxItem::Transf2: {
            auto* t = static_cast<Transf2*>(it);
            d << t->m_Key << color(t->m_ColorVN) << color(t->m_ColorNN);
            break;
        }
        case SxItem::Transf3: {
            auto* t = static_cast<Transf3*>(it);
            d << t->m_Key << color(t->m_ColorVN) << color(t->m_ColorSN) << color(t->m_ColorNN);
            break;
        }
        case SxItem::Label: {
            auto* t = static_cast<TextParam*>(it);
            d << t->m_Name << t->m_Lines << color(t->m_Color) << t->m_Hide;
            break;
        }
        default: break;
        }
        if (SORTED_OBJECT_INF* r = scene->recordOf(it))
            d << "found as" << r->name << r->keys;
        all << d.join('|');
    }
    QStringList names = scene->m_FindNames;
    names.sort();
    all << names.join(';');
    return all;
}

// A bus of the scene, the last one listed.
QGraphicsItem* shownBus(DiagramScene* scene)
{
    QGraphicsItem* bus = nullptr;
    for (QGraphicsItem* it : scene->items())
        if (it->type() == SxItem::Bus)
            bus = it;
    return bus;
}

QStringList& cells(ShablonTable& t, int col, const QString& key)
{
    return t[rowOf(t, col, key)];
}

} // namespace

void TestFollowFiles::editorTakesInAsAnOpeningDraws_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("node renamed") << 0 << true;
    QTest::newRow("node name emptied") << 1 << true;
    QTest::newRow("voltage class of a line's start node") << 2 << true;
    QTest::newRow("node type") << 3 << true;
    QTest::newRow("line, two- and three-winding transformers renamed") << 4 << true;
    QTest::newRow("cells no element shows") << 5 << true;
    QTest::newRow("node row added") << 6 << true;
    QTest::newRow("every node renamed") << 7 << true;
    QTest::newRow("line row gone") << 8 << false;
    QTest::newRow("line's end moved to another node") << 9 << false;
    QTest::newRow("line row added") << 10 << false;
    QTest::newRow("drawing settings") << 11 << true;
}

// Rows another writer changed are taken into the editor where its elements
// stand, and it then draws what an opening of the same files draws (the
// user's step applied to both), before an undo and after it.
void TestFollowFiles::editorTakesInAsAnOpeningDraws()
{
    QFETCH(int, change);
    QFETCH(bool, inPlace);
    EditorSession s;
    QVERIFY(s.start());
    DiagramScene* scene = s.editor->scene();
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    switch (change) {
    case 0: cells(uzl, UzlCol::number, "2")[UzlCol::name] = "ПС Новая 110 кВ"; break;
    case 1: cells(uzl, UzlCol::number, "3")[UzlCol::name].clear(); break;
    // Node 2 starts line 2: the bus and the line take the class of 35 kV.
    case 2: cells(uzl, UzlCol::number, "2")[UzlCol::Unom] = "35"; break;
    case 3: cells(uzl, UzlCol::number, "2")[UzlCol::type] = "БУ"; break;
    case 4:
        cells(vtv, VtvCol::id, "1")[VtvCol::name] = "ВЛ 110 кВ Новая";
        cells(vtv, VtvCol::id, "10")[VtvCol::name] = "Т-2 ПС Луговая";
        cells(vtv, VtvCol::id, "7")[VtvCol::name] = "АТ-1 ПС Северная ВН";
        cells(vtv, VtvCol::id, "8")[VtvCol::name] = "АТ-1 ПС Северная СН";
        break;
    case 5:
        cells(uzl, UzlCol::number, "2")[UzlCol::U] = "112.5";
        cells(vtv, VtvCol::id, "1")[VtvCol::R] = "4.6";
        break;
    case 6: {
        QStringList row = uzl.last();
        row[UzlCol::number] = "900";
        row[UzlCol::name] = "ПС Строящаяся";
        uzl << row;
        break;
    }
    case 7:
        for (QStringList& r : uzl)
            r[UzlCol::name] += " (новое имя)";
        break;
    case 8: vtv.removeAt(rowOf(vtv, VtvCol::id, "1")); break;
    case 9: cells(vtv, VtvCol::id, "1")[VtvCol::NE] = "3"; break;
    case 10: {
        QStringList row = cells(vtv, VtvCol::id, "2");
        row[VtvCol::id] = "900";
        row[VtvCol::name] = "ВЛ 110 кВ Строящаяся";
        vtv << row;
        break;
    }
    default: {
        // Every class another colour and line width, as the settings
        // window saves them.
        ShablonTable sx = ReadShablonXML("sxtool", SxToolSettings::attrs(), "sxtool");
        QVERIFY(sx.size() > 2);
        for (int i = 0; i < sx.size(); ++i) {
            sx[i][1] = QString("rgb(%1,%2,%3)").arg(40 * i % 256).arg(255 - 30 * i % 256).arg(90);
            sx[i][4] = QString::number(i % 4 + 1);
        }
        QVERIFY(showActive(s.main.get()));
        QVERIFY(saveShablonXML("sxtool", SxToolSettings::attrs(), "sxtool", "SxTools", sx));
    }
    }
    const QList<QGraphicsItem*> items = scene->items(Qt::AscendingOrder);
    QVERIFY(showActive(s.main.get()));
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));
    QTRY_VERIFY(s.editor && scene->m_Uzl == DiagramScene::nodesAsRead()
                && scene->m_Vtv == DiagramScene::branchesAsRead());
    QVERIFY(sameWindow(s.main->m_pGraphDMS, s.editor));
    // Changed where they stand: no element drawn again.
    if (inPlace)
        QVERIFY(scene->items(Qt::AscendingOrder) == items);
    QCOMPARE(scene->m_UndoSxema.size(), s.steps);
    QCOMPARE(scene->selectedItems().size(), 1);
    QVERIFY(s.rec.texts().isEmpty());

    CGraph_DMS fresh("Edit", nullptr);
    DiagramScene* opened = fresh.scene();
    for (QGraphicsItem* it : opened->items())
        if (it->type() == SxItem::Bus && DiagramScene::keyOfItem(it) == s.busKey)
            it->setSelected(true);
    opened->moveSelectedItemsByKey(5, 0);
    opened->SaveGraf();
    QTRY_COMPARE(picture(scene), picture(opened));
    const SxemaLin shown = s.editor->currentRecord(), read = fresh.currentRecord();
    for (int t = 0; t < 5; ++t)
        QVERIFY(tableOf(shown, t) == tableOf(read, t));
    scene->UndoGraf();
    opened->UndoGraf();
    QCOMPARE(picture(scene), picture(opened));
    QCOMPARE(scene->m_Uzl, opened->m_Uzl);
}

// After its own save the editor holds the rows as the files hold them,
// those another window wrote meanwhile included.
void TestFollowFiles::editorShowsRowsAsWrittenAfterItsSave()
{
    EditorSession s;
    QVERIFY(s.start());
    DiagramScene* scene = s.editor->scene();
    const QString number = s.renameByNodeWindow(2, "ПС Другая");
    QTRY_VERIFY(scene->m_Uzl.value(rowOf(scene->m_Uzl, UzlCol::number, number)).value(UzlCol::name)
                == "ПС Другая");
    // The editor's own change of a node row, then its save.
    const int r = rowOf(scene->m_Uzl, UzlCol::number, number);
    scene->m_Uzl[r][UzlCol::U] = "111";
    scene->m_bChanged = true;
    scene->SaveGraf();
    clickButton(s.editor->SaveXmLButton);
    QVERIFY(s.rec.texts().contains("Данные сохранены"));
    const ShablonTable file = ReadShablonXML("uzl", attrUzl, "Node");
    QCOMPARE(file.value(rowOf(file, UzlCol::number, number)).value(UzlCol::U), QString("111"));
    QCOMPARE(file.value(rowOf(file, UzlCol::number, number)).value(UzlCol::name), QString("ПС Другая"));
    QCOMPARE(scene->m_Uzl, DiagramScene::nodesAsRead());
    QVERIFY(!s.editor->hasUnsavedChanges());
}

void TestFollowFiles::editorWithEditsAsksWhenItCannotTakeIn_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("open anew, dropping the edits") << int(Dialogs::Yes);
    QTest::newRow("keep the edits") << int(Dialogs::No);
}

namespace {

// The diagram as another writer saved it, its first bus moved; twice: that
// bus listed twice, which an editor takes in only by opening anew.
bool diagramWrittenByOthers(bool twice = false)
{
    QFile f(Velmor_PATH + "Sxema_base.xml");
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray xml = f.readAll();
    const int at = xml.indexOf("<Node x=\"");
    if (at < 0)
        return false;
    xml.insert(at + 9, "1");
    if (twice)
        xml.insert(at, xml.mid(at, xml.indexOf("/>", at) + 2 - at) + "\n");
    return writeFileSafely(f.fileName(), xml);
}

} // namespace

// The diagram written by another cannot be taken in: the editor with
// edits says its files changed and asks; without edits it is built again.
void TestFollowFiles::editorWithEditsAsksWhenItCannotTakeIn()
{
    QFETCH(int, answer);
    EditorSession s;
    QVERIFY(s.start());
    QVERIFY(s.editor->hasUnsavedChanges());
    QVERIFY(showActive(s.main.get()));
    s.rec.clear();
    s.rec.buttons.enqueue(answer);
    s.rec.buttons.enqueue(Dialogs::No); // "Сохранить изменения?": drop them
    QVERIFY(diagramWrittenByOthers());
    QTRY_VERIFY(!s.rec.texts().isEmpty());
    QVERIFY(s.rec.texts().first().startsWith("Файлы схемы изменены"));
    if (answer == Dialogs::No) {
        QTest::qWait(100);
        QVERIFY(sameWindow(s.main->m_pGraphDMS, s.editor));
        QVERIFY(s.editor->hasUnsavedChanges());
        return;
    }
    QTRY_VERIFY(!s.editor);
    QVERIFY(s.main->m_pGraphDMS && s.main->m_pGraphDMS->isVisible());
    QVERIFY(!s.main->m_pGraphDMS->hasUnsavedChanges());
}

// An editor without edits that cannot take the diagram in where its
// elements stand is built again in place, at its zoom and place.
void TestFollowFiles::editorWithoutEditsKeepsItsView()
{
    Session s;
    QVERIFY(s.ready);
    QPointer<CGraph_DMS> editor = qobject_cast<CGraph_DMS*>(open(*s.main, windowCase("diagram editor")));
    QVERIFY(editor && !editor->hasUnsavedChanges());
    clickButton(editor->Scale_plus);
    auto* view = editor->findChild<QGraphicsView*>();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    const CGraph_DMS::View was = editor->view();
    QVERIFY(showActive(s.main.get()));
    QVERIFY(diagramWrittenByOthers(true));
    QTRY_VERIFY(!editor);
    CGraph_DMS* now = s.main->m_pGraphDMS;
    QVERIFY(now && now->isVisible());
    QCOMPARE(now->view().scaleIndex, was.scaleIndex);
    QCOMPARE(now->view().x, was.x);
    QCOMPARE(now->view().y, was.y);
    QVERIFY(s.rec.texts().isEmpty());
}

// A command's own box that runs the event loop between the command's
// question to the windows and its write keeps the write the command's: the
// editor whose user let its edits go is opened anew from the files, and
// does not ask again as for a write of someone else's.
void TestFollowFiles::boxesOfACommandDoNotEndIt()
{
    EditorSession s;
    QVERIFY(s.start());
    QVERIFY(s.editor->hasUnsavedChanges());
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    vtv.removeLast();
    QVERIFY(showActive(s.main.get()));
    s.rec.clear();
    s.rec.spinEventLoop = true;
    s.rec.buttons.enqueue(Dialogs::No); // "Сохранить изменения?": let them go
    {
        WorkingFiles::Replacing asked({"vtv.xml"});
        QVERIFY(asked.mayRun());
        Dialogs::warning("Загружена новая модель сети");
        QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));
        asked.ran();
    }
    QTRY_VERIFY(!s.editor);
    QVERIFY(s.main->m_pGraphDMS && s.main->m_pGraphDMS->isVisible());
    QCOMPARE(s.main->m_pGraphDMS->scene()->m_Vtv.size(), vtv.size());
    QVERIFY(!s.main->m_pGraphDMS->hasUnsavedChanges());
    for (const QString& t : s.rec.texts())
        QVERIFY2(!t.startsWith("Файлы схемы изменены"), qPrintable(t));
}

// Another program writes while the user works in the editor: being the
// active window does not make the write its own.
void TestFollowFiles::activeEditorFollowsAnotherWriter()
{
    EditorSession s;
    QVERIFY(s.start());
    QVERIFY(showActive(s.editor));
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    uzl[1][UzlCol::name] = "ПС Внешняя";
    const QString number = uzl[1][UzlCol::number];
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    DiagramScene* scene = s.editor->scene();
    QTRY_COMPARE(scene->m_Uzl.value(rowOf(scene->m_Uzl, UzlCol::number, number)).value(UzlCol::name),
                 QString("ПС Внешняя"));
    QVERIFY(sameWindow(s.main->m_pGraphDMS, s.editor));
    QCOMPARE(scene->m_UndoSxema.size(), s.steps);
}

void TestFollowFiles::editorTakesInDiagramAsAnOpeningDraws_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("bus moved") << 0 << true;
    QTest::newRow("line drawn through other points") << 1 << true;
    QTest::newRow("two-winding transformer turned") << 2 << true;
    QTest::newRow("three-winding transformer moved") << 3 << true;
    QTest::newRow("label moved, another left without a place") << 4 << true;
    QTest::newRow("label hidden, another taken away") << 5 << true;
    QTest::newRow("background") << 6 << true;
    QTest::newRow("node key written as a fraction") << 7 << true;
    QTest::newRow("the selected bus moved") << 8 << true;
    QTest::newRow("line row gone") << 9 << true;
    QTest::newRow("node rows in another order") << 10 << true;
    QTest::newRow("free text added") << 11 << true;
    QTest::newRow("bus moved, a free text kept") << 12 << true;
    QTest::newRow("free text changed") << 13 << true;
    QTest::newRow("bus rows added, first and between") << 14 << true;
    QTest::newRow("rows gone and added in every table") << 15 << true;
    QTest::newRow("the selected bus gone") << 16 << true;
    QTest::newRow("lines listed first and last, the selected bus between") << 17 << true;
    QTest::newRow("a node renamed and its bus moved, written at once") << 18 << true;
}

// A diagram another writer saved goes into an editor without edits where
// its elements stand, when its rows stand in the same places: the editor
// then draws what an opening of the same files draws, its history starting
// from the file and its selection kept. Otherwise the editor opens anew.
void TestFollowFiles::editorTakesInDiagramAsAnOpeningDraws()
{
    QFETCH(int, change);
    QFETCH(bool, inPlace);
    EditorSession s;
    const auto write = [](const SxemaLin& rec, const std::function<void(QByteArray&)>& edit = {}) {
        QByteArray xml;
        QBuffer buf(&xml);
        if (!buf.open(QIODevice::WriteOnly) || !writeSxema(&buf, rec))
            return false;
        if (edit)
            edit(xml);
        return writeFileSafely(sxemaPath(), xml);
    };
    const QStringList text{"300", "120", "Подстанции района", "rgb(255,255,0)", "Arial", "12", "0"};
    // Rows of elements the tables have, left out of the diagram as opened:
    // the other writer draws them, with their labels.
    SxemaLin left;
    if (change == 12 || change == 13 || change == 14 || change == 15) {
        ReadSxem base;
        SxemaLin rec = base;
        if (change >= 14) {
            left.nodes << rec.nodes.takeAt(5) << rec.nodes.takeAt(0);
            for (int t = 1; change == 15 && t < 4; ++t)
                tableOf(left, t) << tableOf(rec, t).takeAt(1);
        } else {
            // The diagram as opened has a free text.
            rec.texts << text;
        }
        QVERIFY(write(rec));
    }
    QVERIFY(s.start());
    // The user's step saved: a history, and nothing unsaved.
    clickButton(s.editor->SaveXmLButton);
    QVERIFY(!s.editor->hasUnsavedChanges());
    DiagramScene* scene = s.editor->scene();
    QVERIFY(scene->m_UndoSxema.size() > 1);

    ReadSxem read;
    QCOMPARE(read.status, SxemaRead::Ok);
    SxemaLin rec = read;
    const auto moved = [](QString& c, double by) { c = QString::number(c.toDouble() + by); };
    switch (change) {
    case 0: moved(rec.nodes[0][SxNodeCol::x], 10); break;
    case 1: {
        QStringList pts = rec.lines[0][SxLineCol::points].split(' ');
        for (QString& p : pts)
            p = QString::number(p.section(',', 0, 0).toDouble() + 5) + "," + p.section(',', 1);
        rec.lines[0][SxLineCol::points] = pts.join(' ');
        break;
    }
    case 2: rec.transf[0][SxTransfCol::rotate] = "90"; break;
    case 3: moved(rec.transf3[0][SxTransf3Col::x], 20); break;
    case 4:
        moved(rec.nodes[1][SxNodeCol::xkt], 7);
        rec.lines[1][SxLineCol::xkt] = "0";
        rec.lines[1][SxLineCol::ykt] = "0";
        break;
    case 5:
        rec.nodes[2][SxNodeCol::hide] = "1";
        rec.lines[2][SxLineCol::hide] = "2";
        break;
    case 6: rec.background = "rgb(20,40,60)"; break;
    case 7: break; // as it is written
    case 8:
        for (QStringList& r : rec.nodes)
            if (r[SxNodeCol::key] == s.busKey)
                moved(r[SxNodeCol::y], -15);
        break;
    case 9: rec.lines.removeFirst(); break;
    case 10: rec.nodes.swapItemsAt(0, 1); break;
    case 11: rec.texts << text; break;
    case 12: moved(rec.nodes[0][SxNodeCol::x], 10); break;
    case 13: rec.texts[0][SxTextCol::name] = "Подстанции северного района"; break;
    case 14: {
        rec.nodes.insert(0, left.nodes[1]);
        // One given no place for its label, one of a node the tables do
        // not have (drawn as missing).
        left.nodes[0][SxNodeCol::xkt] = left.nodes[0][SxNodeCol::ykt] = "0";
        rec.nodes.insert(5, left.nodes[0]);
        QStringList bus = rec.nodes[3];
        bus[SxNodeCol::key] = "901";
        moved(bus[SxNodeCol::y], 200);
        rec.nodes.insert(8, bus);
        break;
    }
    case 15:
        for (int t = 0; t < 4; ++t) {
            ShablonTable& rows = tableOf(rec, t);
            if (rows.size() > 2)
                rows.removeAt(2);
            rows.insert(rows.size() / 2, tableOf(left, t).last());
        }
        rec.nodes.insert(0, left.nodes.first());
        break;
    case 16:
        for (int i = 0; i < rec.nodes.size(); ++i)
            if (rec.nodes[i][SxNodeCol::key] == s.busKey)
                rec.nodes.removeAt(i--);
        break;
    case 18: moved(rec.nodes[0][SxNodeCol::x], 10); break;
    default:
        rec.lines.move(3, 0);
        rec.lines.move(1, rec.lines.size() - 1);
        for (int i = 0; i < rec.nodes.size(); ++i)
            if (rec.nodes[i][SxNodeCol::key] == s.busKey)
                rec.nodes.move(i, rec.nodes.size() / 2);
    }
    const QList<QGraphicsItem*> items = scene->items();
    QVERIFY(showActive(s.main.get()));
    s.rec.clear();
    if (change == 18) {
        ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
        cells(uzl, UzlCol::number, nodeKey(rec.nodes[0][SxNodeCol::key]))[UzlCol::name] = "ПС Новая";
        QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    }
    QVERIFY(write(rec, [change](QByteArray& xml) {
        // The writer writes whole numbers.
        if (change == 7)
            xml.insert(xml.indexOf('"', xml.indexOf("key=\"", xml.indexOf("<Node ")) + 5), ".0");
    }));

    CGraph_DMS fresh("Edit", nullptr);
    DiagramScene* opened = fresh.scene();
    // Taken in (the history starts anew), or opened anew.
    QTRY_VERIFY(!s.editor || s.editor->scene()->m_UndoSxema.size() == 1);
    QTRY_VERIFY(s.main->m_pGraphDMS);
    QVERIFY(s.rec.texts().isEmpty());
    CGraph_DMS* editor = s.main->m_pGraphDMS;
    QCOMPARE(sameWindow(editor, s.editor), inPlace);
    scene = editor->scene();
    QCOMPARE(picture(scene), picture(opened));
    QCOMPARE(scene->sceneRect(), opened->sceneRect());
    const SxemaLin shown = editor->currentRecord(), file = fresh.currentRecord();
    for (int t = 0; t < 5; ++t)
        QVERIFY(tableOf(shown, t) == tableOf(file, t));
    QCOMPARE(shown.background, file.background);
    QVERIFY(!editor->hasUnsavedChanges());
    // The history starts from the file.
    QCOMPARE(scene->m_UndoSxema.size(), 1);
    QVERIFY(!editor->UndoButton->isEnabled());
    if (inPlace) {
        // Only the changed elements drawn again; the selection stays.
        const QList<QGraphicsItem*> now = scene->items();
        int kept = 0;
        for (QGraphicsItem* it : now)
            kept += items.contains(it);
        QVERIFY2(kept >= now.size() - 10, qPrintable(QString("%1 of %2").arg(kept).arg(now.size())));
        QCOMPARE(scene->selectedItems().size(), change == 16 ? 0 : 1);
        if (change != 16)
            QCOMPARE(DiagramScene::keyOfItem(scene->selectedItems().first()), s.busKey);
        QCOMPARE(editor->m_pView->backgroundBrush().color(), fresh.m_pView->backgroundBrush().color());
    }
    if (change == 16)
        s.busKey = DiagramScene::keyOfItem(shownBus(opened));
    // A step from there, and its undo, as in an opening of the file.
    for (DiagramScene* sc : {scene, opened}) {
        sc->clearSelection();
        for (QGraphicsItem* it : sc->items())
            if (it->type() == SxItem::Bus && DiagramScene::keyOfItem(it) == s.busKey)
                it->setSelected(true);
        sc->moveSelectedItemsByKey(0, 5);
        sc->SaveGraf();
    }
    QCOMPARE(picture(scene), picture(opened));
    scene->UndoGraf();
    opened->UndoGraf();
    QCOMPARE(picture(scene), picture(opened));
    // The rows of the file again (an undo draws its element on top).
    const SxemaLin undone = editor->currentRecord();
    for (int t = 0; t < 5; ++t) {
        ShablonTable a = tableOf(undone, t), b = tableOf(file, t);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        QVERIFY(a == b);
    }
}

VELMOR_TEST_MAIN_GUI(TestFollowFiles)
void TestFollowFiles::editorLeavesToAnOpeningWhatItCannotTakeIn_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("edits");
    const char* const changes[] = {
        "node table cut short",
        "node table with an attribute of no column",
        "node number that is no number",
        "line's end that is no number",
        "line to a node the table has not",
        "node taken away, its lines left",
    };
    for (int i = 0; i < int(std::size(changes)); ++i) {
        QTest::newRow(changes[i]) << i << false;
        QTest::newRow(qPrintable(QString(changes[i]) + ", editor with edits")) << i << true;
    }
}

// Tables another writer left damaged, or with rows an opening refuses to
// build from, are not taken in row by row: the editor without edits opens
// anew and tells what an opening of the files tells, once; the one with
// edits asks, and kept, shows its rows as they were.
void TestFollowFiles::editorLeavesToAnOpeningWhatItCannotTakeIn()
{
    QFETCH(int, change);
    QFETCH(bool, edits);
    EditorSession s;
    QVERIFY(s.ready);
    if (edits) {
        QVERIFY(s.start());
    } else {
        s.editor = qobject_cast<CGraph_DMS*>(open(*s.main, windowCase("diagram editor")));
        QVERIFY(s.editor && !s.editor->hasUnsavedChanges());
    }
    const ShablonTable uzlShown = s.editor->scene()->m_Uzl, vtvShown = s.editor->scene()->m_Vtv;
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    QVERIFY(showActive(s.main.get()));
    s.rec.clear();
    s.rec.buttons.enqueue(Dialogs::No); // "Файлы схемы изменены...": keep the edits
    QByteArray xml = s.wd.read("uzl.xml");
    switch (change) {
    case 0: {
        int at = xml.indexOf("<Node ");
        for (int i = 0; i < 3; ++i)
            at = xml.indexOf("/>", at) + 2;
        QVERIFY(writeFileSafely(Velmor_PATH + "uzl.xml", xml.left(at)));
        break;
    }
    case 1:
        QVERIFY(writeFileSafely(Velmor_PATH + "uzl.xml",
                                xml.replace("<Node ", "<Node extra=\"1\" ")));
        break;
    case 2: {
        QStringList row = uzl.last();
        row[UzlCol::number] = "12а";
        uzl << row;
        QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
        break;
    }
    case 3:
        cells(vtv, VtvCol::id, "1")[VtvCol::NB] = "х";
        QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));
        break;
    case 4:
        cells(vtv, VtvCol::id, "1")[VtvCol::NE] = "999";
        QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));
        break;
    default:
        uzl.removeAt(rowOf(uzl, UzlCol::number, "2"));
        QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    }
    if (edits) {
        QTRY_VERIFY(!s.rec.texts().isEmpty());
        QTest::qWait(50);
        QCOMPARE(s.rec.texts().size(), 1);
        QVERIFY(s.rec.texts().first().startsWith("Файлы схемы изменены"));
        QVERIFY(sameWindow(s.main->m_pGraphDMS, s.editor));
        QCOMPARE(s.editor->scene()->m_Uzl, uzlShown);
        QCOMPARE(s.editor->scene()->m_Vtv, vtvShown);
        QVERIFY(s.editor->hasUnsavedChanges());
        return;
    }
    QTRY_VERIFY(!s.editor);
    CGraph_DMS* now = s.main->m_pGraphDMS;
    QVERIFY(now && now->isVisible());
    const QStringList told = s.rec.texts();
    s.rec.clear();
    CGraph_DMS fresh("Edit", nullptr);
    QCOMPARE(told, s.rec.texts());
    QVERIFY(!told.isEmpty());
    QCOMPARE(now->m_bRejected, fresh.m_bRejected);
    QCOMPARE(now->scene()->m_Uzl, fresh.scene()->m_Uzl);
    QCOMPARE(now->scene()->m_Vtv, fresh.scene()->m_Vtv);
    QCOMPARE(picture(now->scene()), picture(fresh.scene()));
}

// The opening anew takes what the follow read only while each file stands
// as it was read, and lists it among the files it reads; a file written
// since is read again.
void TestFollowFiles::openingAnewTakesOnlyFilesAsTheyWereRead()
{
    TestWorkDir wd;
    QVERIFY(copyDemo(wd));
    Velmor_PATH = wd.path();
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    QVERIFY(uzl.size() > 2);
    ShablonTable kept = uzl;
    kept[1][UzlCol::name] = "как прочитано";
    QString bus;
    const auto offered = [&](bool writtenSince) {
        KeptReads reads;
        reads.keepTable("uzl", kept, KeptReads::stampOf(wd.file("uzl.xml")));
        auto sx = std::make_unique<ReadSxem>(false);
        bus = sx->nodes.value(0).value(SxNodeCol::key);
        sx->nodes[0][SxNodeCol::w] = "77";
        reads.keepDiagram(std::move(sx), KeptReads::stampOf(wd.file("Sxema_base.xml")));
        if (writtenSince) {
            // The same bytes written anew: another version all the same.
            for (const char* f : {"uzl.xml", "Sxema_base.xml"})
                if (!writeFileSafely(wd.file(f), wd.read(f)))
                    return QStringList();
        }
        const KeptReads::Offer offer(&reads);
        FileNews::Reading reading;
        CGraph_DMS w("Edit", nullptr);
        QStringList files = reading.files();
        for (QString& f : files)
            f = QFileInfo(f).fileName();
        files.sort();
        const SxemaLin shown = w.currentRecord();
        for (const QStringList& r : shown.nodes)
            if (r.value(SxNodeCol::key) == bus)
                files << r.value(SxNodeCol::w);
        return files << w.scene()->m_Uzl.value(1).value(UzlCol::name);
    };
    const QStringList files = {"Sxema_base.xml", "kat_lin.xml", "kat_tr.xml", "sxtool.xml", "uzl.xml", "vtv.xml"};
    QCOMPARE(offered(false), QStringList(files) << "77" << "как прочитано");
    const QStringList written = offered(true);
    QCOMPARE(written.mid(0, files.size()), files);
    QVERIFY(written.value(files.size()) != "77");
    QCOMPARE(written.value(files.size() + 1), uzl[1][UzlCol::name]);
}

#include "tst_followfiles.moc"
