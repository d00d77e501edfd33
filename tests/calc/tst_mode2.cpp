// The steady-state calculation (mode 2) from the stored network to the page,
// "regim.xml", the logs and the overload page, on the reference networks of
// tests/fixtures/loadflow and on the district network of tests/fixtures/steady.

#include "c_urcalc.h"
#include "c_urtask.h"
#include "netgen.h"
#include "nettables.h"
#include "readmodel.h"
#include "readregim.h"
#include "safefile.h"
#include "helper_taskfiles.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <map>
#include <memory>

namespace {

const QString steadyTitle = "Расчет установившегося режима";
const QString overloadTitle = "Анализ перегруженных элементов сети";

double sum(const QVector<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

// Generation that balances nothing: the slack's output is what the network
// takes, so total generation = loads + series losses + no-load losses, to
// what the mismatches left by the stopping test add up to.
void checkBalance(const C_URtask& t, double tol)
{
    const double gen = sum(t.Pg);
    const double need = t.sumPn + t.sumDP;
    QVERIFY2(std::fabs(gen - need) <= tol,
             qPrintable(QString("generation %1, loads and losses %2").arg(gen, 0, 'f', 6).arg(need, 0, 'f', 6)));
    // The report's own sums: series losses by branch, no-load by node shunt
    // and transformer GC.
    QVERIFY(std::fabs(sum(t.dp) - (t.sumDP - t.sumDPxx)) < 1e-9);
}

QStringList networkTotal(const C_URtask& t)
{
    for (const QStringList& r : t.potRows)
        if (r.value(0) == "Всего по сети")
            return r;
    return QStringList();
}

} // namespace

class TestMode2 : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void referenceNetworks_data();
    void referenceNetworks();
    void tightBalance_data() { referenceNetworks_data(); }
    void tightBalance();
    void features13Losses();
    void districtNetwork();
    void resultsNotWritten_data();
    void resultsNotWritten();
    void regimeWrittenAndAnalysedFromMemory_data();
    void regimeWrittenAndAnalysedFromMemory();
    void characterXmlCannotCarry();
    void valueItsReaderRefuses_data();
    void valueItsReaderRefuses();
    void stepsToTheProgressWindow_data();
    void stepsToTheProgressWindow();
};

void TestMode2::referenceNetworks_data()
{
    QTest::addColumn<QString>("net");
    for (const QString& net : TaskFiles::referenceNetworks())
        QTest::newRow(qPrintable(net)) << net;
}

void TestMode2::referenceNetworks()
{
    QFETCH(QString, net);
    TestWorkDir wd;
    QVERIFY(TaskFiles::copyLoadFlowFiles(wd, net));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(2, ""), 0);
    QCOMPARE(calculated.count(), 1);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(rec.count("report"), 0); // balanced: the overload page stays closed
    QVERIFY(wd.exists("html/" + steadyTitle + ".html"));
    QVERIFY(wd.exists("html/" + overloadTitle + ".html"));
    QVERIFY(wd.read("task.log").contains("Суммарное потребление - "));
    QVERIFY(wd.read("ur.log").contains("\n UR: Количество узлов - "));
    // The balance holds to the mismatches left and to the flows below 1 kW,
    // which the losses leave out (tightBalance: exactly).
    checkBalance(*t, 0.001 * t->sumPn);

    // The file as every window reads it: voltages in kV, angles in degrees.
    ReadRegim rg(wd.file("regim.xml"));
    QCOMPARE(rg.nUzl, t->nUzl);
    QCOMPARE(rg.nVtv, t->nVtv);
    QFile ref(fixturePath("loadflow/" + net + "/reference.csv"));
    QVERIFY(ref.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(ref.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size() - 1, rg.nUzl);
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(';');
        const int k = rg.uzlIndex.value(f[0], -1);
        QVERIFY(k >= 0);
        // The solution to 1e-4 of Unom and 0.01 degree, then the file's rounding.
        QVERIFY2(std::fabs(rg.u[k] - f[1].toDouble()) <= 1e-4 * rg.unom[k] + 0.005,
                 qPrintable(QString("node %1: u %2, reference %3").arg(f[0]).arg(rg.u[k]).arg(f[1])));
        QVERIFY2(std::fabs(rg.s[k] - f[2].toDouble()) <= 0.01 + 0.005,
                 qPrintable(QString("node %1: angle %2, reference %3").arg(f[0]).arg(rg.s[k]).arg(f[2])));
    }
}

