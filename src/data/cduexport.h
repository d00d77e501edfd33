#pragma once
// The "ЦДУ" card text of a network, in the columns the import reads back.

#include <QByteArray>
#include <QString>
#include <QStringList>

class ReadModel;

// Slack cards, node cards, "7777", branch cards, "7777", name cards, "7777"
// and "0", every line ended by "\n", UTF-8. Each value is the shortest text
// that reads back as the model's value when it fits its field, else the
// closest text that fits (fixed with as many decimals as fit, an exponent
// only where it comes closer), so that it never pushes the next field out
// of its columns. What the import would not read back (a node number that
// is not positive or too long for its field, a magnitude past
// cellNumberLimit) is listed in problems, one line per value.
QByteArray cduCardText(const ReadModel& model, QStringList* problems);

// The last line of every box of a refused export.
inline QString cduNotWritten()
{
    return QStringLiteral("Файл CDU.txt не записан");
}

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
