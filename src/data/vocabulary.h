#pragma once
// Shared vocabulary of the whole program: column names of the flat tables,
// voltage and period lists, method captions and the few scalar globals that
// carry the working directory and the chosen period between windows.

#include <QString>
#include <QStringList>

extern QString OS;
extern QString Velmor_PATH;
extern QString NamePeriod;
extern QString pYear;
extern QString pMec;

extern const QStringList attrUzl;
extern const QStringList attrVtv;
extern const QStringList attrLin;
extern const QStringList attrTR;
extern const QStringList attrKor;
extern const QStringList attrDistrK;
extern const QStringList attrArx;
extern const QStringList attrParams;
extern const QStringList U_noms;
extern const QStringList U_view;
extern const QStringList U_spr;
extern const QStringList Period;
extern const QStringList TaskDescr;

extern int NaviW;
extern int RaionKor;
extern double m_iScale;
extern int p_Iz;
extern int p_Kor;
extern int pTaskPot;
extern int TmRas;

// One version text for the title, the About window and every report page.
extern const QString VelmorVersion;

// While OS is "UNIX", report, log and table files pass their names through
// the local 8-bit codec before opening them.
QString osFileName(const QString& name);
