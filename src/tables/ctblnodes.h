#pragma once
// The node table: one row per node of "uzl.xml", with a filter by voltage
// class; the node data check runs at every save, on the rows it writes.

#include <QDialog>
#include <QList>
#include <QPointer>

#include "tablestore.h"
#include "ui_cdlgtblnodes.h"

class TableGrid;

class CDlgTblNodes : public QDialog, private Ui_CDlgTblNodes {
    Q_OBJECT
public:
    explicit CDlgTblNodes(QWidget* mainWindow);
    ~CDlgTblNodes() override;

    // The check over the rows as they stand; writes and shows "err.log"
    // when it finds anything. Returns the number of findings.
    int CheckNodes();
    // The same over the given rows (as a save will write them).
    int CheckNodes(const ShablonTable& rows);
    TableGrid* grid() const { return m_grid; }

public slots:
    bool slot_saveNodes();
    void slot_PrintUzl();
    void slot_copyRow();
    void slot_addRow();
    void slot_delRow();
    void slot_Find();
    void slot_Number();
    void slot_UnomComboChanged(int index);
    void CalcMaxId();

private:
    void LoadNodes();

    QPointer<QWidget> m_pMainWindow;
    TableGrid* m_grid = nullptr;
    // Bounds (kV, both excluded) of each entry of the voltage filter.
    QList<int> m_UnomLow;
    QList<int> m_UnomHigh;
};
