#pragma once
// Plain files outside the flat XML store: logs, semicolon text tables and
// spreadsheets. Every function takes a complete path.

#include <QString>
#include <QStringList>
#include <QVector>

// One line per element, UTF-8, each ended by a line feed. Silent on every
// failure; a failed write leaves the earlier file as it was.
void SaveLog(const QString& path, const QStringList& lines);

// Header line, then the cells of each row joined by "; ". Reports the
// outcome in a box ("Информация" or "Ошибка"); false when not written.
bool SaveCsv(const QString& path, const QVector<QStringList>& table, const QString& header);

// Every line not beginning with "*", empty lines included; an unreadable
// file gives a box and an empty list.
QStringList LoadCsv(const QString& path);

// Writes the table as text cells from row 1, column 1 into the sheet
// "Лист1" (else the active sheet) of the workbook at path, created when
// missing. The other sheets and cells of an existing workbook keep their
// values (formats are not kept). A workbook that cannot be read is not
// touched; failures are shown in a box. False when nothing was written.
bool SaveXlsx(const QString& path, const QVector<QStringList>& table);

// Rows 2, 3, ... of "Лист1" (else the active sheet) up to the first row with
// an empty first cell, at most to row 99999; each row gives its first ncols
// trimmed cells, each followed by ";".
QStringList LoadXlsx(const QString& path, int ncols);
