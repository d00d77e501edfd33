/*
 * Offers the nodes with generation in one grid and collects the chosen ones in a second grid,
 * which is saved as the transit list. A node can be added here once, because the node alone is the
 * key. Replacing the node file refills the left grid through generationNodes and leaves the right
 * one as it is. The save button and the guard on closing share RefSave::saveList and m_damaged.
 */
#include "ctbltranzit.h"

#include "genlist.h"
#include "refsave.h"
#include "tablegrid.h"
#include "filenews.h"
#include "vocabulary.h"

#include <QHeaderView>

namespace {
const QString pageTranzit =
    QStringLiteral("Расчет потерь электроэнергии без учета транзитных перетоков");
}

CTblTranzit::CTblTranzit(QWidget*) : QWidget(nullptr)
{
    m_AttrSource = QStringList{"number", "name", "WPg", "WQg"};
    // Same order as m_AttrSource, because slot_addNode copies by index: WPg becomes enerP and WQg
    // becomes enerQ.
    m_AttrVar = QStringList{"number", "name", "enerP", "enerQ"};
    setupUi(this);
    move(100, 90);

    connect(SaveButton, &QPushButton::clicked, this, &CTblTranzit::slot_saveVar);
    connect(AddNode, &QPushButton::clicked, this, &CTblTranzit::slot_addNode);
    connect(DelButton, &QPushButton::clicked, this, &CTblTranzit::slot_delNode);
    connect(pushButton, &QPushButton::clicked, this, &CTblTranzit::slot_Calc);

    NodeView->verticalHeader()->hide();
    NodeTranzit->verticalHeader()->hide();
    LoadTables();
}

CTblTranzit::~CTblTranzit() = default;

void CTblTranzit::LoadTables()
{
    m_source = new TableGrid(NodeView, {"uzl", m_AttrSource, "Node", "Nodes"}, this);
    m_var = new TableGrid(NodeTranzit, {"tranzit", m_AttrVar, "Node", "Tranzit"}, this);
    m_var->setKeyColumn(0); // the node

    m_source->fill(generationNodes(m_source->read()));
    // The list to pick from is the network as it is now.
    FileNews::followHere(this, {Velmor_PATH + "uzl.xml"});
    // The signal reports other files as well, so the path is compared by key. The connection ends
    // with this window, its context object.
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        if (path != FileNews::key(Velmor_PATH + "uzl.xml"))
            return;
        NodeView->setRowCount(0);
        m_source->fill(generationNodes(m_source->read()));
    });
    const ShablonTable rows = m_var->read();
    RefSave::noteRead(m_damaged, m_var->readStatus(), "tranzit.xml");
    m_var->fill(rows);

    m_source->setReadOnlyColumns({0, 1, 2, 3});
    // Every column is locked, so the list changes by adding and deleting rows. The energies are
    // those the node had when it was added; to take over newer ones, delete the node and add it
    // again.
    m_var->setReadOnlyColumns({0, 1, 2, 3});
    NodeView->resizeColumnsToContents();
    NodeTranzit->resizeColumnsToContents();
    // Escape and the close button ask before unsaved edits are dropped.
    m_var->guardUnsavedEdits([this] { return !RefSave::saveList(m_var, m_damaged); });
}

void CTblTranzit::slot_addNode()
{
    const int r = NodeView->currentRow();
    if (r < 0)
        return;
    const QString number = m_source->text(r, 0);
    // Compares the cell texts exactly, so "12" and "012" would count as two nodes. A node already
    // listed ends the slot with the list and its selection unchanged.
    for (int k = 0; k < NodeTranzit->rowCount(); ++k)
        if (m_var->text(k, 0) == number)
            return;
    QStringList texts;
    for (int c = 0; c < 4; ++c)
        texts << m_source->text(r, c);
    m_var->selectRow(m_var->appendRow(texts));
    NodeTranzit->resizeColumnsToContents();
}

void CTblTranzit::slot_delNode()
{
    m_var->deleteCurrentRow();
}

void CTblTranzit::slot_saveVar()
{
    RefSave::saveList(m_var, m_damaged);
}

void CTblTranzit::slot_Calc()
{
    runVariantMethod(23, pageTranzit, this);
}
