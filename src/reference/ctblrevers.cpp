/*
 * Offers the nodes with generation in one grid and copies the chosen ones into a second grid of
 * reverse periods, the one that is saved. generationNodes filters the node file at loading and
 * again whenever that file is replaced; the periods are left alone then. The save button and the
 * guard on closing both go through RefSave::saveList with the same m_damaged, which the load
 * fills. LoadTables needs the widgets that setupUi creates.
 */
#include "ctblrevers.h"

#include "genlist.h"
#include "refsave.h"
#include "tablegrid.h"
#include "filenews.h"
#include "vocabulary.h"

#include <QHeaderView>

namespace {
const QString pageRevers =
    QStringLiteral("Расчет потерь электроэнергии с учетом реверсивных перетоков");
}

CTblRevers::CTblRevers(QWidget*) : QWidget(nullptr)
{
    m_AttrSource = QStringList{"number", "name", "WPg", "WQg"};
    // The first four columns match m_AttrSource by position, since slot_addNode copies by index:
    // WPg lands in enerP and WQg in enerQ.
    m_AttrVar = QStringList{"number", "name",  "enerP", "enerQ",
                            "Date1",  "Hour1", "Date2", "Hour2"};
    setupUi(this);
    move(100, 90);

    connect(SaveButton, &QPushButton::clicked, this, &CTblRevers::slot_saveVar);
    connect(AddNode, &QPushButton::clicked, this, &CTblRevers::slot_addNode);
    connect(DelButton, &QPushButton::clicked, this, &CTblRevers::slot_delNode);
    connect(FindLineButt, &QPushButton::clicked, this, &CTblRevers::slot_findNode);
    connect(pushButton, &QPushButton::clicked, this, &CTblRevers::slot_Calc);

    NodeView->verticalHeader()->hide();
    NodeRevers->verticalHeader()->hide();
    LoadTables();
}

CTblRevers::~CTblRevers() = default;

void CTblRevers::LoadTables()
{
    m_source = new TableGrid(NodeView, {"uzl", m_AttrSource, "Node", "Nodes"}, this);
    m_var = new TableGrid(NodeRevers, {"revers", m_AttrVar, "Node", "Revers"}, this);
    // An interval is its node and its start.
    m_var->setKeyColumns({0, 4, 5});
    m_var->setRowName([](const QStringList& t) {
        return "узел " + t.value(0) + " \"" + t.value(1) + "\"";
    });
    // Searched as in the other tables: number or name, letter case ignored.
    m_source->setSearchColumns({0, 1});

    m_source->fill(generationNodes(m_source->read()));
    // The list to pick from is the network as it is now.
    FileNews::followHere(this, {Velmor_PATH + "uzl.xml"});
    // Having this window as context ends the connection when it is destroyed, so the lambda cannot
    // run on a dead object. The signal covers other files too, hence the comparison by key.
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        if (path != FileNews::key(Velmor_PATH + "uzl.xml"))
            return;
        NodeView->setRowCount(0);
        m_source->fill(generationNodes(m_source->read()));
    });
    NodeView->resizeColumnsToContents();

    const ShablonTable rows = m_var->read();
    RefSave::noteRead(m_damaged, m_var->readStatus(), "revers.xml");
    m_var->fill(rows);

    m_source->setReadOnlyColumns({0, 1, 2});
    m_var->setReadOnlyColumns({0, 1});
    m_var->addNumberEditor(-99999990, 99999999, 1, 0, {2, 3});
    // Columns 4 and 6 are the days of start and end, 5 and 7 their hours, so an hour runs from 0
    // to 23 and 24 cannot be entered.
    m_var->addNumberEditor(1, 31, 1, 0, {4, 6});
    m_var->addNumberEditor(0, 23, 1, 0, {5, 7});
    NodeRevers->resizeColumnsToContents();
    // Escape and the close button ask before unsaved edits are dropped.
    m_var->guardUnsavedEdits([this] { return !RefSave::saveList(m_var, m_damaged); });
}

void CTblRevers::slot_addNode()
{
    const int r = NodeView->currentRow();
    if (r < 0)
        return;
    // A node may be added repeatedly, as its key also includes the start day and hour. The four
    // texts fill number, name and energies; the period is left for the user to enter.
    QStringList texts;
    for (int c = 0; c < 4; ++c)
        texts << m_source->text(r, c);
    m_var->selectRow(m_var->appendRow(texts));
    NodeRevers->resizeColumnsToContents();
}

void CTblRevers::slot_delNode()
{
    m_var->deleteCurrentRow();
}

void CTblRevers::slot_saveVar()
{
    RefSave::saveList(m_var, m_damaged);
}

void CTblRevers::slot_findNode()
{
    m_source->find(LineFind->text());
}

void CTblRevers::slot_Calc()
{
    runVariantMethod(22, pageRevers, this);
}