// The chain of one regime with the iteration run to 1e-7 MW/kV: then the
// generation equals loads plus series plus no-load losses to the sum of
// those mismatches, which shows the flows and losses miss nothing.
void TestMode2::tightBalance()
{
    QFETCH(QString, net);
    TestWorkDir wd;
    QVERIFY(TaskFiles::copyLoadFlowFiles(wd, net));
    DialogRecorder rec;
    C_URtask t;
    pTaskPot = 1;
    t.takeModel(new ReadModel());
    t.pCalc = new C_URcalc;
    QCOMPARE(t.vvUR(), 0);
    C_URcalc& c = *t.pCalc;
    c.eps = 1e-7;
    QVERIFY(!c.contr());
    c.ickl();
    c.neut();
    QCOMPARE(c.status, 0);
    c.prnts();
    t.getUR();
    double bound = 0;
    for (double u : c.Unom)
        bound += 1e-7 * u;
    // On the 0.4 kV network the branch flows below 1 kW, which the losses
    // leave out, add up to 0.6 kW.
    if (net != "lv1197")
        checkBalance(t, bound);

    // At this tolerance the solution is the reference's own: whatever misses
    // at the default tolerance is where the iteration stops, not the model.
    QFile ref(fixturePath("loadflow/" + net + "/reference.csv"));
    QVERIFY(ref.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(ref.readAll()).split('\n', Qt::SkipEmptyParts);
    std::map<int, int> index;
    for (int k = 0; k < int(c.number.size()); ++k)
        index[c.number[k]] = k;
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(';');
        const int k = index.at(f[0].toInt());
        const double angle = 2 * std::atan(c.s[k]) * 180 / M_PI;
        QVERIFY2(std::fabs(c.U[k] - f[1].toDouble()) <= 1e-5 * c.Unom[k],
                 qPrintable(QString("node %1: u %2, reference %3").arg(f[0]).arg(c.U[k]).arg(f[1])));
        QVERIFY2(std::fabs(angle - f[2].toDouble()) <= 1e-3,
                 qPrintable(QString("node %1: angle %2, reference %3").arg(f[0]).arg(angle).arg(f[2])));
    }
    if (net != "features13")
        return;

    // Reference solution (tests/fixtures/loadflow/README.md), to its digits.
    const ReadModel& md = *t.pModel;
    QVERIFY(std::fabs(t.sumDP - t.sumDPxx - 0.5757) < 0.00006);
    QVERIFY(std::fabs(t.sumDPxx - 0.0825) < 0.00006);
    QVERIFY(std::fabs(sum(t.dPsch0) - 0.0282) < 0.00006);
    QVERIFY(std::fabs(sum(t.dPGC) - 0.0543) < 0.00006);
    QVERIFY(std::fabs(t.Pg[md.uzlRow(1)] - 22.758) < 0.0006);
    QVERIFY(std::fabs(t.Qg[md.uzlRow(1)] - 23.261) < 0.0006);
    QVERIFY(std::fabs(t.Qg[md.uzlRow(5)] - -6.949) < 0.0006);
}

void TestMode2::features13Losses()
{
    TestWorkDir wd;
    QVERIFY(TaskFiles::copyLoadFlowFiles(wd, "features13"));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(2, ""), 0);
    const ReadModel& md = *t->pModel;
    auto row = [&md](int number) { return md.uzlRow(number); };

    // Reference solution (tests/fixtures/loadflow/README.md): loads 52.10 MW,
    // series losses 0.5757 MW, no-load 0.0825 MW of which 0.0282 in node
    // shunts and 0.0543 in transformer GC, counted once at node 4, which has
    // a shunt of its own and starts transformer 12.
    QVERIFY(std::fabs(t->sumPn - 52.10) < 1e-9);
    const double series = t->sumDP - t->sumDPxx;
    QVERIFY2(std::fabs(series - 0.5757) < 0.002, qPrintable(QString::number(series, 'f', 6)));
    QVERIFY2(std::fabs(t->sumDPxx - 0.0825) < 0.0003, qPrintable(QString::number(t->sumDPxx, 'f', 6)));
    QVERIFY2(std::fabs(sum(t->dPsch0) - 0.0282) < 0.0002, qPrintable(QString::number(sum(t->dPsch0), 'f', 6)));
    QVERIFY2(std::fabs(sum(t->dPGC) - 0.0543) < 0.0002, qPrintable(QString::number(sum(t->dPGC), 'f', 6)));
    QVERIFY(std::fabs(sum(t->dPsch0) + sum(t->dPGC) - t->sumDPxx) < 1e-9);
    const double U4 = t->U[row(4)];
    QVERIFY(std::fabs(t->dPsch0[row(4)] - U4 * U4 * 2e-6) < 1e-12);
    checkBalance(*t, 0.01);

    const int slack = row(1);
    QVERIFY2(std::fabs(t->Pg[slack] - 22.758) < 0.01, qPrintable(QString::number(t->Pg[slack])));
    QVERIFY2(std::fabs(t->Qg[slack] - 23.261) < 0.05, qPrintable(QString::number(t->Qg[slack])));
    QVERIFY2(std::fabs(t->Qg[row(5)] - -6.949) < 0.05, qPrintable(QString::number(t->Qg[row(5)])));

    // The network row of the loss table shows the same figures.
    const QStringList total = networkTotal(*t);
    QCOMPARE(total.size(), 16);
    QVERIFY(std::fabs(total[5].toDouble() - series) < 1e-6);
    QVERIFY(std::fabs(total[6].toDouble() - t->sumDPxx) < 1e-6);
    QVERIFY(std::fabs(total[11].toDouble() - 52.10) < 1e-6);
}

