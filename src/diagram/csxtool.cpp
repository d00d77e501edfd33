#include "csxtool.h"

#include "tabledoor.h"

#include "diagramscene.h"
#include "dialogs.h"
#include "tablegrid.h"
#include "tablestore.h"

#include <QHeaderView>
#include <QTableWidgetItem>

CSxTool::CSxTool(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    move(300, 60);
    m_pParent = parent;
    m_AttrSx = QStringList{"unom", "color", "w_bus", "h_bus", "s_line", "w_tr2", "h_tr2", "w_tr3"};
    // The row position is the voltage class: the rows must keep file order.
    tableWgt->setSortingEnabled(false);
    connect(SaveButton, &QPushButton::clicked, this, &CSxTool::slot_saveSxTool);
    tableWgt->verticalHeader()->hide();
    LoadSxTool();
    // Only its question before unsaved edits go: the table is filled and
    // saved here.
    m_guard = new TableGrid(tableWgt, {"sxtool", m_AttrSx, "sxtool", "SxTools"}, this);
    m_guard->guardUnsavedEdits([this] { return slot_saveSxTool(); });
}

CSxTool::~CSxTool() = default;

int CSxTool::LoadSxTool()
{
    tableWgt->horizontalHeader()->setStyleSheet("::section{Background-color:rgb(190,190,190)}");
    const ShablonTable rows = ReadShablonXML("sxtool", m_AttrSx, "sxtool");
    m_Read = rows;
    for (int r = 0; r < rows.size(); ++r) {
        tableWgt->setRowCount(r + 1);
        for (int c = 0; c < m_AttrSx.size(); ++c) {
            auto* item = new QTableWidgetItem(cell(rows[r], c));
            if (c == 1) {
                item->setText(QString());
                bool bad = false;
                const QColor colour = DiagramScene::getColorFromRgbString(cell(rows[r], c), &bad);
                if (!bad)
                    item->setBackground(colour);
            }
            tableWgt->setItem(r, c, item);
        }
    }
    connect(tableWgt, &QTableWidget::cellClicked, this, &CSxTool::slot_bgColor,
            Qt::UniqueConnection);
    tableWgt->resizeColumnsToContents();
    return 0;
}

bool CSxTool::slot_bgColor(int row, int column)
{
    if (column != 1)
        return false;
    const QColor c = Dialogs::seam().color(Qt::white, QString(), nullptr);
    // Cancel gives no colour: the class keeps the one it had.
    if (!c.isValid())
        return true;
    QTableWidgetItem* item = tableWgt->item(row, 1);
    if (!item) {
        item = new QTableWidgetItem;
        tableWgt->setItem(row, 1, item);
    }
    item->setBackground(c);
    return true;
}

bool CSxTool::slot_saveSxTool()
{
    if (m_guard && !m_guard->confirmSave())
        return true;
    ShablonTable rows;
    for (int r = 0; r < tableWgt->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_AttrSx.size(); ++c) {
            QTableWidgetItem* item = tableWgt->item(r, c);
            if (c == 1) {
                QColor col = item ? item->background().color() : QColor();
                if (!item || item->background().style() == Qt::NoBrush || !col.isValid())
                    col = QColor(0, 0, 0);
                row << QString("rgb(%1,%2,%3)").arg(col.red()).arg(col.green()).arg(col.blue());
            } else {
                row << (item ? item->text() : QString());
            }
        }
        rows << row;
    }
    // Rows are known by their place: only what changed here is put onto
    // the file as it is now. Only a table that reached the disk is
    // reported as saved.
    TableDoor door({"sxtool", m_AttrSx, "sxtool", "SxTools"}, 0); // by voltage
    door.setBase(m_Read);
    QVector<int> origins(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        origins[r] = r < m_Read.size() ? r : -1;
    if (door.merge(rows, origins) == TableDoor::Outcome::Declined)
        return true;
    if (!door.write())
        return true;
    m_Read = door.base();
    m_guard->markEdited(false);
    Dialogs::information("Данные сохранены");
    return false;
}
