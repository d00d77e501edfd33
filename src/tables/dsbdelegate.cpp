#include "dsbdelegate.h"

#include <QDoubleSpinBox>
#include <QPainter>

DSBDelegate::DSBDelegate(double min, double max, double step, int decimals, QObject* parent)
    : QItemDelegate(parent), m_min(min), m_max(max), m_step(step), m_decimals(decimals)
{
}

DSBDelegate::~DSBDelegate() = default;

QWidget* DSBDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                   const QModelIndex&) const
{
    auto* editor = new QDoubleSpinBox(parent);
    editor->setMinimum(m_min);
    editor->setMaximum(m_max);
    editor->setDecimals(m_decimals);
    editor->setSingleStep(m_step);
    editor->installEventFilter(const_cast<DSBDelegate*>(this));
    return editor;
}

void DSBDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.model()->data(index, Qt::EditRole);
    double value = 0.0;
    if (v.userType() == QMetaType::Double) {
        value = v.toDouble();
    } else {
        bool ok = false;
        value = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            value = 0.0;
    }
    static_cast<QDoubleSpinBox*>(editor)->setValue(value);
}

void DSBDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                               const QModelIndex& index) const
{
    auto* spin = static_cast<QDoubleSpinBox*>(editor);
    spin->interpretText();
    model->setData(index, spin->value(), Qt::EditRole);
}

void DSBDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                       const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

void DSBDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::DisplayRole);
    if (v.userType() != QMetaType::Double) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = setOptions(index, option);
    painter->save();
    drawBackground(painter, opt, index);
    drawDisplay(painter, opt, opt.rect, plainNumber(v.toDouble()));
    drawFocus(painter, opt, opt.rect);
    painter->restore();
}

QString plainNumber(double v)
{
    // Fixed notation keeps the text free of exponents and of the locale.
    QString s = QString::number(v, 'f', 12);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    if (s == "-0")
        s = "0";
    return s;
}

QString cellValueText(const QVariant& value)
{
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return plainNumber(value.toDouble());
    return value.toString();
}
