#pragma once
// The "ЦДУ" card layout shared by the import and the export: one card per
// line, columns counted from 1 in characters of the UTF-8 decoded text (a
// Cyrillic letter takes one column, as a digit does).
//
// columns 1-2 card type, 3-4 subtype, 5-6 and 7-8 unused numbers, then nine
// fields of 8 columns each: field f spans fieldStart(f)..fieldEnd(f).

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace CduCard {

constexpr int fieldWidth = 8;
constexpr int fieldCount = 9;
constexpr int lastColumn = 80;
// A name card's name stands in these columns.
constexpr int nameFirst = 17;
constexpr int nameLast = 48;

constexpr int fieldStart(int f) { return 9 + (f - 1) * fieldWidth; }
constexpr int fieldEnd(int f) { return fieldStart(f) + fieldWidth - 1; }

// Card codes: type * 100 + subtype.
enum Code : int {
    Slack = 102,
    Node = 201,
    Name = 290,
    Branch = 301,
    SwitchOff = 399,
    Separator = 7777
};

// "0201" for type 2, subtype 1.
inline QString codeText(int type, int subtype)
{
    return QString("%1%2").arg(type, 2, 10, QChar('0')).arg(subtype, 2, 10, QChar('0'));
}

// One key for the two ends of a branch, whichever stands first: a 0399
// card switches off every branch between its nodes.
inline quint64 pairKey(int a, int b)
{
    if (a > b)
        qSwap(a, b);
    return (quint64(quint32(a)) << 32) | quint32(b);
}

// The first problems, one a line, and their count; a long list would not
// fit in a message box.
inline QString problemSummary(const QStringList& problems)
{
    const int shown = 20;
    QString msg = QStringList(problems.mid(0, shown)).join('\n') + '\n';
    if (problems.size() > shown)
        msg += "...\n";
    return msg + "Всего ошибок " + QString::number(problems.size());
}

} // namespace CduCard
