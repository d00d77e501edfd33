/*
 * Follows a cell value into its editor and back. The tests call the delegates directly on a
 * one-cell model in the order a view does, createEditor, setEditorData, setModelData, and use a
 * real table where the view's own behaviour matters. The rule they guard is that a cell nobody
 * changed keeps its exact text, even one the editor's range or decimals could not express, while a
 * changed one is stored as a double that plainNumber and cellValueText write in short form.
 */
#include "dsbdelegate.h"
#include "helper_tables.h"
#include "nonedittablecolumndelegate.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QtTest>

class TestDelegates : public QObject {
    Q_OBJECT
private slots:
    void editorTakesTheDelegatesValues();
    void editorShowsTheCellAsItIs_data();
    void editorShowsTheCellAsItIs();
    void editStoresADouble();
    void plainNumbers_data();
    void plainNumbers();
    void nonEditColumnOpensNoEditor();
};

void TestDelegates::editorTakesTheDelegatesValues()
{
    QWidget parent;
    DSBDelegate d(-9999, 9999.99, 0.5, 3);
    QStandardItemModel m(1, 1);
    QWidget* e = d.createEditor(&parent, QStyleOptionViewItem(), m.index(0, 0));
    auto* spin = qobject_cast<QDoubleSpinBox*>(e);
    QVERIFY(spin);
    QCOMPARE(spin->parentWidget(), &parent);
    QCOMPARE(spin->minimum(), -9999.0);
    QCOMPARE(spin->maximum(), 9999.99);
    QCOMPARE(spin->decimals(), 3);
    QCOMPARE(spin->singleStep(), 0.5);
    QStyleOptionViewItem opt;
    opt.rect = QRect(5, 6, 70, 20);
    d.updateEditorGeometry(spin, opt, m.index(0, 0));
    QCOMPARE(spin->geometry(), opt.rect);
}

void TestDelegates::editorShowsTheCellAsItIs_data()
{
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << QVariant("12.5") << "12.5";
    QTest::newRow("more decimals") << QVariant("1.23456") << "1.23456";
    // The delegate in the test allows 0 to 999.99, so this value and the next would become 0 and
    // 999.99 if the spin box clamped what it shows.
    QTest::newRow("below range") << QVariant("-5") << "-5";
    QTest::newRow("above range") << QVariant("5000") << "5000";
    QTest::newRow("no number") << QVariant("abc") << "abc";
    QTest::newRow("decimal comma") << QVariant("1,5") << "1,5";
    QTest::newRow("empty") << QVariant("") << "";
    QTest::newRow("edited number") << QVariant(0.5) << "0.5";
}

void TestDelegates::editorShowsTheCellAsItIs()
{
    QFETCH(QVariant, cell);
    QFETCH(QString, text);
    // Set before the editor is made, because a widget takes its locale on creation. In Russian the
    // box would write 12.5 as "12,50" by itself; the cell's own text must show instead.
    QLocale::setDefault(QLocale(QLocale::Russian));
    DSBDelegate d(0, 999.99, 1, 2);
    QStandardItemModel m(1, 1);
    m.setData(m.index(0, 0), cell);
    QWidget parent;
    QWidget* e = d.createEditor(&parent, QStyleOptionViewItem(), m.index(0, 0));
    d.setEditorData(e, m.index(0, 0));
    e->show();
    QCOMPARE(qobject_cast<QDoubleSpinBox*>(e)->text(), text);
    // Committed without an edit, the cell stays as it was.
    d.setModelData(e, &m, m.index(0, 0));
    QCOMPARE(m.data(m.index(0, 0), Qt::EditRole), cell);
    QLocale::setDefault(QLocale::c());
}

void TestDelegates::editStoresADouble()
{
    DSBDelegate d(0, 999.99, 1, 2);
    QStandardItemModel m(1, 1);
    m.setData(m.index(0, 0), "7");
    QWidget parent;
    auto* spin = qobject_cast<QDoubleSpinBox*>(d.createEditor(&parent, QStyleOptionViewItem(), m.index(0, 0)));
    d.setEditorData(spin, m.index(0, 0));
    spin->setValue(110.0);
    d.setModelData(spin, &m, m.index(0, 0));
    const QVariant v = m.data(m.index(0, 0), Qt::EditRole);
    // The stored type matters, not just the value: formatting is left to cellValueText, which
    // gives "110" and not the "110.00" of a box with two decimals.
    QCOMPARE(v.userType(), int(QMetaType::Double));
    QCOMPARE(v.toDouble(), 110.0);
    QCOMPARE(cellValueText(v), QString("110"));
}

void TestDelegates::plainNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("110.00") << 110.00 << "110";
    QTest::newRow("0.50") << 0.50 << "0.5";
    QTest::newRow("large") << 99999999.0 << "99999999";
    QTest::newRow("small") << 0.001 << "0.001";
    QTest::newRow("negative") << -31.9 << "-31.9";
    // Negative zero equals zero but carries its sign into formatted text, where "-0" must not
    // appear.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("four decimals") << 0.0955 << "0.0955";
    // Numbers whose nearest double shows its binary rest at 12 decimals.
    QTest::newRow("54321.3") << 54321.3 << "54321.3";
    QTest::newRow("99999.9") << 99999.9 << "99999.9";
    QTest::newRow("9549.656") << 9549.656 << "9549.656";
    QTest::newRow("25000.3") << 25000.3 << "25000.3";
    QTest::newRow("eight decimals") << 0.37976721 << "0.37976721";
    // QString::number in its default form would give "1e-07" here and "1e+08" for the large value
    // above.
    QTest::newRow("tiny") << 0.0000001 << "0.0000001";
}

void TestDelegates::plainNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(plainNumber(value), text);
    QCOMPARE(cellValueText(QVariant(value)), text);
}

void TestDelegates::nonEditColumnOpensNoEditor()
{
    NonEditTableColumnDelegate d;
    QWidget parent;
    QStandardItemModel m(1, 1);
    QVERIFY(!d.createEditor(&parent, QStyleOptionViewItem(), m.index(0, 0)));

    // The view does not take ownership of a column delegate; d is declared before t and so
    // outlives it.
    QTableWidget t(1, 2);
    t.setItem(0, 0, new QTableWidgetItem("a"));
    t.setItem(0, 1, new QTableWidgetItem("b"));
    t.setItemDelegateForColumn(0, &d);
    t.show();
    t.editItem(t.item(0, 0));
    QVERIFY(!t.isPersistentEditorOpen(t.model()->index(0, 0)));
    QVERIFY(t.viewport()->findChildren<QWidget*>().isEmpty() ||
            !t.indexWidget(t.model()->index(0, 0)));
    QCOMPARE(t.focusWidget() == &t || t.focusWidget() == nullptr, true);
    // Column 1 keeps the default delegate, so its line edit shows that the refusal belongs to
    // column 0 and not to the table.
    t.editItem(t.item(0, 1));
    QVERIFY(t.viewport()->findChild<QLineEdit*>());
    QVERIFY(!t.viewport()->findChild<QDoubleSpinBox*>());
}

VELMOR_TEST_MAIN_GUI(TestDelegates)
#include "tst_delegates.moc"
