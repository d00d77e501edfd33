#pragma once
// How each branch enters the energy balance of a voltage class: supply
// with a sign, losses, and the reporting class (the hidden balance columns
// of "vtv.xml"). The other columns are shown read-only for orientation.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "ui_ctblbalance.h"

class TableGrid;

class CDlgTblBalance : public QDialog, private Ui_CTblBalance {
    Q_OBJECT
public:
    explicit CDlgTblBalance(QWidget* mainWindow);
    ~CDlgTblBalance() override;

    TableGrid* grid() const { return m_grid; }
    QString curUnom() const { return m_CurUnom; }

    // Visibility flags of a row (kept with the row by the grid).
    enum Flag { UnomFlag = 0, TypeFlag = 1 };

public slots:
    void slot_Find();
    void slot_LinesShow();
    void slot_TransfShow();
    bool slot_saveVtv();
    void slot_UnomComboChanged(int index);

private:
    int LoadVtv();
    void ShowALL();
    void Filter();

    QPointer<QWidget> m_pMainWindow;
    TableGrid* m_grid = nullptr;
    QStringList m_UnomValues;
    QString m_CurUnom;
    // Every row shown whatever its voltage flag (the view of all branches).
    bool m_AllShown = true;
};
