// The archive window beside the main window's archive commands, as the
// program runs: the user's ticks and current row stay on their records
// whatever another command writes, and every deletion takes exactly those.

#include "cdlgarxiv.h"
#include "cfiledlg.h"
#include "listpick.h"
#include "lossarchive.h"
#include "tablecells.h"
#include "testsupport.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStyleOptionViewItem>
#include <QtTest>

namespace {

// Both tests copy these tables from the fixture before the main window is built, so it opens on a
// working directory that already has them.
const QStringList workTables = {"uzl", "vtv", "kat_lin", "kat_tr", "korona", "region"};

// One record of the model of arxivpot.xml.
struct Rec {
    bool grey = false;
    bool top = false; // an element at the top that is no record
    // These stay filled in for a grey record too, since visible(), archive() and eraseYear() go by
    // the period, year and type of its head.
    int period = 0, year = 0, type = 0;
    int lin = 0;      // its one row's pot_lin (readable)
    QByteArray raw;   // its text (grey)

    // Must give the same bytes as the window's lineKey(), because check() compares the two sets of
    // keys directly. The loss is not part of a readable key, so two records of one period, year
    // and type share a single tick; a grey record is known by its whole text.
    QByteArray key() const
    {
        return grey ? "u0:" + raw : CDlgArxiv::readableKey(year, period, type);
    }
    // The record as the file holds it. A readable one carries its loss in both pot_lin and pot_sum
    // and leaves the other loss cells empty, so inFile() gets back the number the model wrote.
    QByteArray text() const
    {
        if (grey)
            return raw;
        return QString("<PoteriEn period=\"%1\" year=\"%2\" type=\"%3\">\n"
                       "    <RaionU name=\"Всего по сети\" id=\"itog\" unom=\"0\" pot_lin=\"%4\" "
                       "pot_tr=\"\" pot_nagr=\"\" pot_xx=\"\" pot_iz=\"\" pot_kor=\"\" potx_sum=\"\" "
                       "pot_sum=\"%4\" postup=\"\" p_sob=\"\" otpusk=\"\"/>\n  </PoteriEn>")
            .arg(period).arg(year).arg(type).arg(lin)
            .toUtf8();
    }
    // Takes the form inFile() builds from the file, so the two lists compare directly: March 2025
    // of type 0 with a loss of 3 is "2/2025/0:3", a grey record is its raw text.
    QString shown() const
    {
        return grey ? QString::fromUtf8(raw) : QString("%1/%2/%3:%4").arg(period).arg(year).arg(type).arg(lin);
    }
};

QByteArray document(const QVector<Rec>& records)
{
    QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<ArxivPot created=\"01.04.2025 10:00:00\" modeling_authority=\"TARNO\">\n";
    for (const Rec& r : records)
        d += "  " + r.text() + "\n";
    return d + "</ArxivPot>\n";
}

// The file as the model shows it: readable records by key and loss, the
// others by their text.
QStringList inFile(const QString& path)
{
    // The list keeps the order of the file, so a comparison with shown() also catches records that
    // changed places. The nested value() calls give an empty loss for a record without rows or
    // cells, which then shows up as a difference and not as a crash.
    QStringList out;
    for (const RaionPoter& r : ReadArxivXML(path)) {
        if (r.unreadable)
            out << QString::fromUtf8(r.raw);
        else
            out << QString("%1/%2/%3:%4").arg(r.period).arg(r.year).arg(r.type).arg(r.rows.value(0).value(3));
    }
    return out;
}

QStringList shown(const QVector<Rec>& records)
{
    QStringList out;
    for (const Rec& r : records)
        out << r.shown();
    return out;
}

// Clicks the tick box with the mouse, as a user does, and does not set the check state. The row is
// scrolled into view first, since a click outside the viewport would miss it. The cell's rectangle
// is set after initFrom(), which fills in that of the whole table, and the check indicator must be
// among the features for the style to place it.
void clickBox(QTableWidget* t, int row)
{
    QTableWidgetItem* box = t->item(row, 1);
    t->scrollToItem(box);
    QStyleOptionViewItem opt;
    opt.initFrom(t);
    opt.rect = t->visualItemRect(box);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect at = t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, t);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
}

