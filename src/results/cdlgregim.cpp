#include "cdlgregim.h"

#include "badcells.h"
#include "busy.h"
#include "dialogs.h"
#include "nettables.h"
#include "readregim.h"
#include "tabledoor.h"
#include "tablestore.h"
#include "vocabulary.h"
#include "workingfiles.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidgetItem>

namespace {

// Numbers sort as numbers, anything else as text.
class Cell : public QTableWidgetItem {
public:
    explicit Cell(const QString& text) : QTableWidgetItem(text) {}
    bool operator<(const QTableWidgetItem& other) const override
    {
        bool ok1 = false, ok2 = false;
        const double a = text().toDouble(&ok1);
        const double b = other.text().toDouble(&ok2);
        if (ok1 && ok2)
            return a < b;
        return QTableWidgetItem::operator<(other);
    }
};

Cell* number(double v, int decimals)
{
    return new Cell(QString::number(v, 'f', decimals));
}

// A node-table cell that keeps its value and writes its text when asked:
// tens of thousands of rows open without a text, a list and a brush per
// cell, while what is shown, read and sorted stays as for a Cell.
class NodeCell : public QTableWidgetItem {
public:
    static constexpr int Type = QTableWidgetItem::UserType + 1;
    explicit NodeCell(const QString& text) : QTableWidgetItem(Type), m_text(text) {}
    NodeCell(double v, int decimals) : QTableWidgetItem(Type), m_value(v), m_decimals(decimals) {}
    void setShade(const QColor& c) { m_shade = c; }
    // What a caller sets later stands over the kept value.
    void setData(int role, const QVariant& value) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            m_set |= SetText;
            m_keyRead = 0;
        } else if (role == Qt::BackgroundRole) {
            m_set |= SetShade;
        }
        QTableWidgetItem::setData(role, value);
    }

    QString shown() const { return m_decimals < 0 ? m_text : QString::number(m_value, 'f', m_decimals); }

    QVariant data(int role) const override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && !(m_set & SetText))
            return shown();
        if (role == Qt::BackgroundRole && m_shade.isValid() && !(m_set & SetShade))
            return QBrush(m_shade);
        return QTableWidgetItem::data(role);
    }

    bool operator<(const QTableWidgetItem& other) const override
    {
        if (other.type() == Type) {
            const NodeCell& o = static_cast<const NodeCell&>(other);
            if (key() && o.key())
                return m_key < o.m_key;
        }
        bool ok1 = false, ok2 = false;
        const double a = text().toDouble(&ok1);
        const double b = other.text().toDouble(&ok2);
        if (ok1 && ok2)
            return a < b;
        return QTableWidgetItem::operator<(other);
    }

private:
    enum { SetText = 1, SetShade = 2 };
    // The text's number, as a Cell compares it, read once for a sort.
    bool key() const
    {
        if (m_keyRead == 0) {
            bool ok = false;
            m_key = text().toDouble(&ok);
            m_keyRead = ok ? 2 : 1;
        }
        return m_keyRead == 2;
    }

    QString m_text;
    double m_value = 0;
    int m_decimals = -1; // -1: a text cell
    QColor m_shade;      // invalid: the table's own background
    mutable double m_key = 0;
    mutable char m_keyRead = 0; // 0 not yet, 1 no number, 2 m_key holds it
    char m_set = 0;
};

QColor typeColour(int code)
{
    switch (code) {
    case -2: return QColor(255, 160, 122);
    case -1: return QColor(240, 230, 140);
    case 1: return QColor(0, 255, 127);
    case 2: return QColor(0, 255, 255);
    default: return QColor(255, 255, 255);
    }
}

const QString headerStyle = QStringLiteral("::section{Background-color:rgb(190,190,190)}");

// The values of an element whose cells the regime file does not give as
// numbers: none shown, grey as on the regime diagram.
Cell* noData()
{
    Cell* c = new Cell(QString());
    c->setBackground(QColor(150, 150, 150));
    c->setToolTip(QStringLiteral("Нет данных"));
    return c;
}