void TestMode2::districtNetwork()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml", "taskparam.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("steady/") + f, f));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(2, ""), 0);
    QCOMPARE(calculated.count(), 1);
    QCOMPARE(rec.count(), 0);
    checkBalance(*t, 0.01);
    QCOMPARE(t->pCalc->status, 0);

    // The 10 kV load behind the 110/10 kV transformer stands in the 110 kV
    // row of its district (12 + 6 MW); the district has no 10 kV row.
    QStringList north;
    for (const QStringList& r : t->potRows) {
        QVERIFY(!r[0].startsWith("Северный РЭС <1>-до 20 кВ"));
        QVERIFY(!r[0].startsWith("Западный РЭС"));
        if (r[0] == "Северный РЭС <1>-110 кВ")
            north = r;
    }
    QCOMPARE(north.value(11), QString("18.0000000"));
    QVERIFY(north.value(13).toDouble() > 18); // the slack feeds the district and beyond
    // District 2 counts the autotransformer at its balance voltage 35 kV and
    // takes its start flow off the loads (Otp 2): 4 MW of node 4 minus ptk1.
    const int at = t->pModel->vtvRow("3");
    QStringList south;
    for (const QStringList& r : t->potRows)
        if (r[0] == "Южный РЭС-35 кВ")
            south = r;
    QVERIFY(!south.isEmpty());
    QVERIFY(std::fabs(south[11].toDouble() - (4 - t->ptk1[at])) < 1e-6);
    QVERIFY(t->ptk1[at] < 0); // power leaves the 110 kV node into the autotransformer

    const QString log = QString::fromUtf8(wd.read("task.log"));
    QVERIFY(log.contains("Вне районов region.xml (не вошли в строки районов): узлов -    1, "
                         "нагрузка -     1.50 МВт; ветвей -    1, потери - "));
    ReadRegim rg(wd.file("regim.xml"));
    QCOMPARE(rg.nUzl, 8);
    QCOMPARE(rg.nVtv, 8);
    const int k3 = rg.uzlIndex.value("3");
    QVERIFY(std::fabs(rg.s[k3] - 2 * std::atan(t->s[2]) * 180 / M_PI) < 0.006);
    QVERIFY(rg.s[k3] < -1); // behind 90 Ohm at 18 MW the angle is degrees, not hundredths
    QCOMPARE(rg.tip_uzl[rg.uzlIndex.value("1")], -2);
    QCOMPARE(rg.tip_uzl[rg.uzlIndex.value("5")], 1);
    QCOMPARE(rg.ptk1[rg.vtvIndex.value("8")], 0.0);
    const QString page = QString::fromUtf8(wd.read("html/" + steadyTitle + ".html"));
    QVERIFY(page.contains("Северный РЭС &lt;1&gt;-110 кВ"));
    QVERIFY(page.contains("Всего узлов = 8: ветвей = 8</h3></caption>\n</body></html>"));
}

void TestMode2::resultsNotWritten_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("message");
    QTest::newRow("regime file") << "regim.xml" << "Ошибка открытия файла regim.xml";
    QTest::newRow("page") << steadyTitle + ".html"
                          << "Ошибка записи файла html/" + steadyTitle + ".html";
}

void TestMode2::resultsNotWritten()
{
    QFETCH(QString, failing);
    QFETCH(QString, message);
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml", "taskparam.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("steady/") + f, f));
    wd.write("regim.xml", "прежний режим");
    wd.write("html/" + steadyTitle + ".html", "прежняя страница");
    DialogRecorder rec;
    SafeFile::setFailHook([failing](const QString& p) { return p.endsWith(failing); });
    std::unique_ptr<C_URtask> t(new C_URtask);
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(2, ""), 4);
    QCOMPARE(calculated.count(), 0);
    QCOMPARE(rec.texts(), QStringList{message});
    const QString log = QString::fromUtf8(wd.read("task.log"));
    QVERIFY(log.contains(message + "\n*** Ошибка расчета ***\n"));
    // Either failure leaves both as they were: a run changes all its
    // results or none.
    QCOMPARE(wd.read("regim.xml"), QByteArray("прежний режим"));
    QCOMPARE(wd.read("html/" + steadyTitle + ".html"), QByteArray("прежняя страница"));
}