// Picks a file in the main window's file dialog by its listed name. A failed QVERIFY here leaves
// just this helper, so the caller goes on; go() finds the failure through currentTestFailed().
void choose(Velmor& w, const QString& name)
{
    CFileDlg* dlg = w.findChild<CFileDlg*>("FileDlg");
    QVERIFY(dlg && dlg->isVisible());
    const int row = dlg->entries().indexOf(name);
    QVERIFY2(row >= 0, qPrintable(name + " not listed"));
    clickEntry(dlg->FileList, row);
    clickButton(dlg->OKButt);
}

// Lets the main window's follow of a write run, as its event loop does.
void settle()
{
    // Several short waits and not one pass over the events, so that work queued by the first round
    // gets its turn as well.
    for (int i = 0; i < 3; ++i)
        QTest::qWait(5);
}

// Plays random steps on the real windows and repeats each on a model: the records in file order,
// the ticked keys, the current key and the filter's year and type. check() then compares the two.
// Every random choice comes from one generator, so a seed replays the same run.
class Run {
public:
    Run(TestWorkDir& wd, Velmor& w, DialogRecorder& rec, quint32 seed)
        : wd(wd), w(w), rec(rec), rnd(seed)
    {
    }

    // One record: readable mostly, of two years and two methods, now and
    // then of a year the window cannot show, unreadable by a cell, a row
    // element it cannot take, or an element at the top that is no record.
    Rec randomRecord()
    {
        Rec r;
        // The order and number of draws from rnd decide what a seed does. A draw added, dropped or
        // moved here or in another step turns the seeds named in randomSteps_data() into different
        // runs.
        r.period = rnd.bounded(13);
        r.year = rnd.bounded(10) == 0 ? 1999 : 2024 + rnd.bounded(2);
        r.type = rnd.bounded(2);
        r.lin = 1 + rnd.bounded(999);
        const int kind = rnd.bounded(8);
        if (kind == 0 || kind == 1) {
            // Two kinds of eight, a quarter of the records, are grey: kind 0 by a loss that is no
            // number, kind 1 by a foreign row element. The running greyNo goes into the text, so
            // no two generated grey records have the same key.
            r.grey = true;
            const QByteArray head = QString("<PoteriEn period=\"%1\" year=\"%2\" type=\"%3\">")
                                        .arg(r.period).arg(r.year).arg(r.type).toUtf8();
            const QByteArray n = QByteArray::number(++greyNo);
            r.raw = kind == 0 ? head + "<RaionU name=\"Всего по сети\" id=\"itog\" pot_lin=\"x" + n + "\"/></PoteriEn>"
                              : head + "<RaionU name=\"Всего по сети\" id=\"itog\" pot_lin=\"1\"/><raionu n=\"" + n
                                    + "\"/></PoteriEn>";
        } else if (kind == 2 && rnd.bounded(3) == 0) {
            // One record in 24 on average: kind 2 of eight, then one in three. Its element carries
            // no year or type, which is why the filter and the clearing of a year pass it by.
            r.grey = r.top = true;
            r.raw = "<Poteri\xD0\x95n n=\"" + QByteArray::number(++greyNo) + "\"/>";
        }
        return r;
    }

    QVector<Rec> randomArchive()
    {
        QVector<Rec> out;
        const int n = 2 + rnd.bounded(7);
        for (int i = 0; i < n; ++i) {
            Rec r = randomRecord();
            // Keys repeat now and then, as a copy made by hand may hold.
            if (!out.isEmpty() && rnd.bounded(8) == 0 && !out.last().grey) {
                // The copy keeps period, year and type but gets its own loss, so one tick stands
                // for two records. They must then be ticked, summed and deleted together.
                r = out.last();
                r.lin = 1 + rnd.bounded(999);
            }
            out << r;
        }
        return out;
    }

    // Whether the window lists the record under the present filter. With the filter at 2025 and
    // type 0, a record of 2024 is hidden, while one of 1999 is listed whatever its type.
    bool visible(const Rec& r) const
    {
        if (r.top)
            return true;
        // A year the box cannot show is listed under the thirteen.
        if (r.year < 2000 || r.year > 2050)
            return true;
        return r.year == year && r.type == type;
    }

