#pragma once
// The catalogue of transformer windings "kat_tr.xml", shown one voltage
// class at a time, with the shunt values of the clicked winding.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "ui_ctablekattrans.h"

class TableGrid;

class CDlgKatTR : public QDialog, private Ui_CTableKatTrans {
    Q_OBJECT
public:
    explicit CDlgKatTR(QWidget* mainWindow);
    ~CDlgKatTR() override;

    int LoadTrans();
    TableGrid* grid() const { return m_grid; }
    QString curUnom() const { return m_CurUnom; }

public slots:
    void slot_Find();
    void slot_delRow();
    void slot_addRow();
    void slot_copyRow();
    void slot_Number();
    bool slot_saveTrans();
    void slot_Calc(int row, int col);
    void slot_UnomComboChanged(int index);

private:
    QPointer<QWidget> m_pMainWindow;
    QStringList m_UnomValues;
    QString m_CurUnom = QStringLiteral("110");
    TableGrid* m_grid = nullptr;
    QStringList m_damaged;
};