void TestMode2::regimeWrittenAndAnalysedFromMemory_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("seed");
    QTest::newRow("300") << 300 << 3;
    QTest::newRow("1200") << 1200 << 11;
    QTest::newRow("2500") << 2500 << 1;
}

void TestMode2::regimeWrittenAndAnalysedFromMemory()
{
    // regim.xml is written without the toolkit's XML writer, and the
    // overload analysis of the same call takes the lines from memory: the
    // file must be the writer's byte for byte and the page the one a reading
    // of the file gives.
    QFETCH(int, nodes);
    QFETCH(int, seed);
    GeneratedNetwork net = generateNetwork(nodes, quint32(seed));
    // Texts the XML writer must escape, in names and ids.
    const QStringList odd = {"ПС \"Юг\" <110> & 'Север'", "a\tb\nc\rd", "  ", "\xF0\x9F\x98\x80 >",
                             "]]> &amp;"};
    for (int k = 0; k < odd.size(); ++k) {
        net.nodes[7 * k + 1][UzlCol::name] = QString::fromUtf8(odd[k].toUtf8());
        net.branches[11 * k + 2][VtvCol::name] = QString::fromUtf8(odd[k].toUtf8());
        net.branches[11 * k + 3][VtvCol::id] = "id " + QString::number(k) + odd[k];
    }
    TestWorkDir wd;
    QVERIFY(writeWorkDir(wd.path(), net));
    DialogRecorder rec;
    C_URtask t;
    QCOMPARE(t.mainUR(2, ""), 0);
    QVERIFY(!t.writtenLines); // the analysis took them

    const QByteArray file = wd.read("regim.xml");
    const int at = file.indexOf("created=\"") + 9;
    const QString created = QString::fromUtf8(file.mid(at, 19));
    QByteArray quick, plain;
    RegimeLines lines;
    QVERIFY(t.regimeFileText(quick, created, false, &lines));
    QVERIFY(t.regimeFileText(plain, created, true));
    QCOMPARE(plain, file);
    QCOMPARE(quick, file);

    const ReadRegim rg(wd.file("regim.xml"));
    QCOMPARE(lines.nVtv, rg.nVtv);
    QCOMPARE(lines.idV, rg.idV);
    QCOMPARE(lines.nameV, rg.nameV);
    QCOMPARE(lines.Node1, rg.Node1);
    QCOMPARE(lines.Node2, rg.Node2);
    QCOMPARE(lines.ptk1, rg.ptk1);
    QCOMPARE(lines.qtk1, rg.qtk1);
    QCOMPARE(lines.tok1, rg.tok1);
    QCOMPARE(lines.dp, rg.dp);
    QCOMPARE(lines.kz, rg.kz);
    QCOMPARE(lines.duvl, rg.duvl);

    const QByteArray fromMemory = wd.read("html/" + overloadTitle + ".html");
    QVERIFY(fromMemory.count("<tr BGCOLOR") > 0);
    t.AnalizRegim(); // nothing kept now: reads the file
    QCOMPARE(wd.read("html/" + overloadTitle + ".html"), fromMemory);
}

void TestMode2::characterXmlCannotCarry()
{
    // Both writers refuse such a text: the regime written before stays, and
    // the analysis reads that one.
    TestWorkDir wd;
    QVERIFY(writeWorkDir(wd.path(), generateNetwork(60, 5)));
    DialogRecorder rec;
    C_URtask t;
    QCOMPARE(t.mainUR(2, ""), 0);
    const QByteArray before = wd.read("regim.xml");
    for (QChar bad : {QChar(1), QChar(0xD800), QChar(0xFFFF)}) {
        t.pModel->nameV[4] = QString("Л") + bad;
        QByteArray text;
        QVERIFY(!t.regimeFileText(text, "01.01.2026 00:00:00", false));
        QVERIFY(!t.regimeFileText(text, "01.01.2026 00:00:00", true));
        t.SaveRegim();
        QCOMPARE(t.taskLog.last(), QString("Ошибка открытия файла regim.xml"));
        QCOMPARE(wd.read("regim.xml"), before);
        QVERIFY(!t.writtenLines);
    }
}

