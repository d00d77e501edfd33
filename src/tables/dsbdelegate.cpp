#include "dsbdelegate.h"

#include "dialogs.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <cmath>

namespace {

// The editor: shows and reads numbers with a point whatever the locale,
// takes "," as the point too, and never turns typed text into another
// number; the delegate decides on commit. A step starts from the number
// shown, not from the box's own value, which text set directly never
// changes.
class NumberSpinBox : public QDoubleSpinBox {
public:
    NumberSpinBox(const DSBDelegate* d, QWidget* parent) : QDoubleSpinBox(parent), m_d(d)
    {
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_touched = true; });
    }

    // What the editor opened with, as the cell has it.
    void showCellText(const QString& text)
    {
        m_shown = text;
        double v = 0;
        if (readTypedNumber(text, &v)) {
            const QSignalBlocker block(this);
            setValue(v);
        }
        lineEdit()->setText(text);
        m_touched = false;
    }
    // Nothing typed, stepped or set since it opened.
    bool untouched() const { return !m_touched && text() == m_shown; }

    void stepBy(int steps) override
    {
        m_touched = true;
        double v = shownNumber() + steps * singleStep();
        v = QString::number(v, 'f', decimals()).toDouble();
        v = qBound(minimum(), v, maximum());
        setValue(v);
        lineEdit()->setText(textFromValue(v));
        selectAll();
    }

    QValidator::State validate(QString& input, int&) const override
    {
        // Nothing typed is refused here: a keystroke the box dropped would
        // change the number without a word.
        return m_d->holds(input) ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void fixup(QString&) const override {}
    double valueFromText(const QString& input) const override
    {
        double v = 0;
        return readTypedNumber(input, &v) ? v : value();
    }
    QString textFromValue(double v) const override
    {
        return plainNumber(QString::number(v, 'f', decimals()).toDouble());
    }

protected:
    StepEnabled stepEnabled() const override
    {
        if (isReadOnly())
            return StepNone;
        const double v = shownNumber();
        StepEnabled e = StepNone;
        if (v < maximum())
            e |= StepUpEnabled;
        if (v > minimum())
            e |= StepDownEnabled;
        return e;
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // The box would put its last value back over text it cannot take;
        // the commit that follows Enter has to see what was typed.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            !m_d->holds(text())) {
            e->ignore();
            return;
        }
        QDoubleSpinBox::keyPressEvent(e);
    }
    // The box puts its last value back over typed text it cannot take when
    // it loses or gets the focus (a refusal box takes it for a moment); the
    // user must find what they typed.
    void focusOutEvent(QFocusEvent* e) override
    {
        const QString t = lineEdit()->text();
        QDoubleSpinBox::focusOutEvent(e);
        if (lineEdit()->text() != t)
            lineEdit()->setText(t);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        const QString t = lineEdit()->text();
        QDoubleSpinBox::focusInEvent(e);
        if (lineEdit()->text() != t) {
            lineEdit()->setText(t);
            lineEdit()->selectAll();
        }
    }
    void showEvent(QShowEvent* e) override
    {
        // Showing renders the box's value; the cell's own text stays, and
        // so does its selection, so that typing replaces it.
        const QString t = lineEdit()->text();
        const bool all = !t.isEmpty() && lineEdit()->selectedText() == t;
        QDoubleSpinBox::showEvent(e);
        if (lineEdit()->text() != t) {
            lineEdit()->setText(t);
            if (all)
                lineEdit()->selectAll();
        }
    }

private:
    // The number in the box as it reads now; text that is none gives the
    // box's value.
    double shownNumber() const
    {
        double v = 0;
        return readTypedNumber(text(), &v) ? v : value();
    }

    const DSBDelegate* m_d;
    bool m_touched = false;
    QString m_shown;
};

} // namespace

bool readTypedNumber(const QString& text, double* value, int* decimals)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    int digits = 0;
    int point = -1;
    int lastNonZero = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (point >= 0 && c != '0')
                lastNonZero = i;
        } else if ((c == '.' || c == ',') && point < 0) {
            point = i;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    QString s = t;
    if (point >= 0)
        s[point] = '.';
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return false;
    if (value)
        *value = v;
    if (decimals)
        *decimals = point >= 0 && lastNonZero > point ? lastNonZero - point : 0;
    return true;
}

