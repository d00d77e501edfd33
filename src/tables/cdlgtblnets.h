#pragma once
// The design schemes of one of the two scheme methods: which saved network
// works for how many days of the period, with its fill factor and air
// temperature. Both methods keep their rows in "calcnets"; the list shows
// the rows of its method and writes back the rows of both.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "ui_ctblnets.h"

class TableGrid;

class CDlgTblNets : public QDialog, private Ui_CTblNets {
    Q_OBJECT
public:
    // method: "1" average-load method, "2" maximum-loss method.
    CDlgTblNets(QWidget* mainWindow, QString method);
    ~CDlgTblNets() override;

    // The file chooser belongs to the main window's side of the program:
    // the maker returns a new chooser (parent given) listing the folder
    // "net" in load mode, with the signal signalFileDialogSelected(QString).
    using ChooserMaker = std::function<QWidget*(QWidget* parent)>;
    void setChooserMaker(ChooserMaker maker) { m_MakeChooser = std::move(maker); }

    TableGrid* grid() const { return m_grid; }
    QString method() const { return m_Method; }

    // Day sums against which "Расчет" is checked.
    double shownDays() const;

private slots:
    bool slot_saveNets();
    void slot_Select();
    bool slot_addRow();
    bool slot_delRow();
    void slot_Calc();
    void slot_Model(QString model);

private:
    void LoadNets();

    QPointer<QWidget> m_pMainWindow;
    QStringList m_AttrNets;
    QString m_Method;
    TableGrid* m_grid = nullptr;
    ChooserMaker m_MakeChooser;
};