const QString shownWithout = QStringLiteral("Элементы с такими ячейками показаны без данных");

} // namespace

CDlgRegim::CDlgRegim(QString path, QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(100, 60);
    m_pParent = parent;
    connect(SaveButton, SIGNAL(clicked()), this, SLOT(slot_SaveReg()));
    connect(BaseButton, SIGNAL(clicked()), this, SLOT(slot_BaseReg()));
    connect(DelButton, SIGNAL(clicked()), this, SLOT(slot_DelReg()));
    connect(FindButton, SIGNAL(clicked()), this, SLOT(slot_Find()));
    connect(NodesTbl, SIGNAL(cellClicked(int, int)), this, SLOT(slot_Change_Row(int, int)));
    connect(LineTbl, SIGNAL(cellClicked(int, int)), this, SLOT(slot_GOTO_Row(int, int)));
    // No order until the user clicks a column header.
    for (QTableWidget* t : {NodesTbl, LineTbl}) {
        t->setSortingEnabled(false);
        t->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        t->setSortingEnabled(true);
    }

    m_sPath = path;
    m_bArxiv = path.contains("regim/");
    setTitle();
    slot_loadReg();
    slot_Change_Row(0, 0);
}

void CDlgRegim::setTitle()
{
    if (m_bArxiv)
        setWindowTitle("Просмотр потокораспределения архивного режима " + m_sPath);
    else
        setWindowTitle("Просмотр потокораспределения текущего режима");
}

void CDlgRegim::followFile()
{
    const QString node = m_sNode;
    const int column = qMax(0, NodesTbl->currentColumn());
    const int scroll = NodesTbl->verticalScrollBar()->value();
    slot_loadReg();
    m_sNode.clear();
    LineTbl->setRowCount(0);
    int row = 0;
    for (int r = 0; r < NodesTbl->rowCount() && !node.isEmpty(); ++r)
        if (NodesTbl->item(r, 0) && NodesTbl->item(r, 0)->text() == node) {
            row = r;
            NodesTbl->setCurrentCell(r, column);
            break;
        }
    slot_Change_Row(row, 0);
    NodesTbl->verticalScrollBar()->setValue(scroll);
}

void CDlgRegim::showRegim(const QString& path)
{
    m_sPath = path;
    setTitle();
    slot_loadReg();
    // The branches listed belonged to the regime just released.
    m_sNode.clear();
    LineTbl->setRowCount(0);
    slot_Change_Row(0, 0);
}

// The main window clears its pointer to this window itself.
CDlgRegim::~CDlgRegim()
{
    delete m_pRegim;
}

// Without a column chosen by the user the rows go in as they are; turning
// sorting back on would still rebuild every cell's place for no order.
static bool userOrder(const QTableWidget* table)
{
    const int c = table->horizontalHeader()->sortIndicatorSection();
    return c >= 0 && c < table->columnCount();
}

void CDlgRegim::beginFill(QTableWidget* table)
{
    if (userOrder(table))
        table->setSortingEnabled(false);
}

// Sorts again only by a column the user chose.
void CDlgRegim::endFill(QTableWidget* table)
{
    if (!table->isSortingEnabled())
        table->setSortingEnabled(true);
}

