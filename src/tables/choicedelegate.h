#pragma once
// Choice cells of the table windows: the cell keeps the index of its entry
// (edit role) and shows the entry's caption; a combo box with the entries
// exists only while the cell is edited, and its list opens at once.

#include <QItemDelegate>
#include <QStringList>

class ChoiceDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit ChoiceDelegate(const QStringList& items, QObject* parent = nullptr);
    ~ChoiceDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    const QStringList& items() const { return m_items; }

private:
    QStringList m_items;
};
