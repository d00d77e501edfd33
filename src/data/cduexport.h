#pragma once
// The "ЦДУ" card text of a network, in the columns the import reads back.

#include <QByteArray>
#include <QString>
#include <QStringList>

class ReadModel;

// Slack cards, node cards, "7777", branch cards, "7777", name cards, "7777"
// and "0", every line ended by "\n", UTF-8. A value too wide for its field is
// written with fewer decimals, or with an exponent, so that it never pushes
// the next field out of its columns; what no field can hold (a node number of
// more than 8 characters, a value that is not a number) is listed in problems.
QByteArray cduCardText(const ReadModel& model, QStringList* problems);

enum class CduWrite {
    Written,
    Refused,   // values that no card can hold; nothing written
    NotOpened, // the file cannot be created
    NotWritten // writing failed; the previous file stays whole
};

// Writes the card text of model to path (replaced whole, never left
// half-written). message gets the reason when the result is not Written.
CduWrite writeCduFile(const ReadModel& model, const QString& path, QString* message);