void CDlgRegim::slot_loadReg()
{
    NodesTbl->horizontalHeader()->setStyleSheet(headerStyle);
    LineTbl->horizontalHeader()->setStyleSheet(headerStyle);
    const int nodeWidths[12] = {60, -1, 290, 60, 60, 50, 70, 70, 70, 70, 70, 70};
    for (int c = 0; c < 12; ++c)
        if (nodeWidths[c] > 0)
            NodesTbl->setColumnWidth(c, nodeWidths[c]);
    const int lineWidths[11] = {-1, 240, 60, 205, 70, 70, 50, 70, 70, 80, 60};
    for (int c = 0; c < 11; ++c)
        if (lineWidths[c] > 0)
            LineTbl->setColumnWidth(c, lineWidths[c]);
    LineTbl->setColumnHidden(0, true);

    delete m_pRegim;
    m_pRegim = new ReadRegim(m_sPath);
    const ReadRegim& r = *m_pRegim;

    beginFill(NodesTbl);
    NodesTbl->setRowCount(0);
    NodesTbl->setRowCount(r.nNodes);
    for (int i = 0; i < r.nNodes; ++i) {
        if (!r.nodeOk(i)) {
            NodesTbl->setItem(i, 0, new NodeCell(r.id[i]));
            NodesTbl->setItem(i, 2, new NodeCell(r.name[i]));
            for (int c : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11})
                NodesTbl->setItem(i, c, noData());
            continue;
        }
        NodesTbl->setItem(i, 0, new NodeCell(r.id[i]));
        NodesTbl->setItem(i, 1, new NodeCell(QString::number(r.tip_uzl[i])));
        NodesTbl->setItem(i, 2, new NodeCell(r.name[i]));
        NodesTbl->setItem(i, 3, new NodeCell(r.unom[i], 1));

        NodeCell* u = new NodeCell(r.u[i], 2);
        if (r.u[i] > 1.15 * r.unom[i])
            u->setShade(QColor(Qt::red));
        else if (r.u[i] < 0.85 * r.unom[i])
            u->setShade(QColor(Qt::cyan));
        NodesTbl->setItem(i, 4, u);

        NodeCell* angle = new NodeCell(r.s[i], 1);
        if (r.s[i] > 90 || r.s[i] < -90)
            angle->setShade(QColor(Qt::yellow));
        NodesTbl->setItem(i, 5, angle);

        const QColor type = typeColour(r.tip_uzl[i]);
        const double powers[4] = {r.pl[i], r.ql[i], r.pg[i], r.qg[i]};
        const int decimals[4] = {2, 2, 1, 2};
        for (int k = 0; k < 4; ++k) {
            NodeCell* c = new NodeCell(powers[k], decimals[k]);
            c->setShade(powers[k] == 0 ? QColor(Qt::white) : type);
            NodesTbl->setItem(i, 6 + k, c);
        }
        NodesTbl->setItem(i, 10, new NodeCell(r.dPxx[i], 4));
        NodesTbl->setItem(i, 11, new NodeCell(r.dQxx[i], 2));
    }
    endFill(NodesTbl);
    NodesTbl->setColumnHidden(1, true);
    // A cut-off regime looks whole in the tables; say what they hold.
    if (r.damaged)
        Dialogs::warning("Файл поврежден -" + m_sPath
                             + QString("\nПоказано узлов: %1, ветвей: %2").arg(r.nNodes).arg(r.nLines),
                         "Предупреждение", this);
    const QString told = readFaultsText(r.bad, shownWithout, r.otherAttributes);
    if (!told.isEmpty())
        Dialogs::warning(told, "Предупреждение", this);
}

