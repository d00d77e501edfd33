// Node numbers written as decimals ("31.0", "31,0") in the node table, the
// branch table or the diagram file: the editor takes each as the node it
// numbers, saves the diagram with whole numbers, the regime diagram finds
// the bus; a key that is no whole number is named.

#include "cgraph_dms.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "nettables.h"
#include "regimscene.h"
#include "sxemafile.h"
#include "sxemaitems.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Nodes 10, 31 and 20 of 110 kV; line 9 from 10 to 31, line 8 from 31 to
// 20, each drawn straight between its buses. uzl, vtv, sxema: how node 31
// is written in the node table, in both branch rows and in the diagram.
void writeFiles(TestWorkDir& wd, const QString& uzl, const QString& vtv, const QString& sxema)
{
    writeSxTool();
    writeNet({{"10", 110}, {uzl, 110, "ПС Северная"}, {"20", 110}},
             {{"9", "10", vtv}, {"8", vtv, "20"}});
    wd.write("Sxema_base.xml",
             ("<OS_sxemes background-color=\"rgb(0,0,0)\">"
              "<Node x=\"100\" y=\"100\" w=\"40\" h=\"5\" key=\"10\" hide=\"2\"/>"
              "<Node x=\"400\" y=\"100\" w=\"40\" h=\"5\" key=\"" + sxema + "\" hide=\"2\"/>"
              "<Node x=\"700\" y=\"100\" w=\"40\" h=\"5\" key=\"20\" hide=\"2\"/>"
              "<Line points=\"105,102 405,102\" key=\"9\" hide=\"2\"/>"
              "<Line points=\"405,102 705,102\" key=\"8\" hide=\"2\"/>"
              "</OS_sxemes>")
                 .toUtf8());
}

// The regime of that network as the regime writer stores it: whole ids.
void writeRegime(TestWorkDir& wd)
{
    wd.write("regim.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<estimated_regim created=\"13.12.2026 08:00:00\" modeling_authority=\"TARNO\">\n"
             "  <Nodes id=\"10\" name=\"Узел 10\" tip_uzl=\"-2\" unom=\"110\" u=\"116\"/>\n"
             "  <Nodes id=\"31\" name=\"ПС Северная\" unom=\"110\" u=\"112.5\" s=\"-1\"/>\n"
             "  <Nodes id=\"20\" name=\"Узел 20\" unom=\"110\" u=\"111\" s=\"-2\"/>\n"
             "  <Lines id=\"9\" name=\"Ветвь 9\" unom=\"110\" Node1=\"10\" Node2=\"31\" ptk1=\"5\"/>\n"
             "  <Lines id=\"8\" name=\"Ветвь 8\" unom=\"110\" Node1=\"31\" Node2=\"20\" ptk1=\"2\"/>\n"
             "</estimated_regim>\n");
}

VLKL_Item* lineOf(DiagramScene* s, const QString& key)
{
    for (VLKL_Item* l : itemsOf<VLKL_Item>(s, SxItem::Line))
        if (l->m_Key == key)
            return l;
    return nullptr;
}

QPointF endOf(VLKL_Item* line, bool last)
{
    const QPainterPath p = line->path();
    return line->mapToScene(QPointF(p.elementAt(last ? p.elementCount() - 1 : 0)));
}

// The key attributes of the diagram file's bus elements, sorted.
QStringList busKeys(const QByteArray& doc)
{
    QStringList out;
    const QRegularExpression node("<Node [^>]*key=\"([^\"]*)\"");
    auto it = node.globalMatch(QString::fromUtf8(doc));
    while (it.hasNext())
        out << it.next().captured(1);
    out.sort();
    return out;
}

} // namespace

class TestNodeKeys : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_iScale = 1.0;
        NaviW = 500;
    }
    void decimalsAreOneNode_data();
    void decimalsAreOneNode();
    void drawingModes_data();
    void drawingModes();
    void badKeyNamed_data();
    void badKeyNamed();
};

void TestNodeKeys::decimalsAreOneNode_data()
{
    QTest::addColumn<QString>("uzl");
    QTest::addColumn<QString>("vtv");
    QTest::addColumn<QString>("sxema");
    QTest::newRow("node table 31.0") << "31.0" << "31" << "31";
    QTest::newRow("node table 31,0") << "31,0" << "31" << "31";
    QTest::newRow("branch table 31.0") << "31" << "31.0" << "31";
    QTest::newRow("branch table 31,0") << "31" << "31,0" << "31";
    QTest::newRow("diagram 31.0") << "31" << "31" << "31.0";
    QTest::newRow("diagram 31,0") << "31" << "31" << "31,0";
    QTest::newRow("all three differ") << "31,0" << "31.0" << "031";
}

