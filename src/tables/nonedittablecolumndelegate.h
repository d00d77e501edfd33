#pragma once
// A column the user cannot edit in place; the program still writes it.

#include <QItemDelegate>

class NonEditTableColumnDelegate : public QItemDelegate {
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};
