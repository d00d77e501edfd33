#pragma once
// The catalogue of wire and cable brands "kat_lin.xml", shown one voltage
// class at a time, with a calculator of a brand's R, X and B over a length.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "ui_ctablekatline.h"

class TableGrid;

class CDlgKatLin : public QDialog, private Ui_CTableKatLine {
    Q_OBJECT
public:
    explicit CDlgKatLin(QWidget* mainWindow);
    ~CDlgKatLin() override;

    int LoadLine();
    TableGrid* grid() const { return m_grid; }
    QString curUnom() const { return m_CurUnom; }

public slots:
    void slot_Find();
    void slot_delRow();
    void slot_addRow();
    void slot_copyRow();
    void slot_Number();
    bool slot_saveLine();
    void slot_Calc(double L);
    void slot_Calc1(int row, int col);
    void slot_UnomComboChanged(int index);

private:
    QPointer<QWidget> m_pMainWindow;
    QStringList m_UnomValues;
    QString m_CurUnom = QStringLiteral("110");
    TableGrid* m_grid = nullptr;
    QStringList m_damaged;
};
