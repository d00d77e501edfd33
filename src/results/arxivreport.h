#pragma once
// The summed report of archived loss records: the sums by row key, the
// page rows and the three-sheet workbook. No widgets here.

#include "tablestore.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One archived loss calculation as the archive window holds it.
struct RaionPot {
    bool marked = false; // chosen by the report, export or deletion now running
    int year = 0;
    int period = 0;      // 0..11 months, 12 the year (index into Period)
    int type = 0;        // method 0..6 (index into TaskDescr)
    ShablonTable rows;   // fourteen cells per row, attrArx order
    // Unreadable: shown greyed, never summed, deletable alone, written back
    // as it stands (see RaionPoter).
    bool unreadable = false;
    int noKey = 0;
    QByteArray raw;
    int place = 0;
    QString why;
    QString element; // an element at the top that is no record: its name
};

// Column of a loss-archive row (attrArx order).
enum ArxCol {
    ArxName = 0, ArxId, ArxUnom, ArxPotLin, ArxPotTr, ArxPotNagr, ArxPotXx, ArxPotIz, ArxPotKor,
    ArxPotxSum, ArxPotSum, ArxPostup, ArxPSob, ArxOtpusk, ArxColumns
};

// "Расчет потерь электроэнергии " + the method caption + " (Архив)".
QString arxivTitle(int metod);

// Puts the rows of the marked records into table, record after record, and
// writes into its first n rows the sums of the energy columns (three
// decimals) per district and voltage class (id, unom), in the order the rows
// first appear. Returns n, 0 when nothing is marked.
int sumMarkedRows(const QVector<RaionPot>& records, ShablonTable& table);

// Row list of the report page for the first n rows of a summed table.
QStringList arxivReportRows(const ShablonTable& table, int n);

// Writes the workbook of the first n summed rows to path; the old file is
// replaced only by a complete one. error gets the reason of a failure.
bool saveArxivWorkbook(const QString& path, const QString& title, const QString& period,
                       const ShablonTable& table, int n, QString* error = nullptr);
