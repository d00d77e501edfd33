#pragma once
// The branch table: one row per line or transformer of "vtv.xml", with the
// views of lines or transformers only, a filter by voltage class, the
// brands and parameters from the wire and winding catalogues, and the
// branch data check before every save.

#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

#include "tablestore.h"
#include "ui_cdlgtblbranch.h"

class TableGrid;

class CDlgTblBranches : public QDialog, private Ui_CDlgTblBranch {
    Q_OBJECT
public:
    explicit CDlgTblBranches(QWidget* mainWindow);
    ~CDlgTblBranches() override;

    int CheckLines();
    TableGrid* grid() const { return m_grid; }

    // Visibility flags of a row (kept with the row by the grid).
    enum Flag { UnomFlag = 0, TypeFlag = 1 };

public slots:
    void slot_Number();
    void slot_LinesShow();
    void slot_TransfShow();
    bool slot_saveVtv();
    void slot_PrintVtv();
    void slot_addLine();
    void slot_addTrans();
    void slot_copyRow();
    void slot_delRow();
    void slot_Find();
    void slot_Calc();
    void slot_CalcAll();
    void slot_UnomComboChanged(int index);
    void slot_MarkaChanged(int index);
    void slot_RowChanged(int row, int col);
    void CalcMaxId();

private:
    void LoadVtv();
    void LoadKatLinTR();
    void ShowALL();
    void Filter();
    void addRow(int type);
    void calcRow(int row);
    void showColumns(const QList<int>& hidden);
    bool isMarkColumn(int col) const;
    // Table row of a kept row, -1 once it was deleted.
    static int rowOf(const QPersistentModelIndex& i) { return i.isValid() ? i.row() : -1; }

    QPointer<QWidget> m_pMainWindow;
    TableGrid* m_grid = nullptr;
    QStringList m_UnomValues;
    ShablonTable m_KatLin;
    ShablonTable m_KatTR;
    // A catalogue read only in part: its entries are not applied.
    bool m_KatLinDamaged = false;
    bool m_KatTRDamaged = false;
    // The rows themselves, not their places: sorting, filtering, adding and
    // deleting rows never hand the brand list, a chosen brand or a
    // recalculation to another branch.
    QPersistentModelIndex m_MarkaRow;
    QPersistentModelIndex m_CurRow;
    int m_CurCol = 0;
    QString m_CurUnom;
};