    // The marks a follow keeps: those whose records the window still shows.
    void keepShownTicks()
    {
        // The set is built anew from the model, so a tick whose record is gone or hidden drops out
        // without a search for it. Must run after the model has its new content.
        QSet<QByteArray> now;
        for (const Rec& r : qAsConst(model))
            if (visible(r) && ticks.contains(r.key()))
                now.insert(r.key());
        ticks = now;
        // Once the current record is no longer shown, the key is emptied, and check() then asks
        // nothing of the window's current row.
        if (!current.isEmpty()) {
            bool held = false;
            for (const Rec& r : qAsConst(model))
                held = held || (visible(r) && r.key() == current);
            if (!held)
                current.clear();
        }
    }

    void check(const QString& step)
    {
        // The window follows a write of the file through the event loop, so a comparison made
        // before this would see its old rows.
        settle();
        CDlgArxiv* dlg = w.m_pDlgArxiv;
        QVERIFY2(dlg, qPrintable(step));
        QCOMPARE(inFile(wd.file("arxivpot.xml")), shown(model));
        QCOMPARE(dlg->records().size(), model.size());
        // Both sets and the table's rows are printed before the check below fails, because its
        // message names just the step.
        if (dlg->tickedKeys() != ticks) {
            QStringList a, b;
            for (const QByteArray& k : dlg->tickedKeys())
                a << QString::fromUtf8(k);
            for (const QByteArray& k : qAsConst(ticks))
                b << QString::fromUtf8(k);
            qWarning("window %s\nmodel %s\nyear %d type %d", qPrintable(a.join(" | ")), qPrintable(b.join(" | ")), year, type);
            for (int r = 0; r < dlg->tableWidget->rowCount(); ++r)
                qWarning("row %d %s %s", r, qPrintable(dlg->tableWidget->item(r, 0)->text()), dlg->lineKey(r).constData());
        }
        QVERIFY2(dlg->tickedKeys() == ticks, qPrintable(step));
        const int row = dlg->tableWidget->currentRow();
        // The current row stays on the record the user last clicked.
        if (!current.isEmpty())
            QVERIFY2(row >= 0 && dlg->lineKey(row) == current, qPrintable(step));
    }

    void answers(std::initializer_list<int> list)
    {
        // Answers a step left unused are dropped here; otherwise the next step's first question
        // would take them and the model would expect another outcome.
        rec.buttons.clear();
        for (int a : list)
            rec.buttons.enqueue(a);
        rec.clear();
    }

    void tickOne()
    {
        CDlgArxiv* dlg = w.m_pDlgArxiv;
        QList<int> rows;
        for (int r = 0; r < dlg->tableWidget->rowCount(); ++r)
            if (dlg->tableWidget->item(r, 1)->flags() & Qt::ItemIsUserCheckable)
                rows << r;
        // Rows without a tick box cannot be ticked, and a filter may leave no others.
        if (rows.isEmpty())
            return;
        const int row = rows[rnd.bounded(rows.size())];
        // The key is read before the click, so that the model toggles the record the mouse was
        // aimed at. The click also moves the current row, which takeCurrent() then picks up.
        const QByteArray key = dlg->lineKey(row);
        clickBox(dlg->tableWidget, row);
        if (ticks.contains(key))
            ticks.remove(key);
        else
            ticks.insert(key);
        takeCurrent();
    }

    // The current row moved by the keys, as the user moves it.
    void moveCurrent()
    {
        QTableWidget* t = w.m_pDlgArxiv->tableWidget;
        t->setFocus();
        if (t->currentRow() < 0)
            t->setCurrentCell(rnd.bounded(t->rowCount()), 0);
        QTest::keyClick(t, rnd.bounded(2) ? Qt::Key_Down : Qt::Key_Up);
        takeCurrent();
    }

