#pragma once
// Daily load graphs: a small library of 24-hour load curves in "grafiki.xml";
// a click on a graph shows its fill factor, relative time of maximum losses
// and squared form factor.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include "ui_cgrafik.h"

class TableGrid;

// The three coefficients of a day of 24 hourly loads; valid is false when
// no hour is above 0.
struct GrafikCoefficients {
    bool valid = false;
    double kz = 0;  // mean over maximum load
    double tau = 0; // mean of squares over the squared maximum
    double kf2 = 0; // mean of squares over the squared mean
    bool kf2Valid = false; // false when the hours sum to 0
};
GrafikCoefficients grafikCoefficients(const QVector<double>& hours);

class CGrafik : public QDialog, private Ui_CGrafik {
    Q_OBJECT
public:
    explicit CGrafik(QWidget* mainWindow);
    ~CGrafik() override;

    TableGrid* grid() const { return m_grid; }

public slots:
    bool slot_addRow();
    bool slot_copyRow();
    bool slot_delRow();
    bool slot_saveGrafik();
    void slot_Calc1(int row, int column);

private:
    void LoadGrafik();

    QPointer<QWidget> m_pMainWindow;
    QStringList m_AttrGrafik;
    TableGrid* m_grid = nullptr;
};