DSBDelegate::DSBDelegate(double min, double max, double step, int decimals, QObject* parent)
    : QItemDelegate(parent), m_min(min), m_max(max), m_step(step), m_decimals(decimals)
{
}

DSBDelegate::~DSBDelegate() = default;

bool DSBDelegate::holds(const QString& text, double* value) const
{
    double v = 0;
    int decimals = 0;
    if (!readTypedNumber(text, &v, &decimals) || v < m_min || v > m_max || decimals > m_decimals)
        return false;
    if (value)
        *value = v;
    return true;
}

QString DSBDelegate::limitsText(const QString& caption) const
{
    QString places;
    if (m_decimals == 0)
        places = QStringLiteral("без знаков после точки");
    else
        places = "не более " + QString::number(m_decimals) +
                 (m_decimals % 10 == 1 && m_decimals % 100 != 11 ? " знака" : " знаков") +
                 " после точки";
    return caption + ": допустимо от " + plainNumber(m_min) + " до " + plainNumber(m_max) + ", " +
           places;
}

namespace {
const char* const CaptionProperty = "velmorCaption";
}

QWidget* DSBDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                   const QModelIndex& index) const
{
    auto* editor = new NumberSpinBox(this, parent);
    if (index.isValid())
        editor->setProperty(CaptionProperty,
                            index.model()->headerData(index.column(), Qt::Horizontal).toString());
    editor->setMinimum(m_min);
    editor->setMaximum(m_max);
    editor->setDecimals(m_decimals);
    editor->setSingleStep(m_step);
    editor->installEventFilter(const_cast<DSBDelegate*>(this));
    return editor;
}

bool DSBDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* spin = qobject_cast<QDoubleSpinBox*>(object);
    if (!spin)
        return QItemDelegate::eventFilter(object, event);
    // While the refusal is open the editor loses the focus to it; that is
    // no leaving of the cell.
    if (m_refusing && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto* own = dynamic_cast<NumberSpinBox*>(spin);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && own && !own->untouched() &&
            !holds(spin->text())) {
            // The editor stays open with what was typed, to be mended or
            // left with Escape.
            const QPointer<QDoubleSpinBox> alive(spin);
            m_refusing = true;
            Dialogs::warning(limitsText(spin->property(CaptionProperty).toString()),
                             QStringLiteral("Предупреждение"), spin->window());
            m_refusing = false;
            if (alive && spin->isVisible()) {
                spin->setFocus();
                spin->selectAll();
            }
            return true;
        }
    }
    return QItemDelegate::eventFilter(object, event);
}

void DSBDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cell's own text, not clamped or rounded: what the user sees is
    // what stays when nothing is typed.
    const QString text = cellValueText(index.model()->data(index, Qt::EditRole)).trimmed();
    if (auto* spin = dynamic_cast<NumberSpinBox*>(editor))
        spin->showCellText(text);
}

void DSBDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                               const QModelIndex& index) const
{
    auto* spin = static_cast<QDoubleSpinBox*>(editor);
    const auto* own = dynamic_cast<NumberSpinBox*>(editor);
    m_refusedLast = false;
    if (own && own->untouched())
        return;
    double v = 0;
    if (!holds(spin->text(), &v)) {
        m_refusedLast = true;
        const QString caption = model->headerData(index.column(), Qt::Horizontal).toString();
        Dialogs::warning(limitsText(caption), QStringLiteral("Предупреждение"), editor->window());
        return;
    }
    model->setData(index, v, Qt::EditRole);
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
    // Fifteen significant digits give back every number typed with up to
    // fifteen, without the binary rest a fixed count of decimals shows
    // (54321.3, not 54321.300000000003); fixed notation keeps the text free
    // of exponents and of the locale.
    int decimals = 0;
    if (v != 0 && std::isfinite(v))
        decimals = qBound(0, 14 - int(std::floor(std::log10(std::fabs(v)))), 30);
    QString s = QString::number(v, 'f', decimals);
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
