#pragma once
// The district list "region.xml": number, name, print mark and display
// colour of every district of the network.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "ui_ctableregion.h"

class TableGrid;

class CDlgRegion : public QDialog, private Ui_CTableRegion {
    Q_OBJECT
public:
    explicit CDlgRegion(QWidget* mainWindow);
    ~CDlgRegion() override;

    void LoadRegion();
    void showMarks();
    void showMarks(int row);
    TableGrid* grid() const { return m_grid; }

    // "rgb(r,g,b)" of a colour cell; a cell without a solid colour gives 0s.
    QString colorText(int row) const;

public slots:
    bool slot_saveRegion();
    bool slot_addRow();
    bool slot_delRow();
    bool slot_Find();
    bool slot_bgColor(int row, int column);

private:
    QPointer<QWidget> m_pMainWindow;
    QStringList m_RegionAttrs;
    TableGrid* m_grid = nullptr;
    QStringList m_damaged;
};
