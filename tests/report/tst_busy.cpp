// While a window works: the wait cursor, no input reaches any window (not
// even input still queued when the work ends), boxes of the work answer,
// and a calculation's steps reach the progress window after its delay.

#include "busy.h"
#include "calcprogress.h"
#include "dialogs.h"
#include "widgetdialogs.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

// A window with a button, a text field and a shortcut, shown and active.
struct Window {
    QWidget w;
    QPushButton* button;
    QLineEdit* edit;
    QAction* action;
    Window()
    {
        auto* l = new QVBoxLayout(&w);
        button = new QPushButton("Расчет", &w);
        edit = new QLineEdit(&w);
        l->addWidget(button);
        l->addWidget(edit);
        action = new QAction(&w);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        w.addAction(action);
        w.show();
        w.activateWindow();
    }
};

void postKey(QWidget* target, int key, const QString& text)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace

using Input = std::function<void(Window&)>;
Q_DECLARE_METATYPE(Input)
using Ask = std::function<void(QWidget*)>;
Q_DECLARE_METATYPE(Ask)

class TestBusy : public QObject {
    Q_OBJECT
private slots:
    void inputWaitsForNothing_data();
    void inputWaitsForNothing();
    void queuedInputKeptForAfter();
    void workPostedMeanwhileLeavesNoBlock();
    void waitCursorWhileBusy();
    void boxOfTheWorkAnswers();
    void noWaitCursorOverBoxes_data();
    void noWaitCursorOverBoxes();
    void progressAfterDelay_data();
    void progressAfterDelay();
};

void TestBusy::inputWaitsForNothing_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("click") << Input([](Window& x) { QTest::mouseClick(x.button, Qt::LeftButton); });
    QTest::newRow("click queued") << Input([](Window& x) { postClick(x.button); });
    QTest::newRow("key") << Input([](Window& x) { QTest::keyClick(x.edit, Qt::Key_5, Qt::NoModifier); });
    QTest::newRow("key queued") << Input([](Window& x) { postKey(x.edit, Qt::Key_5, "5"); });
    QTest::newRow("space on the button") << Input([](Window& x) { QTest::keyClick(x.button, Qt::Key_Space); });
    QTest::newRow("shortcut") << Input([](Window& x) { QTest::keyClick(x.edit, Qt::Key_R, Qt::ControlModifier); });
}

