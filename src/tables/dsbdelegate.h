#pragma once
// Number cells of the table windows: edited in a spin box with a fixed
// range, step and number of decimals; the cell then holds a double.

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
    // An edited cell is drawn as it will be saved (110, 0.5), not in the
    // toolkit's short exponent form.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double singleStep() const { return m_step; }
    int decimals() const { return m_decimals; }

private:
    double m_min;
    double m_max;
    double m_step;
    int m_decimals;
};

// The text a cell's value is saved and searched as: edited numbers in plain
// decimal notation without trailing zeros (110.00 -> "110", 0.50 -> "0.5"),
// any other value as its text.
QString cellValueText(const QVariant& value);
QString plainNumber(double v);
