#pragma once
// Corona input: the 110-500 kV line sections of "korona.xml" with their
// construction, weather shares and the monthly split of the annual losses
// ("distrkor.xml"); starts the corona calculation on the saved files.

#include "tablestore.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include "tablestore.h"

#include "ui_ctblkorona.h"

class QSpinBox;
class TableGrid;

class CDlgKorona : public QDialog, private Ui_CTblKorona {
    Q_OBJECT
public:
    explicit CDlgKorona(QWidget* mainWindow);
    ~CDlgKorona() override;

    void LoadKorona();
    TableGrid* grid() const { return m_grid; }
    QList<QSpinBox*> monthSpins() const;

public slots:
    bool slot_Save();
    bool slot_addRow();
    bool slot_copyRow();
    bool slot_delRow();
    void slot_Number();
    void slot_Proc();
    bool slot_Calc();
    void slot_DistrKor();
    int slot_DistrSum();

private:
    void loadDistr();
    void loadWeather(const ShablonTable& rows);
    void widenCombos();
    double distrSum() const;
    QString distrText(int month) const;

    QPointer<QWidget> m_pMainWindow;
    QStringList m_KonstrNames;
    TableGrid* m_grid = nullptr;
    QStringList m_damaged;
    // The split as it stood in the file, and the months the user changed:
    // a whole-number box cannot hold "8.5", so an untouched month keeps
    // the stored text.
    QStringList m_distrStored;
    QVector<bool> m_distrTouched;
    // The split's file as read, for the save to put changes onto.
    ShablonTable m_distrRead;
    // The same for the weather boxes, taken from the first row.
    QStringList m_weatherStored;
    QVector<bool> m_weatherTouched;
};
