// The toolkit's own buttons and dialogs speak Russian whatever the locale
// the program is started under (the tests run under LANG=C.UTF-8).

#include "dialogs.h"
#include "russian.h"
#include "testsupport.h"
#include "widgetdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestRussian : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void questionButtons();
    void colourDialog();
};

void TestRussian::initTestCase()
{
    QCOMPARE(qgetenv("LANG"), QByteArray("C.UTF-8"));
    QVERIFY(installToolkitRussian(*qApp));
}

void TestRussian::questionButtons()
{
    // The program's own Yes/No question, through the production dialogs.
    WidgetDialogs dialogs;
    Dialogs::install(&dialogs);
    QStringList seen;
    bool active = false;
    QTimer::singleShot(0, [&seen, &active] {
        // The answer waits for the box to be up and active, as the user does.
        QMessageBox* box = nullptr;
        if (!QTest::qWaitFor([&box] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box != nullptr;
            }))
            return;
        active = QTest::qWaitForWindowActive(box);
        for (QAbstractButton* b : box->buttons())
            seen << b->text().remove('&');
        box->button(QMessageBox::No)->click();
    });
    const bool declined = MsgBox("Удалить запись?", "Удаление");
    Dialogs::install(nullptr);
    QVERIFY(active);
    QVERIFY(declined);
    seen.sort();
    QCOMPARE(seen, (QStringList{"Да", "Нет"}));
}

void TestRussian::colourDialog()
{
    QColorDialog dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QStringList texts;
    for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
        texts << b->text().remove('&');
    QVERIFY2(texts.contains("Отмена"), qPrintable(texts.join(", ")));
    QVERIFY2(!texts.contains("Cancel"), qPrintable(texts.join(", ")));
}

VELMOR_TEST_MAIN_GUI(TestRussian)
#include "tst_russian.moc"