void CDlgRegim::slot_Change_Row(int row, int)
{
    QTableWidgetItem* item = row >= 0 && row < NodesTbl->rowCount() ? NodesTbl->item(row, 0) : nullptr;
    if (!item || !m_pRegim)
        return;
    const QString node = item->text();
    if (node == m_sNode)
        return;
    m_sNode = node;
    const ReadRegim& r = *m_pRegim;
    if (r.nLines == 0)
        return;

    beginFill(LineTbl);
    LineTbl->setRowCount(0);
    for (int j = 0; j < r.nLines; ++j) {
        const bool start = r.Node1[j] == node;
        if (!start && r.Node2[j] != node)
            continue;
        // Flows are seen from the chosen node.
        const QString other = start ? r.Node2[j] : r.Node1[j];
        const double sign = start ? 1.0 : -1.0;
        const int k = r.uzlIndex.value(other, -1);
        const int row = LineTbl->rowCount();
        LineTbl->insertRow(row);
        LineTbl->setItem(row, 0, new Cell(r.idV[j].left(32)));
        LineTbl->setItem(row, 1, new Cell(r.nameV[j]));
        Cell* number2 = new Cell(other);
        number2->setForeground(QColor(Qt::blue));
        LineTbl->setItem(row, 2, number2);
        Cell* name = new Cell(k >= 0 ? r.name[k] : QString());
        name->setForeground(QColor(Qt::blue));
        LineTbl->setItem(row, 3, name);
        if (!r.lineOk(j)) {
            for (int c = 4; c <= 10; ++c)
                LineTbl->setItem(row, c, noData());
            continue;
        }
        LineTbl->setItem(row, 4, number(sign * r.ptk1[j], 2));
        LineTbl->setItem(row, 5, number(sign * r.qtk1[j], 2));
        LineTbl->setItem(row, 6, number(r.tok1[j], 0));
        LineTbl->setItem(row, 7, number(r.dp[j], 4));
        LineTbl->setItem(row, 8, number(r.dq[j], 2));
        Cell* drop = number(r.duvl[j], 1);
        drop->setBackground(r.duvl[j] > 3.0 ? QColor(Qt::red)
                            : r.duvl[j] > 1.0 ? QColor(Qt::yellow) : QColor(Qt::white));
        LineTbl->setItem(row, 9, drop);
        Cell* load = number(r.kz[j], 2);
        load->setBackground(r.kz[j] > 0.8 ? QColor(Qt::red)
                            : r.kz[j] > 0.5 ? QColor(Qt::yellow) : QColor(Qt::white));
        LineTbl->setItem(row, 10, load);
    }
    endFill(LineTbl);
    LineTbl->clearSelection();
    NodesTbl->setFocus();
}

void CDlgRegim::slot_Find()
{
    const QString text = LineFind->text();
    int start = m_iFindRow + 1;
    if (text != m_sFind) {
        m_sFind = text;
        start = 0;
    }
    for (int row = start; row < NodesTbl->rowCount(); ++row) {
        const QTableWidgetItem* number = NodesTbl->item(row, 0);
        const QTableWidgetItem* name = NodesTbl->item(row, 2);
        if ((name && name->text().contains(text)) || (number && number->text().contains(text))) {
            m_iFindRow = row;
            NodesTbl->scrollToItem(NodesTbl->item(row, 0));
            slot_Change_Row(row, 0);
            NodesTbl->selectRow(row);
            return;
        }
    }
}

void CDlgRegim::slot_GOTO_Row(int row, int column)
{
    if (column != 2 && column != 3)
        return;
    const QTableWidgetItem* item = LineTbl->item(row, 2);
    if (!item)
        return;
    const QString node = item->text();
    for (int r = 0; r < NodesTbl->rowCount(); ++r) {
        const QTableWidgetItem* number = NodesTbl->item(r, 0);
        if (number && number->text() == node) {
            NodesTbl->scrollToItem(NodesTbl->item(r, 0));
            NodesTbl->selectRow(r);
            slot_Change_Row(r, 0);
            return;
        }
    }
}

void CDlgRegim::slot_SaveReg()
{
    // Always the current regime, whatever this window shows.
    emit signalFileDlg(0, Velmor_PATH + "regim/", Velmor_PATH + "regim.xml");
}

void CDlgRegim::slot_DelReg()
{
    emit signalFileDelDlg(Velmor_PATH + "regim/");
}

void CDlgRegim::slot_fileSelected(QString sfile)
{
    m_sPath = Velmor_PATH + sfile;
    slot_loadReg();
    // The branches listed belonged to the regime just released.
    m_sNode.clear();
    LineTbl->setRowCount(0);
    slot_Change_Row(0, 0);
}