// The editor opened in Edit mode draws bus 31 as the network's node with
// both its lines; a drag of the bus takes the right end of each line along;
// the save writes the bus as 31 and leaves the tables as they were; the
// regime diagram then draws the bus with its values.
void TestNodeKeys::decimalsAreOneNode()
{
    QFETCH(QString, uzl);
    QFETCH(QString, vtv);
    QFETCH(QString, sxema);
    TestWorkDir wd;
    DialogRecorder rec;
    writeFiles(wd, uzl, vtv, sxema);
    const QByteArray uzlBytes = wd.read("uzl.xml"), vtvBytes = wd.read("vtv.xml");

    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(rec.texts(), QStringList());
    DiagramScene* s = w.scene();
    BusItem* bus = busOf(s, "31");
    QVERIFY(bus);
    QVERIFY(bus->m_Color != s->m_clrMissing);
    const SORTED_OBJECT_INF* record = s->recordOf(bus);
    QVERIFY(record);
    QCOMPARE(record->name, QString("ПС Северная"));
    QCOMPARE(QSet<QString>(record->keys.begin(), record->keys.end()), (QSet<QString>{"9", "8"}));
    VLKL_Item* nine = lineOf(s, "9");
    VLKL_Item* eight = lineOf(s, "8");
    QVERIFY(nine && eight);
    QCOMPARE(nine->m_KeyNB, QString("10"));
    QCOMPARE(eight->m_KeyNB, QString("31"));

    const ViewMouse m{w.m_pView};
    QPointF p;
    QVERIFY(m.spotOf(bus, &p));
    const QPointF at0 = bus->pos();
    const QPointF nineStart = endOf(nine, false), nineEnd = endOf(nine, true);
    const QPointF eightStart = endOf(eight, false), eightEnd = endOf(eight, true);
    m.drag(p, p + QPointF(40, 30));
    const QPointF moved = bus->pos() - at0;
    QVERIFY2(moved.x() > 20 && moved.y() > 15, qPrintable(QString("%1 %2").arg(moved.x()).arg(moved.y())));
    // Line 9 ends at 31, line 8 starts there: each moves that end only.
    QCOMPARE(endOf(nine, false), nineStart);
    QCOMPARE(endOf(nine, true), nineEnd + moved);
    QCOMPARE(endOf(eight, false), eightStart + moved);
    QCOMPARE(endOf(eight, true), eightEnd);
    QVERIFY(w.UndoButton->isEnabled());

    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    const QByteArray doc = wd.read("Sxema_base.xml");
    QCOMPARE(busKeys(doc), (QStringList{"10", "20", "31"}));
    const ReadSxem saved(false);
    QCOMPARE(saved.nodes.size(), 3);
    for (const QStringList& r : saved.nodes)
        if (r[SxNodeCol::key] == "31")
            QCOMPARE(QPointF(sxReal(r, SxNodeCol::x), sxReal(r, SxNodeCol::y)), QPointF(400, 100) + moved);
    // Rows the editor did not change keep the user's text.
    QCOMPARE(wd.read("uzl.xml"), uzlBytes);
    QCOMPARE(wd.read("vtv.xml"), vtvBytes);

    writeRegime(wd);
    RegimScene regime(nullptr, nullptr);
    regime.ShowModel("View", "");
    BussItem* shown = nullptr;
    for (BussItem* b : itemsOf<BussItem>(&regime, RegimItem::Bus))
        if (b->m_Key == "31")
            shown = b;
    QVERIFY(shown);
    QVERIFY(regime.nodeHasRegime(shown->m_iIndex));
    QVERIFY(!shown->m_bNoData);
    QCOMPARE(shown->pos(), QPointF(400, 100) + moved);

    // Deleting the bus takes both its lines and its row along, and the
    // save writes the tables without them.
    QVERIFY(clickBus(m, s, "31"));
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Вы действительно хотите удалить выбранные объекты со схемы и из базы данных?"
                                      "\nВместе с выбранными узлами будут удалены ветви: 2"});
    QVERIFY(!busOf(s, "31"));
    QVERIFY(itemsOf<VLKL_Item>(s, SxItem::Line).isEmpty());
    QVERIFY(s->recordOf(busOf(s, "10"))->keys.isEmpty());
    QVERIFY(s->recordOf(busOf(s, "20"))->keys.isEmpty());
    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    const ShablonTable uzlSaved = ReadShablonXML("uzl", attrUzl, "Node");
    QCOMPARE(uzlSaved.size(), 2);
    QCOMPARE(uzlSaved[0][UzlCol::number], QString("10"));
    QCOMPARE(uzlSaved[1][UzlCol::number], QString("20"));
    QVERIFY(ReadShablonXML("vtv", attrVtv, "Branch").isEmpty());
}