    // Takes the window's own word for where the user's action has put the current row. What
    // check() tests is that later writes by other commands leave it on that record.
    void takeCurrent()
    {
        CDlgArxiv* dlg = w.m_pDlgArxiv;
        const int row = dlg->tableWidget->currentRow();
        current = row >= 0 ? dlg->lineKey(row) : QByteArray();
    }

    void archive()
    {
        Rec r = randomRecord();
        // poteri.xml must hold a readable record of a year the filter can show, so the grey marks
        // are taken off and 1999 becomes 2025.
        r.grey = r.top = false;
        r.raw.clear();
        if (r.year == 1999)
            r.year = 2025;
        QVERIFY(wd.write("poteri.xml", document({r})));
        const int ask = rnd.bounded(4) == 0 ? Dialogs::No : Dialogs::Yes;
        const int replaceGrey = rnd.bounded(2) ? Dialogs::Yes : Dialogs::No;
        // The second answer is for the question about an unreadable record of the same period,
        // year and type; it stays in the queue when no such record exists.
        answers({ask, replaceGrey});
        pressControl(w, rnd.bounded(2) ? "SaveArxiv" : "Save_Arhives");
        if (ask == Dialogs::No)
            return;
        bool replaced = false;
        // There is no break: with a key listed twice, both records take the new loss.
        for (Rec& m : model)
            if (!m.grey && m.key() == r.key()) {
                m.lin = r.lin;
                replaced = true;
            }
        // Without a readable match, the first grey record of the same period, year and type is the
        // one asked about. Yes puts the new record in its place, No leaves the archive as it was,
        // and with no match at all the record goes to the end. A replaced grey record had another
        // key, so its tick goes in keepShownTicks().
        for (Rec& m : model) {
            if (replaced || !m.grey || m.top || m.year != r.year || m.period != r.period || m.type != r.type)
                continue;
            if (replaceGrey == Dialogs::No)
                return;
            m = r;
            replaced = true;
        }
        if (!replaced)
            model << r;
        keepShownTicks();
    }

    void load()
    {
        const int k = rnd.bounded(copies.size());
        answers({Dialogs::Yes, Dialogs::Yes});
        pressControl(w, "Model_Load_A");
        choose(w, QString("a%1.xml").arg(k));
        // The copy replaces the whole archive. A tick survives when the copy has a record of the
        // same key, even at another position or with another loss.
        model = copies[k];
        keepShownTicks();
    }

    void deleteTicked()
    {
        const bool yes = rnd.bounded(4) != 0;
        answers({yes ? Dialogs::Yes : Dialogs::No});
        QTest::mouseClick(w.m_pDlgArxiv->DelButton, Qt::LeftButton);
        if (ticks.isEmpty() || !yes)
            return;
        QVector<Rec> kept;
        for (const Rec& r : qAsConst(model))
            if (!ticks.contains(r.key()))
                kept << r;
        model = kept;
        // The deletion leaves no ticks, so keepShownTicks() is here just for the current row,
        // whose record may have been deleted.
        ticks.clear();
        keepShownTicks();
    }

    void eraseYear()
    {
        const bool yes = rnd.bounded(3) == 0;
        answers({yes ? Dialogs::Yes : Dialogs::No});
        QTest::mouseClick(w.m_pDlgArxiv->DelArxiv, Qt::LeftButton);
        QVector<Rec> kept;
        for (const Rec& r : qAsConst(model))
            if (r.top || r.year != year)
                kept << r;
        // When the archive has nothing of that year the model stays as it is, ticks included.
        // Otherwise records of both types go, grey ones too, and the ticks on the remaining
        // records are lost as well.
        if (!yes || kept.size() == model.size())
            return;
        model = kept;
        ticks.clear();
        keepShownTicks();
    }

    void filter()
    {
        CDlgArxiv* dlg = w.m_pDlgArxiv;
        if (rnd.bounded(2)) {
            const int y = 2024 + rnd.bounded(2);
            // Setting the value already shown changes nothing in the window, so the ticks must
            // survive it in the model too.
            if (y == year)
                return;
            dlg->spinBox->setValue(y);
            year = y;
        } else {
            const int t = rnd.bounded(2);
            if (t == type)
                return;
            dlg->MetodCombo->setCurrentIndex(t);
            type = t;
        }
        ticks.clear();
        // A row of another filter is another record.
        current.clear();
    }

