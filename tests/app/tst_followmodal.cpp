// Windows follow what others write while a window-modal window is open (the
// regime diagram's report list, a navigator): only a box waiting for its
// answer holds every window up, and a window's own menu holds up that
// window alone, until it closes.

#include "cdlgregim.h"
#include "cgraph_dms.h"
#include "cmenus.h"
#include "cnavigate.h"
#include "cregimshow.h"
#include "regimpanels.h"
#include "diagramscene.h"
#include "graphitems.h"
#include "helper_app.h"
#include "listpick.h"
#include "nettables.h"
#include "safefile.h"
#include "tablecells.h"
#include "tablestore.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

namespace {

const QString node4 = "ПС Южная 110 кВ";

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
        main = std::make_unique<Velmor>();
        ready = showActive(main.get());
    }
};

// Whether a window's tables show the text in a cell.
bool tableHas(QWidget* w, const QString& text)
{
    if (!w)
        return false;
    for (QTableWidget* t : w->findChildren<QTableWidget*>())
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (t->item(r, c) && t->item(r, c)->text() == text)
                    return true;
    return false;
}

// Node 4 named anew in the node table by another writer.
bool renameNode4(const QString& name)
{
    ShablonTable rows = ReadShablonXML("uzl", attrUzl, "Node");
    for (QStringList& r : rows)
        if (r.value(UzlCol::number) == "4")
            r[UzlCol::name] = name;
    return saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows);
}

CNavigate* openNavigator()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<CNavigate*>(w))
            if (n->isVisible())
                return n;
    return nullptr;
}

} // namespace

class TestFollowModal : public QObject {
    Q_OBJECT
private slots:
    void regimeTablesFollowUnderAWindowModalWindow_data();
    void regimeTablesFollowUnderAWindowModalWindow();
    void boxWaitingForItsAnswerHoldsFollowing();
    void editorWithItsLineMenuOpenWaitsForIt();
};

void TestFollowModal::regimeTablesFollowUnderAWindowModalWindow_data()
{
    QTest::addColumn<bool>("navigator");
    QTest::newRow("report list") << false;
    QTest::newRow("navigator") << true;
}

// The regime tables and the regime diagram are open; a calculation of the
// diagram writes the regime and leaves its report list open, or the
// diagram's navigator is open: the tables show each new regime at once,
// and so do they after a calculation of the main window.
void TestFollowModal::regimeTablesFollowUnderAWindowModalWindow()
{
    QFETCH(bool, navigator);
    Session s;
    QVERIFY(s.ready);
    Velmor& main = *s.main;
    pressControl(main, "Reg_Show");
    QPointer<QWidget> tables = main.m_pDlgRegim;
    QVERIFY(tables && tableHas(tables, node4));
    pressControl(main, "ViewGraph");
    CRegimShow* diagram = main.m_pRegimShow;
    QVERIFY(diagram && showActive(diagram));
    QWidget* modal = nullptr;
    if (navigator) {
        QVERIFY(diagram->NavigateButton->isEnabled());
        QTest::mouseClick(diagram->NavigateButton, Qt::LeftButton);
        modal = openNavigator();
    } else {
        QVERIFY(renameNode4("ПС Первая"));
        QTest::mouseClick(diagram->UrAction, Qt::LeftButton);
        QVERIFY2(!s.rec.texts().join("\n").contains("не выполнен"), qPrintable(s.rec.texts().join("\n")));
        modal = diagram->m_pShowReport;
        QVERIFY(modal->isVisible());
        QCOMPARE(modal->windowTitle(), QString("Отчет УР"));
        QTRY_VERIFY(tableHas(main.m_pDlgRegim, "ПС Первая"));
    }
    QVERIFY(modal && modal->isVisible());
    QCOMPARE(modal->windowModality(), Qt::WindowModal);
    QCOMPARE(QApplication::activeModalWidget(), modal);

    QVERIFY(renameNode4("ПС Вторая"));
    QVERIFY(showActive(&main));
    QTest::mouseClick(main.findChild<QWidget*>("UR_Calc"), Qt::LeftButton);
    QVERIFY2(!s.rec.texts().join("\n").contains("не выполнен"), qPrintable(s.rec.texts().join("\n")));
    QTRY_VERIFY(tableHas(main.m_pDlgRegim, "ПС Вторая"));
    QVERIFY(!tableHas(main.m_pDlgRegim, node4));
    QVERIFY(modal->isVisible());
}

// An application-modal box up and waiting: no window is built anew under
// it; once it is answered the windows follow.
void TestFollowModal::boxWaitingForItsAnswerHoldsFollowing()
{
    Session s;
    QVERIFY(s.ready);
    Velmor& main = *s.main;
    pressControl(main, "Reg_Show");
    QPointer<QWidget> tables = main.m_pDlgRegim;
    QVERIFY(tables && tableHas(tables, node4));
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QByteArray regim = s.wd.read("regim.xml");
    QVERIFY(regim.contains(node4.toUtf8()));
    regim.replace(node4.toUtf8(), "ПС Третья");
    QVERIFY(writeFileSafely(s.wd.file("regim.xml"), regim));
    QTest::qWait(300);
    QVERIFY(tableHas(main.m_pDlgRegim, node4));
    box.hide();
    QTRY_VERIFY(tableHas(main.m_pDlgRegim, "ПС Третья"));
}

// The editor's line menu open on a line: a write of the node table by
// another writer waits until the menu closes, and is taken in at once then.
void TestFollowModal::editorWithItsLineMenuOpenWaitsForIt()
{
    Session s;
    QVERIFY(s.ready);
    Velmor& main = *s.main;
    pressControl(main, "Sx_Edit");
    QPointer<CGraph_DMS> editor = main.m_pGraphDMS;
    QVERIFY(editor && showActive(editor));
    VLKL_Item* line = nullptr;
    for (QGraphicsItem* it : editor->scene()->items())
        if (it->type() == SxItem::Line)
            line = static_cast<VLKL_Item*>(it);
    QVERIFY(line);
    emit line->BranchMenu(editor->m_pView->mapToGlobal(QPoint(100, 100)), line->m_Key, line);
    QTRY_VERIFY(editor->menuBranch()->isVisible());
    QCOMPARE(editor->menuBranch()->windowModality(), Qt::WindowModal);
    auto nameOf4 = [&] {
        for (const QStringList& r : editor->scene()->m_Uzl)
            if (r.value(UzlCol::number) == "4")
                return r.value(UzlCol::name);
        return QString();
    };
    QCOMPARE(nameOf4(), node4);

    QVERIFY(renameNode4("ПС Четвертая"));
    QTest::qWait(300);
    QCOMPARE(main.m_pGraphDMS, editor.data());
    QCOMPARE(nameOf4(), node4);
    QVERIFY(editor->menuBranch()->isVisible());
    QTest::keyClick(editor->menuBranch(), Qt::Key_Escape);
    QVERIFY(!editor->menuBranch()->isVisible());
    // At once: no wait for a timer of its own.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QVERIFY(main.m_pGraphDMS);
    editor = main.m_pGraphDMS;
    QCOMPARE(nameOf4(), QString("ПС Четвертая"));
}

VELMOR_TEST_MAIN_GUI(TestFollowModal)
#include "tst_followmodal.moc"
