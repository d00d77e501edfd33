#pragma once
// Reverse-flow variants: the nodes with generation on the left, the
// reverse periods ("revers.xml") on the right, each a node with the energy
// it delivers from one day and hour to another; starts the loss
// calculation with reverse flows on the saved list. A top-level window
// that only hides when closed; the main window deletes it.

#include <QStringList>
#include <QWidget>

#include "ui_ctblrevers.h"

class TableGrid;

class CTblRevers : public QWidget, private Ui_CTblRevers {
    Q_OBJECT
public:
    // The argument is not used: the window never has a parent.
    explicit CTblRevers(QWidget* parent);
    ~CTblRevers() override;

    void LoadTables();
    TableGrid* sourceGrid() const { return m_source; }
    TableGrid* varGrid() const { return m_var; }

private slots:
    void slot_saveVar();
    void slot_addNode();
    void slot_delNode();
    void slot_findNode();
    void slot_Calc();

private:
    QStringList m_AttrSource;
    QStringList m_AttrVar;
    TableGrid* m_source = nullptr;
    TableGrid* m_var = nullptr;
    QStringList m_damaged;
};
