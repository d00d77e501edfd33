#pragma once
// Pop-up panels that edit one branch row of the diagram editor: a line
// section, a two-winding transformer, the three windings of a
// three-winding transformer. OK hands the edited row(s) back by signal.

#include "tablestore.h"
#include "ui_cparamtr2.h"
#include "ui_cparamtr3.h"
#include "ui_cparamuch.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

class QComboBox;

// Catalogue entries of about the voltage U (strictly within 0.8 U .. 1.2 U):
// names, the value each gives to the branch's S and, when asked, the
// catalogue row of each.
void offeredMarks(const ShablonTable& kat, double U, int sCol, QStringList& marks,
                  QStringList& values, QVector<int>* rows = nullptr);
// Selects the entry equal to info regardless of letter case, else the first.
void selectMark(QComboBox* combo, const QString& info);

class CparamUCH : public QWidget, private Ui_CparamUCH {
    Q_OBJECT
public:
    explicit CparamUCH(QWidget* parent = nullptr);
    ~CparamUCH() override;
    // damagedFile names a catalogue read only in part: OK then applies none
    // of its entries.
    void setKat(const ShablonTable& kat, const QString& damagedFile = QString())
    {
        m_Kat = kat;
        m_KatDamaged = damagedFile;
    }
    void SetUCH(QStringList row);

    QStringList m_Marks;
    QStringList m_Row;
    QStringList m_MarkS;
    QString m_S;
    ShablonTable m_Kat;
    QString m_KatDamaged;
    // Catalogue row of each offered mark (-1 for the row's own mark the
    // catalogue lacks): OK takes the branch's parameters from the chosen one.
    QVector<int> m_MarkRows;

signals:
    void signalOKParamButton(QStringList param);
    // After the rows and the kind of one OK: the edit is whole.
    void signalParamApplied();

public slots:
    void Param_OK();
};

class CparamTR2 : public QWidget, private Ui_CparamTR2 {
    Q_OBJECT
public:
    explicit CparamTR2(QWidget* parent = nullptr);
    ~CparamTR2() override;
    // damagedFile names a catalogue read only in part: OK then applies none
    // of its entries.
    void setKat(const ShablonTable& kat, const QString& damagedFile = QString())
    {
        m_Kat = kat;
        m_KatDamaged = damagedFile;
    }
    void SetUCH(QStringList row, int status);

    QStringList m_Marks;
    QStringList m_Row;
    QStringList m_MarkS;
    QString m_S;
    ShablonTable m_Kat;
    QString m_KatDamaged;
    int m_iAuto = 0;
    QVector<int> m_MarkRows;

signals:
    void signalOKParamButton(QStringList param);
    void signalAT2changed(int status);
    void signalParamApplied();

public slots:
    void Param_OK();
};

class CparamTR3 : public QWidget, private Ui_CparamTR3 {
    Q_OBJECT
public:
    explicit CparamTR3(QWidget* parent = nullptr);
    ~CparamTR3() override;
    // damagedFile names a catalogue read only in part: OK then applies none
    // of its entries.
    void setKat(const ShablonTable& kat, const QString& damagedFile = QString())
    {
        m_Kat = kat;
        m_KatDamaged = damagedFile;
    }
    // unom: the voltage each winding leads to, which picks its marks; a
    // missing or zero one takes the high winding's row voltage.
    void SetUCH(QStringList hv, QStringList mv, QStringList lv, int status,
                QVector<double> unom = QVector<double>());

    QStringList m_Marks;
    QStringList m_Row1;
    QStringList m_Row2;
    QStringList m_Row3;
    QStringList m_MarkS;
    QString m_S1;
    QString m_S2;
    QString m_S3;
    ShablonTable m_Kat;
    QString m_KatDamaged;
    int m_iKind = 0;
    QVector<int> m_MarkRows;
    // The lists of the three windings (m_Marks, m_MarkS and m_MarkRows
    // hold the first).
    QStringList m_ListMarks[3];
    QStringList m_ListS[3];
    QVector<int> m_ListRows[3];

signals:
    void signalOKParamButton(QStringList param);
    void signalATchanged(int status);
    void signalParamApplied();

public slots:
    void Param_OK();
};
