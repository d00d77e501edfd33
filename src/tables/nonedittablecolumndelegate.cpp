/*
 * Stops in-place editing by giving the view no editor to open.
 */
#include "nonedittablecolumndelegate.h"

QWidget* NonEditTableColumnDelegate::createEditor(QWidget*, const QStyleOptionViewItem&,
                                                  const QModelIndex&) const
{
    return nullptr;
}