    // The report sums exactly the readable records ticked.
    void show()
    {
        answers({});
        QTest::mouseClick(w.m_pDlgArxiv->ShowButton, Qt::LeftButton);
        double sum = 0;
        bool any = false;
        // Records of 1999 are listed but not summed, and a key listed twice adds both losses.
        // Ticked losses of 3 and 4 give "7.000"; with nothing to sum, no report may open.
        for (const Rec& r : qAsConst(model))
            if (!r.grey && r.year >= 2000 && ticks.contains(r.key())) {
                sum += r.lin;
                any = true;
            }
        if (any)
            QCOMPARE(w.m_pDlgArxiv->workTable().value(0).value(3), QString::number(sum, 'f', 3));
        else
            QCOMPARE(rec.count("report"), 0);
    }

    void go(int steps)
    {
        // The copies are named a0.xml to a3.xml by their place in the list, which is how load()
        // finds the model belonging to the file it picks.
        for (int k = 0; k < 4; ++k) {
            copies << randomArchive();
            QVERIFY(wd.write(QString("arxives/a%1.xml").arg(k), document(copies.last())));
        }
        model = randomArchive();
        QVERIFY(wd.write("arxivpot.xml", document(model)));
        pYear = "2025";
        answers({});
        pressControl(w, "ShowArxiv");
        QVERIFY(w.m_pDlgArxiv && w.m_pDlgArxiv->isVisible());
        w.m_pDlgArxiv->spinBox->setValue(2025);
        year = 2025;
        type = 0;
        check("open");
        for (int i = 0; i < steps; ++i) {
            // Of 13 draws, four tick a record, two archive, two load a copy, and the other five
            // steps have one each.
            const int what = rnd.bounded(13);
            QString step;
            if (what == 12) {
                step = "current";
                moveCurrent();
            } else if (what < 4) {
                step = "tick";
                tickOne();
            } else if (what < 6) {
                step = "archive";
                archive();
            } else if (what < 8) {
                step = "load";
                load();
            } else if (what == 8) {
                step = "delete";
                deleteTicked();
            } else if (what == 9) {
                step = "erase year";
                eraseYear();
            } else if (what == 10) {
                step = "filter";
                filter();
            } else {
                step = "show";
                show();
            }
            // A failed check inside a step returns from that step's method alone, so the run has
            // to look for it here before it goes on.
            if (QTest::currentTestFailed())
                return;
            check(QString("step %1: %2").arg(i).arg(step));
            if (QTest::currentTestFailed()) {
                qWarning("seed step %d (%s) failed", i, qPrintable(step));
                return;
            }
        }
        w.m_pDlgArxiv->close();
    }

    TestWorkDir& wd;
    Velmor& w;
    DialogRecorder& rec;
    QRandomGenerator rnd;
    QVector<QVector<Rec>> copies;
    QVector<Rec> model;
    QSet<QByteArray> ticks;
    // Empty when no record is current, or when the one that was is no longer shown.
    QByteArray current;
    int year = 2025, type = 0;
    int greyNo = 0;
};

} // namespace

class TestArxivWriters : public QObject {
    Q_OBJECT
private slots:
    void ticksFollowTheirRecords();
    void randomSteps_data();
    void randomSteps();
};

