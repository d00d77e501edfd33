#pragma once
// A number box outside the tables that reads "," and "." alike as the
// decimal point under any locale and shows numbers with a point, as the
// number editors of the tables do. Keystrokes that cannot lead to a number
// of its range and decimals are dropped, as in the toolkit's box.

#include <QDoubleSpinBox>

class DecimalSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DecimalSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString& input) const override;
};