// Input made while busy is gone when the work ends; the same input made
// afterwards works.
void TestBusy::inputWaitsForNothing()
{
    QFETCH(Input, input);
    Window x;
    QVERIFY(QTest::qWaitForWindowActive(&x.w));
    x.edit->setFocus();
    if (QTest::currentDataTag() == QByteArray("space on the button"))
        x.button->setFocus();
    QSignalSpy clicked(x.button, &QPushButton::clicked);
    QSignalSpy triggered(x.action, &QAction::triggered);
    auto happened = [&] { return clicked.count() + triggered.count() + x.edit->text().size(); };
    {
        BusyScope busy;
        input(x);
        QCOMPARE(happened(), 0);
    }
    QCOMPARE(happened(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(happened(), 0);

    input(x);
    QCoreApplication::processEvents();
    QCOMPARE(happened(), 1);
}

// Taking in what the user is about to use: his queued keys and clicks wait
// and are done after it, in order; inside a calculation they still drop.
void TestBusy::queuedInputKeptForAfter()
{
    Window x;
    QVERIFY(QTest::qWaitForWindowActive(&x.w));
    x.edit->setFocus();
    QSignalSpy clicked(x.button, &QPushButton::clicked);
    {
        BusyScope busy(BusyScope::Input::KeepForAfter);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        postKey(x.edit, Qt::Key_1, "1");
        postKey(x.edit, Qt::Key_2, "2");
        postClick(x.button);
        QCOMPARE(x.edit->text(), QString());
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    QCoreApplication::processEvents();
    QCOMPARE(x.edit->text(), QString("12"));
    QCOMPARE(clicked.count(), 1);

    {
        BusyScope calculation;
        {
            BusyScope takeIn(BusyScope::Input::KeepForAfter);
            postKey(x.edit, Qt::Key_3, "3");
            postClick(x.button);
        }
    }
    QCoreApplication::processEvents();
    QCOMPARE(x.edit->text(), QString("12"));
    QCOMPARE(clicked.count(), 1);
}

// Work posted during a busy scope (a window following a file the work
// wrote) runs as the scope ends, busy in its turn; afterwards input
// reaches the windows again.
void TestBusy::workPostedMeanwhileLeavesNoBlock()
{
    Window x;
    QVERIFY(QTest::qWaitForWindowActive(&x.w));
    QSignalSpy clicked(x.button, &QPushButton::clicked);
    int ran = 0;
    {
        BusyScope busy;
        QTimer::singleShot(0, [&ran] {
            BusyScope following;
            ++ran;
        });
    }
    QCOMPARE(ran, 1);
    QVERIFY(!QGuiApplication::overrideCursor());
    x.edit->setFocus();
    QTest::keyClicks(x.edit, "12");
    QTest::mouseClick(x.button, Qt::LeftButton);
    QCOMPARE(x.edit->text(), QString("12"));
    QCOMPARE(clicked.count(), 1);
}

void TestBusy::waitCursorWhileBusy()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        BusyScope outer;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CalcBusy inner;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

// A box the work shows takes its answer from the user as usual.
void TestBusy::boxOfTheWorkAnswers()
{
    Window x;
    QVERIFY(QTest::qWaitForWindowActive(&x.w));
    BusyScope busy;
    QMessageBox box(QMessageBox::Warning, "Предупреждение", "Текст", QMessageBox::Ok, &x.w);
    QTimer::singleShot(0, &box, [&box] {
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    // Should the click be lost, the box still ends, without an answer.
    QTimer::singleShot(5000, &box, [&box] { box.done(-1); });
    QCOMPARE(box.exec(), int(QMessageBox::Ok));
}

void TestBusy::noWaitCursorOverBoxes_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::newRow("message") << Ask([](QWidget* w) { Dialogs::information("Данные загружены", w); });
    QTest::newRow("warning") << Ask([](QWidget* w) { Dialogs::warning("Выбрано два одинаковых режима", "Предупреждение", w); });
    QTest::newRow("question") << Ask([](QWidget*) { MsgBox("Продолжить?", "Предупреждение"); });
}

// A box shown by the work waits for the user without the wait cursor; the
// cursor is back when the box is closed and the work goes on.
void TestBusy::noWaitCursorOverBoxes()
{
    QFETCH(Ask, ask);
    Window x;
    QVERIFY(QTest::qWaitForWindowActive(&x.w));
    WidgetDialogs widgets;
    Dialogs::install(&widgets);
    QList<bool> waitingOverBox;
    {
        BusyScope outer;
        CalcBusy busy(&x.w);
        QTimer::singleShot(0, &x.w, [&waitingOverBox] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            waitingOverBox << (QGuiApplication::overrideCursor() != nullptr);
            // The user answers with the keyboard.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ask(&x.w);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    Dialogs::install(nullptr);
    QCOMPARE(waitingOverBox, QList<bool>{false});
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestBusy::progressAfterDelay_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("few steps") << 0 << 5 << QList<int>{1, 2, 3, 4, 5};
    QList<int> percents{1};
    for (int k = 10; k <= 1000; k += 10)
        percents << k;
    QTest::newRow("many steps") << 0 << 1000 << percents;
    QTest::newRow("not yet") << 3600 * 1000 << 5 << QList<int>{};
}

// Every step that moves the bar by a percent shows (a few more when the
// steps are slow); none before the delay.
void TestBusy::progressAfterDelay()
{
    QFETCH(int, delay);
    QFETCH(int, steps);
    QFETCH(QList<int>, shown);
    DialogRecorder rec;
    struct Previous : calcprogress::Sink {
        void step(const QString&, int, int) override {}
    } previous;
    calcprogress::setSink(&previous);
    const int keep = CalcBusy::progressDelay;
    CalcBusy::progressDelay = delay;
    {
        CalcBusy busy;
        QCOMPARE(calcprogress::sink(), &busy);
        for (int k = 1; k <= steps; ++k)
            calcprogress::report(QString("Шаг %1 из %2").arg(k).arg(steps), k, steps);
    }
    CalcBusy::progressDelay = keep;
    QCOMPARE(calcprogress::sink(), &previous);
    calcprogress::setSink(nullptr);

    QList<int> got;
    for (const RecordedDialog& d : rec.dialogs) {
        QCOMPARE(d.kind, QString("progress"));
        QCOMPARE(d.title, QString("Расчет"));
        QCOMPARE(d.text, QString("Шаг %1 из %2").arg(d.done).arg(steps));
        QCOMPARE(d.total, steps);
        got << d.done;
    }
    for (int k : shown)
        QVERIFY2(got.contains(k), qPrintable(QString::number(k)));
    QVERIFY2(got.size() <= shown.size() + 20, qPrintable(QString::number(got.size())));
    QCOMPARE(rec.progressEnds, shown.isEmpty() ? 0 : 1);
}

VELMOR_TEST_MAIN_GUI(TestBusy)
#include "tst_busy.moc"