void TestNodeKeys::drawingModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("uzl");
    QTest::addColumn<QString>("vtv");
    QTest::addColumn<QString>("sxema");
    QTest::newRow("Create, node table 31.0") << "Create" << "31.0" << "31" << "31";
    QTest::newRow("Create, branch table 31,0") << "Create" << "31" << "31,0" << "31";
    QTest::newRow("Update, diagram 31.0") << "Update" << "31" << "31" << "31.0";
    QTest::newRow("Update, node table 31,0") << "Update" << "31,0" << "31" << "31";
}

// The automatic drawing, of a whole network or of what the stored diagram
// lacks, draws node 31 once, joined to both its lines, and the save writes
// its bus as 31.
void TestNodeKeys::drawingModes()
{
    QFETCH(QString, mode);
    QFETCH(QString, uzl);
    QFETCH(QString, vtv);
    QFETCH(QString, sxema);
    TestWorkDir wd;
    DialogRecorder rec;
    writeFiles(wd, uzl, vtv, sxema);
    CGraph_DMS w(mode, nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString done = "Все элементы отрисованы. Сохраните схему и откройте ее в режиме "
                         "редактирования для корректировки положений информационных полей";
    for (int press = 0; press < 10 && !rec.texts().contains(done); ++press)
        QTest::mouseClick(w.AddButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{done});
    DiagramScene* s = w.scene();
    int buses31 = 0;
    for (BusItem* b : itemsOf<BusItem>(s, SxItem::Bus))
        buses31 += b->m_Key == "31" ? 1 : 0;
    QCOMPARE(buses31, 1);
    BusItem* bus = busOf(s, "31");
    QVERIFY(bus->m_Color != s->m_clrMissing);
    const SORTED_OBJECT_INF* record = s->recordOf(bus);
    QCOMPARE(QSet<QString>(record->keys.begin(), record->keys.end()), (QSet<QString>{"9", "8"}));
    QCOMPARE(itemsOf<VLKL_Item>(s, SxItem::Line).size(), 2);
    QCOMPARE(lineOf(s, "8")->m_KeyNB, QString("31"));

    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    QCOMPARE(busKeys(wd.read("Sxema_base.xml")), (QStringList{"10", "20", "31"}));
}

void TestNodeKeys::badKeyNamed_data()
{
    QTest::addColumn<QString>("uzl");
    QTest::addColumn<QString>("vtv");
    QTest::addColumn<QString>("sxema");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("built");
    QTest::newRow("node table") << "31x" << "31" << "31"
                                << "Неверный номер узла в файле uzl.xml: узел 31x, столбец number = \"31x\""
                                << false;
    QTest::newRow("node table, fraction")
        << "31.5" << "31" << "31"
        << "Неверный номер узла в файле uzl.xml: узел 31.5, столбец number = \"31.5\"" << false;
    QTest::newRow("branch table")
        << "31" << "31.5" << "31"
        << "Неверный номер узла в файле vtv.xml: ветвь 9, столбец NE = \"31.5\"" << false;
    QTest::newRow("diagram") << "31" << "31" << "Т31"
                             << "Неверный номер узла в файле Sxema_base.xml: узел Т31, столбец key = \"Т31\""
                             << true;
}

// A node key that is no whole number is named where it is read: a table's
// stops the editor (nothing can be saved), a diagram row's is left off the
// screen and kept in the file by the save.
void TestNodeKeys::badKeyNamed()
{
    QFETCH(QString, uzl);
    QFETCH(QString, vtv);
    QFETCH(QString, sxema);
    QFETCH(QString, named);
    QFETCH(bool, built);
    TestWorkDir wd;
    DialogRecorder rec;
    writeFiles(wd, uzl, vtv, sxema);
    const QByteArray before = wd.read("Sxema_base.xml");
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(rec.count(), 1);
    QVERIFY2(rec.texts()[0].startsWith(named + "\n"), qPrintable(rec.texts()[0]));
    QCOMPARE(w.SaveXmLButton->isEnabled(), built);
    if (!built) {
        QCOMPARE(rec.titles()[0], QString("Ошибка"));
        QVERIFY(rec.texts()[0].endsWith("\nСхема не построена"));
        QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
        QCOMPARE(wd.read("Sxema_base.xml"), before);
        return;
    }
    DiagramScene* s = w.scene();
    QVERIFY(!busOf(s, "31"));
    QVERIFY(!busOf(s, sxema));
    QVERIFY(busOf(s, "10") && busOf(s, "20"));
    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    QCOMPARE(busKeys(wd.read("Sxema_base.xml")), (QStringList{"10", "20", sxema}));
}

VELMOR_TEST_MAIN_GUI(TestNodeKeys)
#include "tst_nodekeys.moc"
