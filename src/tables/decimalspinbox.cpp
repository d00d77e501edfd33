/*
 * Turns typed text into a number and back through one shared reader, so the box behaves alike
 * under any locale. While the user types, validate sorts the text into refused, unfinished or
 * acceptable, and valueFromText takes the number. Text still unfinished when editing ends goes to
 * fixup, which pulls a readable number into range.
 */
#include "decimalspinbox.h"

#include "dsbdelegate.h"

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

QValidator::State DecimalSpinBox::validate(QString& input, int&) const
{
    const QString t = input.trimmed();
    // On the way to a number: nothing yet, a sign, a point still alone.
    if (t.isEmpty() || t == "-" || t == "+" || t == "." || t == "," || t == "-." || t == "-,")
        return minimum() < 0 || !t.startsWith('-') ? QValidator::Intermediate
                                                   : QValidator::Invalid;
    double v = 0;
    int places = 0;
    if (!readTypedNumber(t, &v, &places))
        return QValidator::Invalid;
    // Trailing zeros past the box's decimals are still too many keystrokes.
    const int point = qMax(t.indexOf('.'), t.indexOf(','));
    if (places > decimals() || (point >= 0 && t.size() - point - 1 > decimals()))
        return QValidator::Invalid;
    if (v < 0 && minimum() >= 0)
        return QValidator::Invalid;
    // Out of range is only unfinished: with limits 10 to 100, "5" must pass on the way to "50".
    if (v > maximum() || v < minimum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

double DecimalSpinBox::valueFromText(const QString& text) const
{
    double v = 0;
    // Unreadable text, such as a lone "-", leaves the value as it was.
    return readTypedNumber(text, &v) ? v : value();
}

QString DecimalSpinBox::textFromValue(double value) const
{
    return QString::number(value, 'f', decimals());
}

void DecimalSpinBox::fixup(QString& input) const
{
    double v = 0;
    if (readTypedNumber(input, &v))
        input = textFromValue(qBound(minimum(), v, maximum()));
}
