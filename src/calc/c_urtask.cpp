#include "c_urtask.h"

#include "c_urcalc.h"
#include "cduexport.h"
#include "dialogs.h"
#include "lossmethods.h"
#include "readmodel.h"
#include "reftables.h"
#include "tablefiles.h"
#include "tablestore.h"
#include "tasksettings.h"
#include "urformat.h"
#include "vocabulary.h"

#include <QDateTime>
#include <climits>
#include <cmath>
#include <functional>

using UrFmt::f;
using UrFmt::i;

namespace {

// Settings the task reads, in the order of the settings table; a missing
// one takes the value the settings tab shows for it.
const QStringList& settingsAttrs = taskSettingNames;

// A whole number by the tables' rule ("7", "7.0", "7,0"); false for
// anything else.
bool wholeNumber(const QString& text, int& value)
{
    return wholeCell(text, value) == CellNumber::Number;
}

// Settings of whole numbers whose value the task takes as it stands (the
// period and the year have checks of their own).
bool wholeSetting(int k)
{
    return k == 0 || k == 9 || k == 11 || k == 17 || k == 18;
}

// Modes whose calculation or export takes the network from "uzl.xml" and
// "vtv.xml"; the design-scheme modes read network files of their own.
bool calculatesFromWorkingTables(int mode)
{
    switch (mode) {
    case 0: case 1: case 2: case 3: case 11: case 12: case 21: case 22: case 23: case 7777:
        return true;
    default:
        return false;
    }
}

bool isLossMode(int mode)
{
    switch (mode) {
    case 10: case 11: case 12: case 20: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

// Tables whose numbers only the corona and insulation losses take.
bool lossOnlyTable(const QString& file)
{
    return file == "korona.xml" || file == "kat_lin.xml" || file == "vtv.xml"
           || file == "distrkor.xml";
}

// Modes whose pages carry the corona and insulation losses of the task: the
// loss methods and every steady state (its structure of losses).
bool showsCoronaAndInsulation(int mode)
{
    return isLossMode(mode) || mode == 1 || mode == 2 || mode == 3;
}

} // namespace

C_URtask::C_URtask()
{
    for (int k = 0; k < 11; ++k)
        zero11 << 0.0;
    classU2 = {25, 45, 80, 130, 180, 250, 400, 600};
    const char* names[8] = {"до 20 кВ", "35 кВ", "60 кВ", "110 кВ",
                            "150 кВ", "220 кВ", "330 кВ", "500 кВ"};
    for (int k = 0; k < 8; ++k)
        className[k] = QString::fromUtf8(names[k]);
    tdCenter = "<td align='center'>";
    spanBold = "<span style=\" font-weight:600; \">";
    tdBold = tdCenter + spanBold;
    spanEnd = "</span></p>";
    trWhite = "<tr BGCOLOR = '#FFFFFF'>";
    holdResults();
    constructing = true;
    getini();
    constructing = false;
    // Pages of the insulation and corona losses wait for the run; without
    // them the steps write as they go until a run holds its results.
    if (resultHold->isEmpty())
        resultHold.reset();
}

C_URtask::~C_URtask()
{
    // A task that never ran keeps what its construction wrote.
    if (resultHold && !resultHold->commit())
        taskLog << "Ошибка записи файла " + resultHold->failedPath();
    resultHold.reset();
    delete pCalc;
    delete pModel;
}

void C_URtask::getini()
{
    print = 0;
    korPn = 1.0;
    korQn = 1.0;
    pQreg = 50.0;

    TableRead status = TableRead::Ok;
    QVector<UnknownAttribute> unknown;
    const ShablonTable table =
        ReadShablonXML("taskparam", settingsAttrs, "Params", &status, &unknown);
    if (status == TableRead::Damaged)
        damagedTables << "taskparam.xml";
    // "Temp" for "temp" would leave the setting at its default unseen: a
    // look-alike of a setting read here stops the calculation.
    for (const UnknownAttribute& u : unknown) {
        const BadNumber b = unknownAttribute("taskparam.xml", "строка " + QString::number(u.row),
                                             u.name, u.text, attrParams);
        (settingsAttrs.contains(b.meant) ? badNumbers : settingsOther).append(b);
    }
    const QStringList row = table.isEmpty() ? QStringList() : table.first();
    QStringList absent;
    double value[19];
    QString text[19];
    for (int k = 0; k < settingsAttrs.size(); ++k) {
        text[k] = cell(row, k).trimmed();
        if (text[k].isEmpty()) {
            value[k] = taskSettingDefault(settingsAttrs[k]);
            absent << settingsAttrs[k];
        } else {
            value[k] = tableNumber("taskparam.xml", "строка 1", settingsAttrs[k], text[k]);
            // Switches and the print level are whole numbers: "1.5" is none.
            int w = 0;
            if (wholeSetting(k) && numberCell(text[k], value[k]) == CellNumber::Number
                && wholeCell(text[k], w) != CellNumber::Number)
                badNumbers.append({"taskparam.xml", "строка 1", settingsAttrs[k], text[k],
                                   "Не целое число"});
        }
    }
    if (table.isEmpty())
        taskLog << "Нет настроек расчета (taskparam.xml), приняты значения по умолчанию";
    else if (!absent.isEmpty())
        taskLog << "В настройках расчета нет параметров " + absent.join(", ")
                       + ", приняты значения по умолчанию";

    // Integers as the settings tab writes them (a fraction was named).
    auto whole = [&](int k) {
        return int(qBound(double(INT_MIN), value[k], double(INT_MAX)));
    };
    print = whole(0);
    pQreg = value[1];
    korPn = value[2];
    korQn = value[3];
    kz = value[6];
    temp = value[7];
    kfor = value[8];
    useKf = whole(9);
    Tay = value[10];
    useTay = whole(11);
    kholi = value[12];
    tgfi = value[13];
    dPLin = value[14];
    dPtr = value[15];
    dPxx = value[16];
    Izol = whole(17);
    Korona = whole(18);

    // The period indexes the month lengths, the period names and the corona
    // split, so a hand-edited value outside them is refused, not clamped.
    period = int(taskSettingDefault("period"));
    year = int(taskSettingDefault("year"));
    int v = 0;
    if (!text[5].isEmpty()) {
        if (wholeNumber(text[5], v))
            year = v;
        else
            settingsError = "Неверный год в настройках расчета: " + text[5];
    }
    if (!text[4].isEmpty()) {
        if (wholeNumber(text[4], v) && v >= 0 && v <= 12)
            period = v;
        else
            settingsError = "Неверный расчетный период в настройках расчета: " + text[4]
                            + " (допустимо от 0 до 12)";
    }

    if (korPn != 1.0)
        taskLog << "Коэффициент коррекции активной нагрузки = " + f(korPn, 6, 2);
    if (korQn != 1.0)
        taskLog << "Коэффициент коррекции реактивной нагрузки = " + f(korQn, 6, 2);
    if (print == 0)
        taskLog << "Печать промежуточных результатов расчета отключена";

    if (settingsOk()) {
        days = monthDays[period];
        if (year % 4 == 0) {
            if (period == 1)
                days = 29;
            if (period == 12)
                days = 366;
        }
        if (print > 1)
            taskLog << "Расчетный период, дней = " + i(days, 3);
        periodText = Period[period] + " " + QString::number(year) + " года";
    } else {
        taskLog << settingsError;
    }

    status = TableRead::Ok;
    const ShablonTable regions =
        ReadShablonXML("region", {"number", "name", "print"}, "region", &status);
    if (status == TableRead::Damaged)
        damagedTables << "region.xml";
    for (const QStringList& r : regions) {
        raionIzol << zero11;
        raionKor << zero11;
        raionNumber << cell(r, 0);
        raionName << cell(r, 1);
        // The flag as a whole number ("1,0" is 1), empty as it stands.
        const QString flag = cell(r, 2).trimmed();
        int w = 0;
        double d = 0;
        const CellNumber n = wholeCell(flag, w);
        if (n == CellNumber::Bad)
            badNumbers.append({"region.xml", "район " + cell(r, 0), "print", flag,
                               numberCell(flag, d) == CellNumber::Number
                                   ? QStringLiteral("Не целое число")
                                   : QString()});
        raionPrint << (n == CellNumber::Number ? QString::number(w) : flag);
    }

    status = TableRead::Ok;
    const ShablonTable distr = ReadShablonXML("distrkor", attrDistrK, "Distr", &status);
    // The split counts only with corona losses on.
    if (status == TableRead::Damaged && Korona == 1)
        damagedTables << "distrkor.xml";
    if (!distr.isEmpty() && settingsOk()) {
        const QString share = cell(distr.first(), period).trimmed();
        // The corona losses of the period are this share of the year's:
        // "8.5" is 8.5 %, and a share that is not a number cannot be taken
        // for 0. Without corona losses nothing uses it.
        double v = 0;
        if (numberCell(share, v) == CellNumber::Number && v >= 0) {
            kDistr = v / 100.0;
        } else if (Korona == 1) {
            settingsError = "Неверная доля потерь на корону за период " + Period[period]
                            + " в distrkor.xml: \"" + share + "\"";
            taskLog << settingsError;
        }
    }

    if (!settingsOk() || !badNumbers.isEmpty() || !damagedTables.isEmpty())
        return;
    if (Izol == 1)
        CalcIzol();
    if (Korona == 1)
        CalcKorona();
}

double C_URtask::tauMaximum(double kzap, double T)
{
    return (0.667 * kzap + 0.333) * kzap * T * 1.04;
}

double C_URtask::tauAverage(double kzap, double T)
{
    return (0.333 / kzap + 0.667) * T * 1.03;
}

double C_URtask::tableNumber(const QString& file, const QString& row, const QString& column,
                             const QString& text)
{
    double v = 0;
    if (numberCell(text, v) == CellNumber::Bad)
        badNumbers.append({file, row, column, text.trimmed()});
    return v;
}

bool C_URtask::sharedTablesDamaged(const QStringList& files, const QString& what)
{
    bool any = false;
    for (const QString& file : damagedTables)
        if (files.contains(file)) {
            taskLog << "Файл " + file + " поврежден, " + what;
            any = true;
        }
    return any;
}

bool C_URtask::refuseBadNumbers(const QVector<BadNumber>& bad, const QString& outcome)
{
    if (bad.isEmpty())
        return false;
    for (const BadNumber& b : bad)
        taskLog << badNumberLine(b);
    Dialogs::warning(badNumbersText(bad, outcome));
    return true;
}

int C_URtask::lossHours(int lossMode, double& T, double& tau)
{
    T = days * 24;
    tau = 0;
    QString problem;
    if (lossMode == 11 && useTay != 0) {
        if (Tay > 0)
            tau = Tay;
        else
            problem = "Время максимальных потерь Tay = " + QString::number(Tay)
                      + " должно быть больше 0, расчет потерь невозможен";
    } else if (lossMode != 11 && useKf == 1 && kfor > 1.0) {
        tau = kfor * T * 1.03;
    } else if (kz > 0) {
        tau = lossMode == 11 ? tauMaximum(kz, T) : tauAverage(kz, T);
    } else {
        // A zero fill factor would divide by zero or silently give no losses.
        problem = "Коэффициент заполнения графика kz = " + QString::number(kz)
                  + " должен быть больше 0, расчет потерь невозможен";
    }
    if (problem.isEmpty())
        return 0;
    taskLog << problem;
    Dialogs::warning(problem);
    return 1;
}

int C_URtask::voltageClass(double Uk) const
{
    const double v = float(Uk);
    for (int c = 0; c < 8; ++c)
        if (classU[c] > v)
            return c;
    return -1;
}

int C_URtask::splitClass(double Uk) const
{
    for (int k = 0; k < classU2.size(); ++k)
        if (classU2[k] > Uk)
            return k;
    return 0;
}

QHash<QString, int> C_URtask::printedDistricts() const
{
    QHash<QString, int> rows;
    for (int d = 0; d < raionNumber.size(); ++d)
        if (raionPrint.value(d) == "1" && !rows.contains(raionNumber[d]))
            rows.insert(raionNumber[d], d);
    return rows;
}

QHash<QString, int> C_URtask::reportedDistricts() const
{
    QHash<QString, int> rows;
    for (int d = 0; d < raionNumber.size(); ++d)
        if (!raionPrint.value(d).isEmpty() && !rows.contains(raionNumber[d]))
            rows.insert(raionNumber[d], d);
    return rows;
}

void C_URtask::modelOfThisCall(int within)
{
    if (!(mode == within && pModel))
        takeModel(new ReadModel(QString()));
}

void C_URtask::takeModel(ReadModel* model)
{
    if (model != pModel)
        delete pModel;
    pModel = model;
    State.clear();
    WPg.clear();
    WQg.clear();
    WPn.clear();
    WQn.clear();
    if (!model)
        return;
    for (int b = 0; b < model->nVtv; ++b)
        State << model->State[b];
    for (int k = 0; k < model->nUzl; ++k) {
        WPg << model->WPg[k];
        WQg << model->WQg[k];
        WPn << model->WPn[k];
        WQn << model->WQn[k];
    }
}

void C_URtask::notBuilt(const QString& what)
{
    taskLog << "Недоступно в этой версии программы: " + what;
    ++missingSteps;
}

void C_URtask::holdResults()
{
    if (resultHold)
        return;
    const QString html = Velmor_PATH + "html/";
    const QString regim = Velmor_PATH + "regim.xml";
    const QString poteri = Velmor_PATH + "poteri.xml";
    resultHold.reset(new ResultHold([html, regim, poteri](const QString& path) {
        return path.startsWith(html) || path == regim || path == poteri;
    }));
}

void C_URtask::settleResults()
{
    if (!resultHold)
        return;
    if (result != 0) {
        // The previous results stay as they were; the logs say why.
        resultHold->drop();
    } else if (!resultHold->commit()) {
        QString file = resultHold->failedPath();
        if (file.startsWith(Velmor_PATH))
            file = file.mid(Velmor_PATH.size());
        const QString text = "Ошибка записи файла " + file + ", результаты расчета не изменены";
        taskLog << text;
        Dialogs::warning(text);
        result = ResultNotWritten;
    }
    resultHold.reset();
}

int C_URtask::runAlone(const QString& caption, void (C_URtask::*calc)())
{
    taskLog << "Старт расчета " + QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss");
    taskLog << caption;
    holdResults();
    // Only this run's page counts, never one an earlier step left.
    pageWritten = false;
    pageNotWritten = false;
    (this->*calc)();
    result = pageWritten && !pageNotWritten ? 0 : 1;
    settleResults();
    if (result > 0)
        taskLog << "*** Ошибка расчета ***";
    time = QDateTime::currentDateTime().toString("hh:mm:ss");
    taskLog << "Завершение работы " + time;
    SaveLog(Velmor_PATH + "task.log", taskLog);
    return result;
}

int C_URtask::mainUR(int mode_, QString name)
{
    mode = mode_;
    urName = name;
    result = 0;
    balanceBoxShown = false;
    korBoxShown = false;
    resultsNotWritten = false;
    writtenLines.reset();
    regimeLabel.clear();
    recoveredRegimes.clear();
    recoveredShort.clear();
    pageNotes.clear();
    energyNotes.clear();
    time = QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss");
    taskLog << "Старт расчета " + time;
    holdResults();

    // A step counts as failed when it says so or when a piece it needs is
    // not available (then nothing may pass for a result).
    auto failed = [this](int r) {
        if (r <= 0 && missingSteps > 0)
            r = 1;
        if (r > 0)
            result = r;
        return r > 0;
    };
    // A loss calculation drops the last result; the removal waits with the
    // other results and is undone with them when the run fails.
    auto removedPoteri = [this, &failed]() {
        if (removePoteri())
            return true;
        failed(ResultNotWritten);
        return false;
    };
    // Methods that report their own problems; one that stopped without a
    // result (or could not run: a missing piece) writes none.
    // Design schemes keep the last result until the new one is whole: a
    // scheme that cannot be solved stops the run with poteri.xml as it was.
    auto methodOfRegimes = [this, &failed, &removedPoteri](const std::function<int()>& run,
                                                           bool dropFirst = true) {
        if (dropFirst && !removedPoteri())
            return;
        if (failed(run()))
            return;
        SavePoteri();
        failed(resultsNotWritten ? ResultNotWritten : 0);
    };
    auto start = [this](const QString& caption, int taskType) {
        title = caption;
        if (!title.isEmpty())
            taskLog << title;
        pTaskPot = taskType;
    };

    if (!settingsOk()) {
        Dialogs::warning(settingsError);
        result = 1;
    } else {
        urStep(0);
        takeModel(new ReadModel(QString()));
    }
    bool refused = result != 0;
    if (!refused && calculatesFromWorkingTables(mode) && !pModel->damaged.isEmpty()) {
        // Only part of the network was read: stop before anything of an
        // earlier result is removed or replaced (the store has warned).
        for (const QString& file : pModel->damaged)
            taskLog << "Файл " + file + " поврежден, расчет не выполнен";
        refused = true;
    }
    if (!refused) {
        // Part of a reference table would pass for all of it (the store
        // has named the file).
        QStringList damaged;
        for (const QString& file : damagedTables)
            if (showsCoronaAndInsulation(mode) || !lossOnlyTable(file))
                damaged << file;
        for (const QString& file : damaged)
            taskLog << "Файл " + file + " поврежден, расчет не выполнен";
        refused = !damaged.isEmpty();
    }
    if (!refused && !LossMethods::prereadList(*this, mode))
        refused = true;
    if (!refused) {
        // A number cell that reads as none would be calculated as 0.
        QVector<BadNumber> bad;
        const bool working = calculatesFromWorkingTables(mode);
        for (const BadNumber& b : badNumbers)
            if ((showsCoronaAndInsulation(mode) || !lossOnlyTable(b.file))
                && !(working && b.file == "vtv.xml"))
                bad << b;
        if (working)
            bad += pModel->badNumbers;
        refused = mode == 7777 ? refuseBadNumbers(bad, cduNotWritten()) : refuseBadNumbers(bad);
    }
    if (!refused) {
        // Attributes that stand for no column read here change no result,
        // but the user should know the file holds them.
        QVector<BadNumber> other;
        if (calculatesFromWorkingTables(mode))
            other += pModel->otherAttributes;
        for (const auto& scheme : schemeModels)
            other += scheme.second->otherAttributes;
        other = settingsOther + other;
        if (!other.isEmpty()) {
            for (const BadNumber& b : other)
                taskLog << badNumberLine(b);
            Dialogs::warning(badNumbersText(other, QStringLiteral("Эти атрибуты не прочитаны")));
        }
    }
    if (!refused && !inputErrors.isEmpty()) {
        taskLog << inputErrors;
        Dialogs::warning(inputErrors.join("\n"));
        refused = true;
    }
    if (!refused && LossMethods::needsEnergies(mode)) {
        // Shares of a supply of zero are no losses; a district without
        // energies among others is named on the page.
        QStringList none;
        QStringList notes;
        if (calculatesFromWorkingTables(mode)) {
            if (!LossMethods::hasEnergies(*pModel))
                none << "В сети нет энергий нагрузки узлов за расчетный период (WPn, WQn)";
            else if (!LossMethods::districtsWithoutEnergies(*this, *pModel).isEmpty())
                notes << "Нет энергий нагрузки узлов за расчетный период (WPn, WQn) в районах: "
                             + LossMethods::districtsWithoutEnergies(*this, *pModel).join(", ");
        } else {
            for (const auto& scheme : schemeModels) {
                const ReadModel& md = *scheme.second;
                if (!md.damaged.isEmpty() || md.nUzl == 0)
                    continue;
                if (!LossMethods::hasEnergies(md))
                    none << "В расчетной схеме " + scheme.first
                                + " нет энергий нагрузки узлов за расчетный период (WPn, WQn)";
                else if (!LossMethods::districtsWithoutEnergies(*this, md).isEmpty())
                    notes << "Расчетная схема " + scheme.first
                                 + ": нет энергий нагрузки узлов за расчетный период (WPn, WQn) в районах: "
                                 + LossMethods::districtsWithoutEnergies(*this, md).join(", ");
            }
        }
        if (!none.isEmpty()) {
            for (QString& line : none)
                line += ", расчет потерь невозможен";
            taskLog << none;
            Dialogs::warning(none.join("\n"));
            refused = true;
        } else if (!notes.isEmpty()) {
            taskLog << notes;
        }
        energyNotes = notes;
    }
    if (refused) {
        pTaskPot = 0;
        result = 1;
    } else {
        htmlRows.clear();
        potSum.clear();
        postup = 0;
        pTaskPot = 0;
        pageNotes << energyNotes;
        double T = 0, tau = 0;
        switch (mode) {
        case 0:
            start(QString(), 0);
            CalcParam();
            if (damagedTables.contains(katTrTable.name + ".xml"))
                failed(1);
            else
                failed(resultsNotWritten ? ResultNotWritten : 0);
            break;
        case 1:
            start("Расчет установившегося режима", 1);
            failed(CalcPotEn());
            break;
        case 2:
            start("Расчет установившегося режима с выводом структуры потерь", 1);
            if (failed(CalcPotEn()))
                break;
            urStep(6);
            SaveRegim();
            // A regime whose page or file was not written must not pass
            // for a result: the old ones are still there.
            if (!failed(resultsNotWritten ? ResultNotWritten : 0))
                emit TaskCalculated();
            break;
        case 3:
            start("Расчет токов короткого замыкания", 1);
            if (!failed(CalcTKZ()))
                emit TaskCalculated();
            break;
        case 10:
            start("Расчет потерь электроэнергии по расчетным схемам методом максимальных нагрузок", 3);
            methodOfRegimes([this] { return CalcSxemes2(); }, false);
            break;
        case 11:
        case 12:
            if (mode == 11)
                start("Расчет потерь электроэнергии методом максимальных нагрузок", 1);
            else
                start("Расчет потерь электроэнергии методом средних нагрузок", 0);
            if (!removedPoteri())
                break;
            potRows.clear();
            if (failed(lossHours(mode, T, tau)) || failed(CalcPotEn()))
                break;
            SumPotEn(T, tau);
            PrintPotEn();
            SaveRegim();
            SavePoteri();
            failed(resultsNotWritten ? ResultNotWritten : 0);
            break;
        case 20:
            start("Расчет потерь электроэнергии по расчетным схемам методом средних нагрузок", 2);
            methodOfRegimes([this] { return CalcSxemes(); }, false);
            break;
        case 21:
            start("Расчет потерь электроэнергии с учетом отключений", 4);
            methodOfRegimes([this] { return CalcOtkl(); });
            break;
        case 22:
            start("Расчет потерь электроэнергии с учетом реверса", 5);
            methodOfRegimes([this] { return CalcRevers(); });
            break;
        case 23:
            start("Расчет потерь электроэнергии без учета транзитных перетоков", 6);
            methodOfRegimes([this] { return CalcTranzit(); });
            break;
        case 7777:
            start(QString(), 0);
            CDUexport();
            failed(0);
            break;
        default:
            break;
        }
    }

    settleResults();
    if (result > 0)
        taskLog << "*** Ошибка расчета ***";
    time = QDateTime::currentDateTime().toString("hh:mm:ss");
    taskLog << "Завершение работы " + time;
    SaveLog(Velmor_PATH + "task.log", taskLog);
    SaveLog(Velmor_PATH + "ur.log", urLog);
    // After a failed run the regime file is the old one.
    if (result == 0) {
        urStep(7);
        AnalizRegim();
    }
    // A regime the recovery changed must not pass for the network's own.
    // A method of many regimes may list many; the page and the task log
    // hold them all.
    if (result == 0 && !recoveredRegimes.isEmpty()) {
        const int shown = 10;
        QStringList lines = recoveredShort.mid(0, shown);
        if (recoveredRegimes.size() > shown)
            lines << "и еще строк: " + QString::number(recoveredRegimes.size() - shown)
                         + " (подробности в task.log)";
        Dialogs::warning(lines.join("\n"));
    }
    return result;
}

void openMethodOutcome(int result, const QString& page)
{
    if (result == 0)
        Dialogs::seam().openReport(page, true);
    else
        Dialogs::seam().openReport(QStringLiteral("task.log"), false);
}
