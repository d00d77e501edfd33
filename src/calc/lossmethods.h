#pragma once
// Helpers shared by the loss methods that solve several regimes (design
// schemes, outages, reverse flows, transit): their lists, refused rows and
// the page of the method.

#include "tablestore.h"

#include <QString>
#include <QStringList>

class C_URtask;
class ReadModel;

namespace LossMethods {

// Title of the page of the method that pTaskPot names.
QString pageTitle();

// A stale page of the method must not be taken for this calculation's
// result when it stops before writing its own.
void dropPage(C_URtask& task);

// The fill-factor formula divides by kz; false (log line and warning) when
// kz cannot be used.
bool fillFactorOk(C_URtask& task);

// Reads a list; false, with a log line, when the file is damaged (the table
// store has warned already). A missing file gives an empty list.
bool readList(C_URtask& task, const QString& name, const QStringList& attrs,
              const QString& elem, ShablonTable& rows);

// The list of a mode (calcnets, lineotkl, revers, tranzit): name, columns
// and row element; null for a mode without one.
struct ModeList {
    QString name;
    QStringList attrs;
    QString elem;
    QStringList numbers; // columns read as numbers
};
const ModeList* modeList(int mode);
// Columns of the lists that hold whole numbers (days, hours, minutes).
bool wholeColumn(const QString& column);

// Network file of a row of "calcnets" (without ".xml").
QString schemeFileName(const QStringList& row);

// Reads the list of the mode before anything of an earlier result is
// touched and keeps it for readList; its number cells go to the task's
// badNumbers. False, with a log line, when the list is damaged.
bool prereadList(C_URtask& task, int mode);

// Modes whose loads come from the period's energies of the nodes.
bool needsEnergies(int mode);
// Whether any node (of district, when not null) has an active load energy
// of the period (WPn): the shares of the methods are shares of the active
// loads, reactive energies alone give each row its whole supply as loss,
// and a metered generation is no load.
bool hasEnergies(const ReadModel& md, const QString& district = QString());
// Names of the reported districts that have nodes but no load energies.
QStringList districtsWithoutEnergies(const C_URtask& task, const ReadModel& md);

// A number cell of a list by the tables' rule (an unreadable one was
// refused before the method ran).
double listNumber(const QStringList& row, int col);

// Whole number of a list cell by the tables' rule; an empty cell reads 0.
// False for a cell that is no whole number or a value no period can hold.
bool wholeCell(const QStringList& row, int col, int& value);

// Tells the window that regime number of total is under way, under the
// method's caption (those before it are done).
void regimeStarts(int number, int total);

// Logs the refused rows and warns once with their count.
void refuseRows(C_URtask& task, const QStringList& lines, const QString& listCaption);

// Ids of a list that the network does not hold: one warning listing them,
// the same line in the task log and among the captions of the page.
void unknownIds(C_URtask& task, const QString& caption, const QStringList& ids);

} // namespace LossMethods
