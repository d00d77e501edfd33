#pragma once
// The "ЦДУ" card text of a network, in the columns the import reads back.

#include <QByteArray>
#include <QString>
#include <QStringList>

class ReadModel;

// Slack cards, node cards, "7777", branch cards, "7777", name cards, "7777"
// and "0", every line ended by "\n", UTF-8. Each value is the shortest text
// that reads back as the model's value, kept within its field (with an
// exponent where need be) so that it never pushes the next field out of its
// columns; what no field can hold (a node number too long for its field) is
// listed in problems, one line per node.
QByteArray cduCardText(const ReadModel& model, QStringList* problems);

enum class CduWrite {
    Written,
    Refused,   // values that no card can hold; nothing written
    NotOpened, // the file cannot be created
    NotWritten // writing failed; the previous file stays whole
};

// Writes the card text of model to path (replaced whole, never left
// half-written); when refused, path is not touched. message gets the reason
// when the result is not Written (the problems one a line when Refused).
CduWrite writeCduFile(const ReadModel& model, const QString& path, QString* message);
