#include "choicedelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

ChoiceDelegate::ChoiceDelegate(const QStringList& items, QObject* parent)
    : QItemDelegate(parent), m_items(items)
{
}

ChoiceDelegate::~ChoiceDelegate() = default;

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->addItems(m_items);
    auto* self = const_cast<ChoiceDelegate*>(this);
    // A pick is the end of the edit, as it was with a combo in every cell.
    connect(combo, QOverload<int>::of(&QComboBox::activated), self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    // The list opens with the editor: one click on the cell shows it.
    QTimer::singleShot(0, combo, [combo] {
        if (combo->isVisible())
            combo->showPopup();
    });
    return combo;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QComboBox*>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const
{
    const int i = static_cast<QComboBox*>(editor)->currentIndex();
    if (i >= 0 && index.data(Qt::EditRole).toInt() != i)
        model->setData(index, i, Qt::EditRole);
}

void ChoiceDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

QSize ChoiceDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A column sized to its contents leaves the box that edits the cell room
    // for the whole caption beside its arrow.
    const QSize text = QItemDelegate::sizeHint(option, index);
    const QWidget* w = option.widget;
    QStyleOptionComboBox box;
    if (w)
        box.initFrom(w);
    const QStyle* style = w ? w->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ComboBox, &box, text, w);
}