void CDlgRegim::slot_BaseReg()
{
    // Reading, matching and writing the node table of a large network take
    // a while: one run per click, under the wait cursor.
    BusyScope busy;
    // A cut-off or empty regime would overwrite the node data with half a
    // calculation, or with nothing while reporting success.
    if (m_pRegim->damaged) {
        Dialogs::error("Файл поврежден, данные об узлах не изменены -" + m_sPath);
        return;
    }
    if (m_pRegim->nNodes == 0) {
        Dialogs::warning("Нет данных режима в файле -" + m_sPath);
        return;
    }
    // A node without its values would take 0 kV or garbage into the data of
    // the next calculation.
    QVector<BadNumber> nodeCells;
    for (const BadNumber& b : m_pRegim->bad)
        if (b.row.startsWith(QStringLiteral("узел ")))
            nodeCells.append(b);
    if (!nodeCells.isEmpty()) {
        Dialogs::error(badNumbersText(nodeCells, QStringLiteral("Данные об узлах не изменены"), false),
                       this);
        return;
    }
    if (MsgBox("Сохранить режим в качестве базового?", "Сохранение"))
        return;
    TableRead status = TableRead::Ok;
    ShablonTable rows = ReadShablonXML("uzl", attrUzl, "Node", &status);
    // The table store has said what is wrong; a part of the table must not
    // replace the whole.
    if (status == TableRead::Damaged)
        return;
    const ReadRegim& r = *m_pRegim;
    // A node of another network under the same number would take that
    // network's voltage and powers.
    QStringList differ;
    for (const QStringList& row : qAsConst(rows)) {
        const int k = r.uzlIndex.value(nodeKey(cell(row, UzlCol::number)), -1);
        if (k < 0)
            continue;
        double unom = 0;
        const bool read = numberCell(cellRef(row, UzlCol::Unom), unom) != CellNumber::Bad;
        if (read && ReadRegim::sameUnom(unom, r.unom[k])
            && cell(row, UzlCol::name).trimmed() == r.name[k].trimmed())
            continue;
        differ << cell(row, UzlCol::number) + " " + cell(row, UzlCol::name) + ": в режиме '" + r.name[k]
                      + "', " + QString::number(r.unom[k], 'g', 6) + " кВ";
    }
    if (!differ.isEmpty()) {
        Dialogs::error(QString("Режим не соответствует узлам сети: отличающихся узлов - %1\n")
                               .arg(differ.size())
                           + differ.mid(0, 3).join('\n') + "\nДанные об узлах не изменены",
                       this);
        return;
    }
    TableDoor door({"uzl", attrUzl, "Node", "Nodes"}, UzlCol::number);
    door.setBase(rows);
    // The rows just read, whole: the file's digest spares the merge a re-read.
    if (status == TableRead::Ok)
        door.stampFile();
    int matched = 0;
    for (QStringList& row : rows) {
        const int k = r.uzlIndex.value(nodeKey(cell(row, UzlCol::number)), -1);
        if (k < 0)
            continue;
        ++matched;
        while (row.size() < UzlCol::Count)
            row << QString();
        row[UzlCol::U] = QString::number(r.u[k], 'f', 2);
        row[UzlCol::Pn] = QString::number(r.pl[k], 'f', 4);
        row[UzlCol::Qn] = QString::number(r.ql[k], 'f', 4);
        row[UzlCol::Pg] = QString::number(r.pg[k], 'f', 4);
        row[UzlCol::Qg] = QString::number(r.qg[k], 'f', 4);
    }
    // A regime of another network: nothing to take, and no success to tell.
    if (matched == 0 && !rows.isEmpty()) {
        Dialogs::error("Ни один узел режима не найден в информации об узлах\n"
                       "Данные об узлах не изменены",
                       this);
        return;
    }
    // The windows are asked once the regime is matched; what a window
    // saves now is merged below like any other writer's rows.
    WorkingFiles::Replacing asked({"uzl.xml"});
    if (!asked.mayRun())
        return;
    QVector<int> origins(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        origins[i] = i;
    if (door.merge(rows, origins) == TableDoor::Outcome::Declined)
        return;
    if (door.write()) {
        asked.ran();
        Dialogs::information("Данные режима сохранены в информации об узлах");
    }
}