// A tick and the current row on March, an unreadable January above it; a
// copy without that January is loaded: the tick stays on March, and the
// deletion takes March, never April.
void TestArxivWriters::ticksFollowTheirRecords()
{
    TestWorkDir wd;
    for (const QString& t : workTables)
        QVERIFY(wd.copyFixture("netfile/work/" + t + ".xml", t + ".xml"));
    QDir(wd.path()).mkpath("html");
    Rec jan, grey, feb, mar, apr;
    // January and the grey record share period 0, so only its text tells the grey one apart.
    jan.period = 0, feb.period = 1, mar.period = 2, apr.period = 3;
    jan.lin = 1, feb.lin = 2, mar.lin = 3, apr.lin = 4;
    for (Rec* r : {&jan, &feb, &mar, &apr})
        r->year = 2025;
    grey.grey = true;
    grey.raw = "<PoteriEn period=\"0\" year=\"2025\" type=\"0\"><RaionU name=\"Всего по сети\" "
               "pot_lin=\"1.2.3\"/></PoteriEn>";
    QVERIFY(wd.write("arxivpot.xml", document({jan, grey, feb, mar, apr})));
    QVERIFY(wd.write("arxives/copy.xml", document({jan, feb, mar, apr})));
    pYear = "2025";
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    pressControl(w, "ShowArxiv");
    CDlgArxiv* dlg = w.m_pDlgArxiv;
    QVERIFY(dlg && showActive(dlg));
    dlg->spinBox->setValue(2025);
    // March is row 3 below January, the grey record and February; in the copy, without the grey
    // record, it is row 2. A tick kept by position would land on April.
    QCOMPARE(dlg->tableWidget->item(3, 0)->text(), Period[2]);
    clickBox(dlg->tableWidget, 3);
    dlg->tableWidget->setFocus();
    // The current row is set one above and moved down by a key, so it reaches March the way a user
    // moves it.
    dlg->tableWidget->setCurrentCell(2, 1);
    QTest::keyClick(dlg->tableWidget, Qt::Key_Down);
    QCOMPARE(dlg->tableWidget->currentRow(), 3);

    rec.clear();
    rec.buttons << Dialogs::Yes;
    pressControl(w, "Model_Load_A");
    choose(w, "copy.xml");
    QTRY_COMPARE(dlg->records().size(), 4);
    QCOMPARE(dlg->tableWidget->item(2, 0)->text(), Period[2]);
    QCOMPARE(dlg->tableWidget->item(2, 1)->checkState(), Qt::Checked);
    QCOMPARE(dlg->tableWidget->item(3, 1)->checkState(), Qt::Unchecked);
    QCOMPARE(dlg->tableWidget->currentRow(), 2);

    rec.clear();
    QTest::mouseClick(dlg->ShowButton, Qt::LeftButton);
    // Only March is ticked, so the sum is its own loss of 3; April in its place would give 4.000.
    QCOMPARE(dlg->workTable().value(0).value(3), QString("3.000"));
    QVERIFY(QString::fromUtf8(wd.read("html/" + arxivTitle(0) + ".html")).contains("Расчетный период: Март:2025 года"));
    rec.clear();
    QTest::mouseClick(dlg->ShowExcel, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены в файл " + wd.file(arxivTitle(0) + ".xlsx")});
    QCOMPARE(dlg->workTable().value(0).value(3), QString("3.000"));
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(dlg->DelButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), (QStringList{"Удалить выбранные данные?", "Данные удалены из архива"}));
    QCOMPARE(inFile(wd.file("arxivpot.xml")), shown({jan, feb, apr}));
    dlg->close();
}

void TestArxivWriters::randomSteps_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    // Seeds that once found ticks left on their places.
    QTest::newRow("seed 2: a load moves a tick") << 2u << 200;
    QTest::newRow("seed 6: ticks moved, one key listed twice below") << 6u << 200;
    QTest::newRow("seed 12: a load moves a tick") << 12u << 200;
    QTest::newRow("seed 15: archiving moves a tick") << 15u << 200;
    for (quint32 seed : {11u, 13u})
        QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed << 200;
}

// Ticks, archiving, loading copies, deletions, clearing a year and filter
// changes in a random order, the main window's event loop between them;
// after each step the file is the model's and the ticks stand on the
// records the user ticked.
void TestArxivWriters::randomSteps()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    TestWorkDir wd;
    for (const QString& t : workTables)
        QVERIFY(wd.copyFixture("netfile/work/" + t + ".xml", t + ".xml"));
    QDir(wd.path()).mkpath("html");
    // go() writes its four copies into this folder, and the load command offers them from there.
    QDir(wd.path()).mkpath("arxives");
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Run run(wd, w, rec, seed);
    run.go(steps);
}

VELMOR_TEST_MAIN_GUI(TestArxivWriters)
#include "tst_arxivwriters.moc"
