#pragma once
// Energies and loads per node for the calculation period: the energy
// columns of "uzl.xml" with the node's number and name (the powers on
// request), the running sums with a balance colour, energies from the
// powers or reactive energy by the common tangent, and the workbook
// "Energy.xlsx". Every other column of the node file is carried through.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "tablestore.h"
#include "ui_cdlgtblener.h"

class BusyScope;
class QTableWidgetItem;
class TableGrid;

// Index into U_view / U_noms of the voltage class of v kV (substation
// higher voltage of the balance).
int energyVoltageClass(double v);

class CDlgTblEner : public QWidget, private Ui_CDlgTblEner {
    Q_OBJECT
public:
    explicit CDlgTblEner(QWidget* mainWindow);
    ~CDlgTblEner() override;

    TableGrid* grid() const { return m_grid; }
    double tgFi() const { return m_TgFi; }
    double kz() const { return m_Kz; }

    // The ten headers of "Energy.xlsx", in column order.
    static const QStringList& workbookHeaders();

    void Change_Data();

public slots:
    void slot_Change_Data(QTableWidgetItem* item);
    void slot_CalcQ();
    void slot_Shablon();
    void slot_ShowCounter();
    void slot_ShowPQ();
    void slot_Find();
    bool slot_saveEner();
    void slot_Export();
    void slot_Import();

private:
    void LoadNodes();
    void completeRows(const ShablonTable& rows);
    // Cell writes of a recalculation or an import: rows stay where they are,
    // the sums are worked out once, at the end, and the window is busy.
    void beginWrites();
    void endWrites();
    double number(int row, int col) const;
    bool meterHidden(int row) const;

    QPointer<QWidget> m_pMainWindow;
    TableGrid* m_grid = nullptr;
    bool m_Loaded = false;
    int m_Writes = 0;
    std::unique_ptr<BusyScope> m_busy;
    double m_TgFi = 0.5;
    double m_Kz = 0.8;
    // Settings cells "tgfi" and "kz" that are no number: the recalculation
    // that needs one is refused, naming it.
    QVector<BadNumber> m_TgFiBad, m_KzBad;
};
