#pragma once
// Transit variants: the nodes with generation on the left, the nodes whose
// generation the calculation sets to zero ("tranzit.xml") on the right;
// starts the loss calculation without transit flows on the saved list. A
// top-level window that only hides when closed; the main window deletes it.

#include <QStringList>
#include <QWidget>

#include "ui_ctbltranzit.h"

class TableGrid;

class CTblTranzit : public QWidget, private Ui_CTblTranzit {
    Q_OBJECT
public:
    // The argument is not used: the window never has a parent.
    explicit CTblTranzit(QWidget* parent);
    ~CTblTranzit() override;

    void LoadTables();
    TableGrid* sourceGrid() const { return m_source; }
    TableGrid* varGrid() const { return m_var; }

private slots:
    void slot_saveVar();
    void slot_addNode();
    void slot_delNode();
    void slot_Calc();

private:
    QStringList m_AttrSource;
    QStringList m_AttrVar;
    TableGrid* m_source = nullptr;
    TableGrid* m_var = nullptr;
    QStringList m_damaged;
};
