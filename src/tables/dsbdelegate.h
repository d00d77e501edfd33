#pragma once
// Number cells of the table windows: edited in a spin box with a fixed
// range, step and number of decimals; the cell then holds a double.
//
// The editor reads what was typed under any locale: "," and "." both stand
// for the decimal point and nothing is a group separator. It keeps every
// keystroke; on commit a number the column cannot hold (outside the range,
// more decimals than kept, or no number at all) is refused with one box
// naming the column and its limits, and the cell keeps its value (after
// Enter the editor stays open with the typed text). Limits and decimals are
// judged on the text typed. A step adds to the number shown.

#include <QItemDelegate>

class DSBDelegate : public QItemDelegate {
    Q_OBJECT
public:
    DSBDelegate(double min, double max, double step, int decimals, QObject* parent = nullptr);
    ~DSBDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Enter on a number the column cannot hold refuses it and keeps the
    // editor open; Escape leaves it.
    bool eventFilter(QObject* object, QEvent* event) override;
    // An edited cell is drawn as it will be saved (110, 0.5), not in the
    // toolkit's short exponent form.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double singleStep() const { return m_step; }
    int decimals() const { return m_decimals; }

    // The last commit refused what was typed.
    bool refusedLast() const { return m_refusedLast; }

    // True when text is a number these columns hold; its value in *value.
    bool holds(const QString& text, double* value = nullptr) const;
    // The box text that refuses a value for the column of that caption.
    QString limitsText(const QString& caption) const;

private:
    double m_min;
    double m_max;
    double m_step;
    int m_decimals;
    bool m_refusing = false;
    mutable bool m_refusedLast = false;
};

// Reads a typed number: optional sign, digits with at most one decimal point
// written as "," or ".", surrounding blanks ignored; no group separators,
// no exponent. *decimals gets the count of decimals up to the last nonzero one.
bool readTypedNumber(const QString& text, double* value, int* decimals = nullptr);

// The text a cell's value is saved and searched as: edited numbers in plain
// decimal notation without trailing zeros (110.00 -> "110", 0.50 -> "0.5"),
// any other value as its text.
QString cellValueText(const QVariant& value);
QString plainNumber(double v);