void TestMode2::valueItsReaderRefuses_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("slack generation past the limit") << "pg" << 1.2e9 << true;
    QTest::newRow("slack generation at the limit") << "pg" << 1e9 << false;
    QTest::newRow("negative flow past the limit") << "ptk1" << -3e9 << true;
    QTest::newRow("energy loss past the limit") << "wdp" << 5e12 << true;
}

// The regime writer writes nothing its own reader would refuse: such a
// value is named (file, element, attribute), the regime written before
// stays; up to the limit the file reads back as written.
void TestMode2::valueItsReaderRefuses()
{
    QFETCH(QString, attribute);
    QFETCH(double, value);
    QFETCH(bool, refused);
    TestWorkDir wd;
    QVERIFY(writeWorkDir(wd.path(), generateNetwork(60, 5)));
    DialogRecorder rec;
    C_URtask t;
    QCOMPARE(t.mainUR(2, ""), 0);
    const QByteArray before = wd.read("regim.xml");
    rec.clear();
    QString row;
    if (attribute == "pg") {
        t.Pg[0] = value;
        row = "узел " + t.pModel->numberText[0];
    } else {
        (attribute == "ptk1" ? t.ptk1 : t.wdp).resize(t.nVtv);
        (attribute == "ptk1" ? t.ptk1 : t.wdp)[3] = value;
        row = "ветвь " + t.pModel->id[3];
    }
    QByteArray text;
    QVector<BadNumber> bad;
    QCOMPARE(t.regimeFileText(text, "01.01.2026 00:00:00", false, nullptr, &bad), !refused);
    t.SaveRegim();
    if (!refused) {
        QVERIFY(bad.isEmpty());
        QCOMPARE(rec.texts(), QStringList());
        const ReadRegim rg(wd.file("regim.xml"));
        QVERIFY(rg.bad.isEmpty());
        QCOMPARE(rg.pg[0], value);
        return;
    }
    QCOMPARE(bad.size(), 1);
    QCOMPARE(badNumberLine(bad[0]), "Слишком большое число в файле regim.xml: " + row + ", столбец "
                                        + attribute + " = \"" + bad[0].text + "\"");
    // Nothing was written: the value is the computed regime's.
    const QString line = "Слишком большое число в рассчитанном режиме: " + row + ", " + attribute
                         + " = \"" + bad[0].text + "\"";
    QVERIFY(t.taskLog.contains(line));
    QVERIFY(!rec.texts().value(0).contains("regim.xml"));
    // The box tells the cause by the input first, then the cell refused.
    QCOMPARE(rec.count(), 1);
    const QStringList box = rec.texts().first().split('\n');
    QCOMPARE(box.first(), QString("Расчетный режим не записан: его значения вне пределов, которые "
                                  "программа читает (не более 1e9 по модулю)"));
    QVERIFY2(box.value(1).startsWith(row + ": "), qPrintable(box.value(1)));
    if (attribute == "pg")
        QVERIFY2(box.value(1).contains("; в расчете узла: Pn = "), qPrintable(box.value(1)));
    QCOMPARE(box.mid(box.size() - 2), (QStringList{line, "Результаты расчета не изменены"}));
    QCOMPARE(wd.read("regim.xml"), before);
    QVERIFY(t.resultsNotWritten);
    QVERIFY(!t.writtenLines);
}

void TestMode2::stepsToTheProgressWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shown");
    QTest::newRow("steady state") << 2 << true;
    QTest::newRow("load flow alone") << 1 << false;
    QTest::newRow("maximum loads") << 11 << false;
}

// A long steady-state run says in the progress window which of its steps
// runs, each once and in order; other modes that solve a regime keep to
// their own steps (none here).
void TestMode2::stepsToTheProgressWindow()
{
    QFETCH(int, mode);
    QFETCH(bool, shown);
    TestWorkDir wd;
    QVERIFY(writeWorkDir(wd.path(), generateNetwork(60, 5)));
    DialogRecorder rec;
    StepRecorder progress;
    C_URtask t;
    QCOMPARE(t.mainUR(mode, ""), 0);
    QStringList steps;
    if (shown) {
        const QStringList names{"чтение данных сети", "ввод режима",     "контроль данных",
                                "упорядочение узлов", "итерации режима", "потоки и потери",
                                "запись режима",      "анализ перегрузок"};
        for (int k = 0; k < names.size(); ++k)
            steps << QString("Расчет установившегося режима: %1 %2/8").arg(names[k]).arg(k);
    }
    QCOMPARE(progress.steps, steps);
}

VELMOR_TEST_MAIN_CORE(TestMode2)
#include "tst_mode2.moc"
