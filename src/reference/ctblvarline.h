#pragma once
// Outage variants: the branches of the network on the left, the outages of
// the period ("lineotkl.xml") on the right, each a branch with the day,
// hour and minute it goes out and comes back; starts the loss calculation
// with outages on the saved list. A top-level window that only hides when
// closed; the main window deletes it.

#include <QStringList>
#include <QWidget>

#include "ui_ctblvarline.h"

class TableGrid;

class CTblVarLine : public QWidget, private Ui_CTblVarLine {
    Q_OBJECT
public:
    // The argument is not used: the window never has a parent.
    explicit CTblVarLine(QWidget* parent);
    ~CTblVarLine() override;

    void LoadTables();
    TableGrid* sourceGrid() const { return m_source; }
    TableGrid* varGrid() const { return m_var; }
    int findRow() const { return m_FindRow; }

private slots:
    void slot_saveVar();
    void slot_addLine();
    void slot_delLine();
    void slot_findLine();
    void slot_Calc();

private:
    int m_FindRow = 0;
    QString m_FindText;
    QStringList m_AttrSource;
    QStringList m_AttrVar;
    TableGrid* m_source = nullptr;
    TableGrid* m_var = nullptr;
    QStringList m_damaged;
};
