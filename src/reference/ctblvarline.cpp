/*
 * Lists the network's branches in one grid and copies the chosen ones into a second grid of
 * outages, which is the one saved. The left grid is refilled when the branch file is replaced,
 * while the outages keep the texts copied earlier. The save button and the guard on closing share
 * RefSave::saveList and m_damaged. The search keeps its last text and row in m_FindText and
 * m_FindRow, so repeating it moves on to the next match.
 */
#include "ctblvarline.h"

#include "dialogs.h"
#include "refsave.h"
#include "tablegrid.h"
#include "filenews.h"
#include "vocabulary.h"

#include <QHeaderView>

namespace {
const QString pageOtkl =
    QStringLiteral("Расчет потерь электроэнергии с учетом отключений оборудования");
}

CTblVarLine::CTblVarLine(QWidget*) : QWidget(nullptr)
{
    m_AttrSource = QStringList{"id", "NB", "NE", "name", "State"};
    // The first four names must stay in the order of m_AttrSource, as slot_addLine copies columns
    // 0 to 3 by index. State, the fifth source column, is not copied.
    m_AttrVar = QStringList{"id",    "NB",    "NE",   "name",  "Date1",
                            "Hour1", "Min1",  "Date2", "Hour2", "Min2"};
    setupUi(this);
    move(100, 90);

    connect(SaveButton, &QPushButton::clicked, this, &CTblVarLine::slot_saveVar);
    connect(AddLine, &QPushButton::clicked, this, &CTblVarLine::slot_addLine);
    connect(DelButton, &QPushButton::clicked, this, &CTblVarLine::slot_delLine);
    connect(FindLineButt, &QPushButton::clicked, this, &CTblVarLine::slot_findLine);
    connect(pushButton, &QPushButton::clicked, this, &CTblVarLine::slot_Calc);

    LineView->verticalHeader()->hide();
    LineOtkl->verticalHeader()->hide();
    LoadTables();
}

CTblVarLine::~CTblVarLine() = default;

void CTblVarLine::LoadTables()
{
    m_source = new TableGrid(LineView, {"vtv", m_AttrSource, "Branch", "Branches"}, this);
    m_var = new TableGrid(LineOtkl, {"lineotkl", m_AttrVar, "Branch", "LineOtkl"}, this);
    // An outage is its branch and its start.
    m_var->setKeyColumns({0, 4, 5, 6});
    m_var->setRowName([](const QStringList& t) {
        return "ветвь id " + t.value(0) + " \"" + t.value(3) + "\"";
    });

    m_source->fill(m_source->read());
    // The list to pick from is the network as it is now.
    FileNews::followHere(this, {Velmor_PATH + "vtv.xml"});
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        if (path != FileNews::key(Velmor_PATH + "vtv.xml"))
            return;
        LineView->setRowCount(0);
        m_source->fill(m_source->read());
    });
    // The id is hidden but stays in the grid: slot_addLine copies it, and it is the first part of
    // an outage's key.
    LineView->hideColumn(0);
    LineView->resizeColumnsToContents();

    const ShablonTable rows = m_var->read();
    RefSave::noteRead(m_damaged, m_var->readStatus(), "lineotkl.xml");
    m_var->fill(rows);

    m_source->setReadOnlyColumns({1, 2, 3, 4});
    m_var->setReadOnlyColumns({1, 2});
    // Start and end each take three columns: days in 4 and 7, hours in 5 and 8, minutes in 6 and
    // 9.
    m_var->addNumberEditor(1, 31, 1, 0, {4, 7});
    m_var->addNumberEditor(0, 23, 1, 0, {5, 8});
    m_var->addNumberEditor(0, 59, 1, 0, {6, 9});
    LineOtkl->hideColumn(0);
    LineOtkl->resizeColumnsToContents();
    // Escape and the close button ask before unsaved edits are dropped.
    m_var->guardUnsavedEdits([this] { return !RefSave::saveList(m_var, m_damaged); });
}

void CTblVarLine::slot_addLine()
{
    const int r = LineView->currentRow();
    if (r < 0)
        return;
    // The six time columns get no text here. The same branch may be added again, since the key
    // also includes the start time.
    QStringList texts;
    for (int c = 0; c < 4; ++c)
        texts << m_source->text(r, c);
    const int n = m_var->appendRow(texts);
    m_var->selectRow(n);
    LineOtkl->resizeColumnsToContents();
}

void CTblVarLine::slot_delLine()
{
    m_var->deleteCurrentRow();
}

void CTblVarLine::slot_saveVar()
{
    RefSave::saveList(m_var, m_damaged);
}

void CTblVarLine::slot_findLine()
{
    // The text as typed is searched for, in the cells as they stand; only
    // the remembered text is lower-cased.
    const QString t = LineFind->text();
    const QString l = t.toLower();
    int start = 0;
    // The same text goes on below the last hit: found in row 4, it is next looked for from row 5.
    // Another text starts at row 0.
    if (l == m_FindText) {
        start = m_FindRow + 1;
    } else {
        m_FindText = l;
        start = 0;
    }
    const int n = LineView->rowCount();
    if (start >= n) {
        if (n == 0) {
            m_FindRow = -1;
            return;
        }
        // The last hit was in the bottom row, or the table has shrunk since, so the search wraps
        // to the top.
        start = 0;
    }
    for (int r = start; r < n; ++r) {
        // Looks in NB, NE and name. The first matching cell ends the search, so a row with several
        // matches is hit once.
        for (int c : {1, 2, 3}) {
            if (m_source->text(r, c).contains(t)) {
                m_FindRow = r;
                LineView->scrollToItem(LineView->item(r, 1)); // column 0 is hidden
                m_source->selectRow(r);
                return;
            }
        }
    }
    // No match down to the last row. With -1 stored, repeating the same text starts at -1 + 1 = 0,
    // the top of the table.
    m_FindRow = -1;
}

void CTblVarLine::slot_Calc()
{
    runVariantMethod(21, pageOtkl, this);
}
