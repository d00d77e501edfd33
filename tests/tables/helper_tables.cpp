#include "helper_tables.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <cmath>

static void settle()
{
    QApplication::processEvents();
    // Closed editors go for good, so the next lookup finds the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

static QDoubleSpinBox* openEditor(QTableWidget* table, int row, int col)
{
    settle();
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    QApplication::processEvents();
    QDoubleSpinBox* spin = nullptr;
    for (QDoubleSpinBox* s : table->viewport()->findChildren<QDoubleSpinBox*>())
        if (s->isVisible() || !spin)
            spin = s;
    return spin;
}

bool typeIntoCell(QTableWidget* table, int row, int col, const QString& text)
{
    QDoubleSpinBox* spin = openEditor(table, row, col);
    if (!spin)
        return false;
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
    settle();
    return true;
}

bool enterThroughCell(QTableWidget* table, int row, int col)
{
    QDoubleSpinBox* spin = openEditor(table, row, col);
    if (!spin)
        return false;
    QTest::keyClick(spin, Qt::Key_Return);
    settle();
    return true;
}

double editorStartValue(QTableWidget* table, int row, int col)
{
    QDoubleSpinBox* spin = openEditor(table, row, col);
    if (!spin)
        return std::nan("");
    const double v = spin->value();
    QTest::keyClick(spin, Qt::Key_Escape);
    settle();
    return v;
}

QStringList visibleColumn(QTableWidget* table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        if (!table->isRowHidden(r))
            out << (table->item(r, col) ? table->item(r, col)->text() : QString());
    return out;
}

int reportsOf(const DialogRecorder& rec, const QString& name)
{
    int n = 0;
    for (const RecordedDialog& d : rec.dialogs)
        n += d.kind == "report" && d.text == name;
    return n;
}

QByteArray tableXml(const QString& root, const QString& elem, const QStringList& rows)
{
    QString s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root +
                " created=\"01.03.2025 09:00:00\" modeling_authority=\"TARNO\">\n";
    for (const QString& r : rows)
        s += "  <" + elem + " " + r + "/>\n";
    s += "</" + root + ">\n";
    return s.toUtf8();
}

void clickCell(QTableWidget* table, int row, int col)
{
    QTableWidgetItem* it = table->item(row, col);
    table->scrollToItem(it);
    QApplication::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(it).center());
}
