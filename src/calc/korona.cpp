// Corona losses of the 110-500 kV lines of the corona table: specific
// annual losses per construction, by weather shares or by the weather
// district, scaled to the line and to the period's share of the year;
// booked per district and voltage class as a mean power and reported per
// line.

#include "c_urtask.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "reftables.h"
#include "tablestore.h"
#include "vocabulary.h"

namespace {

const char* const pageTitle = "Расчет потерь электроэнергии на корону";

// Per construction (index of KoronaKonstr): reference cross-section of a
// phase, mm²; specific annual losses, thousand kWh per km, for a year of
// fair weather, rain, snow and hoarfrost; and for the weather districts 1-7.
struct Konstr {
    double Sref;
    double fair, rain, snow, frost;
    double district[7];
};

const Konstr konstr[14] = {
    {120, 0.013, 0.017, 0.04, 0.69, {1.07, 0.92, 0.8, 0.72, 0.66, 0.55, 0.85}},
    {120, 0.08, 0.13, 0.025, 0.47, {0.71, 0.61, 0.54, 0.48, 0.44, 0.37, 0.57}},
    {120, 0.018, 0.3, 0.06, 1.1, {1.71, 1.46, 1.28, 1.15, 1.06, 0.88, 1.36}},
    {120, 0.01, 0.17, 0.035, 0.61, {0.93, 0.8, 0.7, 0.63, 0.57, 0.48, 0.74}},
    {185, 0.12, 1.2, 0.35, 4.2, {7.2, 6.3, 5.5, 4.9, 4.6, 3.9, 5.7}},
    {185, 0.09, 0.87, 0.26, 3.06, {5.2, 4.6, 4.0, 3.6, 3.4, 2.9, 4.2}},
    {300, 0.3, 5.4, 1.5, 16.5, {19.4, 16.8, 14.8, 13.3, 12.2, 10.4, 15.3}},
    {300, 0.3, 5.0, 1.4, 15.4, {18.0, 15.6, 13.8, 12.4, 11.8, 9.7, 14.3}},
    {300, 0.4, 8.1, 2.0, 24.5, {28.1, 24.4, 21.5, 19.3, 17.7, 15.1, 22.2}},
    {300, 0.4, 6.7, 1.8, 20.5, {24.0, 20.7, 18.3, 16.5, 15.1, 12.9, 19.0}},
    {1500, 0.02, 0.27, 0.05, 0.98, {1.3, 1.1, 1.0, 0.9, 0.8, 0.7, 1.0}},
    {800, 0.8, 11.0, 3.3, 33.5, {50.1, 44.3, 39.9, 35.2, 32.1, 27.5, 39.8}},
    {1200, 2.4, 30.2, 9.1, 79.2, {130.3, 116.8, 106.0, 93.2, 84.2, 74.2, 103.4}},
    {2400, 0.1, 1.5, 0.5, 4.0, {6.6, 5.8, 5.2, 4.6, 4.1, 3.5, 5.1}}};

// Upper bound of a number column of a line: the editors' ranges, and for
// the section the largest reference section of the table.
double rangeTop(int col)
{
    switch (col) {
    case KorCol::urab: case KorCol::otkl: case KorCol::dl:
        return 9999;
    case KorCol::S:
        return 2400;
    case KorCol::konstr:
        return 13;
    default:
        return 100;
    }
}

// Highest operating voltage of the nominal class a construction is built
// for, kV (110, 154, 220, 330 and 500 kV lines).
double highestVoltage(int k)
{
    if (k <= 3)
        return 126;
    if (k <= 5)
        return 170;
    if (k <= 10)
        return 252;
    if (k == 11)
        return 363;
    return 525;
}

// Reference voltage of the formula for a working voltage, kV.
double referenceVoltage(double U)
{
    return U > 180 ? 220.0 : (U > 135 ? 154.0 : 110.0);
}

// The loss formula's factor of the working voltage.
double voltageFactor(double U)
{
    const double Un = referenceVoltage(U);
    return 6.88 * U * U / (Un * Un) - 5.88 * U / Un;
}

// Why the loss formula cannot take a working voltage on construction k:
// where its voltage factor is not positive it books negative losses, above
// the highest voltage of the class it grows without sense. Empty when it can.
QString voltageOutOfFormula(double U, int k)
{
    const double Un = referenceVoltage(U);
    const double Ku = voltageFactor(U);
    if (!(Ku > 0))
        return "Рабочее напряжение вне области формулы потерь на корону (коэффициент "
               "6.88x² - 5.88x при x = urab/" + QString::number(Un) + " не больше 0; для Un "
               + QString::number(Un) + " кВ напряжение должно быть больше "
               + QString::number(5.88 / 6.88 * Un, 'f', 1) + " кВ)";
    if (U > highestVoltage(k))
        return "Рабочее напряжение выше наибольшего рабочего напряжения "
               + QString::number(highestVoltage(k)) + " кВ конструкции " + KoronaKonstr.value(k);
    return QString();
}

} // namespace

void C_URtask::CalcKorona()
{
    // Settings or a share of the period that cannot be used give no page
    // (the corona window calls this directly).
    if (!settingsOk()) {
        Dialogs::warning(settingsError);
        return;
    }
    if (sharedTablesDamaged({"taskparam.xml", "region.xml", "distrkor.xml"},
                            "потери на корону не рассчитаны"))
        return;
    TableRead status = TableRead::Ok;
    QVector<UnknownAttribute> unknown;
    const ShablonTable rows =
        ReadShablonXML(koronaTable.name, attrKor, koronaTable.rowElem, &status, &unknown);
    if (status == TableRead::Damaged) {
        // Part of the lines would pass for all of them.
        damagedTables << "korona.xml";
        taskLog << "Файл korona.xml поврежден, потери на корону не рассчитаны";
        return;
    }
    // Every number of a line first: a cell that is none would give the line
    // no losses on a page that looks whole.
    const int badBefore = badNumbers.size();
    QVector<QVector<double>> num(rows.size(), QVector<double>(KorCol::Count));
    for (int n = 0; n < rows.size(); ++n)
        for (int col : {KorCol::urab, KorCol::otkl, KorCol::S, KorCol::konstr, KorCol::dl,
                        KorCol::npl, KorCol::w1, KorCol::w2, KorCol::w3}) {
            const QString row = "линия " + cell(rows[n], KorCol::name);
            const QString text = cell(rows[n], col);
            num[n][col] = tableNumber("korona.xml", row, attrKor[col], text);
            // A construction and a count of circuits are whole numbers:
            // "1.5" is neither. A weather share is taken as written.
            const bool whole = col == KorCol::konstr || col == KorCol::npl;
            int w = 0;
            double d = 0;
            if (whole && numberCell(text, d) == CellNumber::Number
                && wholeCell(text, w) != CellNumber::Number)
                badNumbers.append({"korona.xml", row, attrKor[col], text.trimmed(),
                                   QStringLiteral("Не целое число")});
            // The ranges of the window's editors: outside them the losses
            // grow without a bound (Ku is a square of the voltage). A
            // section goes up to the largest reference section of the
            // constructions, past the editor's 1000 mm².
            const double v = num[n][col];
            QString range;
            if ((col == KorCol::urab || col == KorCol::S) && !(v > 0 && v <= rangeTop(col)))
                range = "больше 0 до " + QString::number(rangeTop(col));
            else if (col != KorCol::urab && col != KorCol::S && !(v >= 0 && v <= rangeTop(col)))
                range = "от 0 до " + QString::number(rangeTop(col));
            if (!range.isEmpty() && numberCell(text, d) != CellNumber::Bad)
                badNumbers.append({"korona.xml", row, attrKor[col], text.trimmed(),
                                   "Значение вне допустимых пределов (" + range + ")"});
        }
    // A working voltage the formula does not serve, on a line whose numbers
    // are otherwise sound, is named with its district.
    for (int n = 0; n < rows.size(); ++n) {
        const double U = num[n][KorCol::urab];
        const double k = num[n][KorCol::konstr];
        int w = 0;
        if (!(U > 0 && U <= rangeTop(KorCol::urab)) || wholeCell(cell(rows[n], KorCol::konstr), w)
                != CellNumber::Number || w < 0 || w > 13 || k != w)
            continue;
        const QString why = voltageOutOfFormula(U, w);
        if (!why.isEmpty())
            badNumbers.append({"korona.xml",
                               "линия " + cell(rows[n], KorCol::name) + ", район "
                                   + cell(rows[n], KorCol::raion).trimmed(),
                               attrKor[KorCol::urab], cell(rows[n], KorCol::urab).trimmed(), why});
    }
    // A line of a district the list does not hold would be on this page
    // and in no district's losses.
    for (const QStringList& r : rows) {
        const QString raion = cell(r, KorCol::raion).trimmed();
        if (!raionNumber.contains(raion))
            badNumbers.append({"korona.xml", "линия " + cell(r, KorCol::name), attrKor[KorCol::raion],
                               raion, QStringLiteral("Района нет в списке районов (region.xml)")});
    }
    for (const UnknownAttribute& u : unknown) {
        const BadNumber b = unknownAttribute("korona.xml", "линия " + cell(rows.value(u.row - 1), KorCol::name),
                                             u.name, u.text, attrKor);
        if (b.meant.isEmpty())
            taskLog << badNumberLine(b);
        else
            badNumbers.append(b);
    }
    if (badNumbers.size() > badBefore) {
        if (!constructing)
            refuseBadNumbers(badNumbers.mid(badBefore));
        return;
    }
    auto whole = [](double v) { return int(qBound(-1e9, v, 1e9)); };
    const double D = days;
    // The loss rows turn the booked power back into energy over the hours
    // of the period, so the power is the period's mean: the rows then carry
    // the energy of this page, for a month and for the year alike.
    const double hours = 24.0 * days;

    QVector<double> energy;
    energy.reserve(rows.size());
    double totalE = 0, totalL = 0;
    int totalCircuits = 0;
    const QHash<QString, int> districts = reportedDistricts();
    for (int n = 0; n < rows.size(); ++n) {
        const QStringList& r = rows[n];
        const QVector<double>& v = num[n];
        const QString raion = cell(r, KorCol::raion);
        const double Uk = v[KorCol::urab];
        const double otkl = v[KorCol::otkl];
        const double S = v[KorCol::S];
        const int k = whole(v[KorCol::konstr]);
        const double L = v[KorCol::dl];
        const int npl = whole(v[KorCol::npl]);
        const double w1 = v[KorCol::w1];
        const double w2 = v[KorCol::w2];
        const double w3 = v[KorCol::w3];

        const double Un = referenceVoltage(Uk);
        const double Ku = voltageFactor(Uk);

        double E = 0;
        if (k < 0 || k >= 14) {
            taskLog << "Корона: линия " + cell(r, KorCol::name) + " - неизвестная конструкция "
                           + cell(r, KorCol::konstr) + ", потери не рассчитаны";
        } else {
            const Konstr& c = konstr[k];
            double Le = S * L / c.Sref * (D - otkl) / D;
            if (Le < 0)
                Le = 0;
            if (w1 + w2 + w3 == 0) {
                if (RaionKor >= 1 && RaionKor <= 7)
                    E = c.district[RaionKor - 1] * Ku * kDistr * Le;
                else
                    taskLog << "Корона: линия " + cell(r, KorCol::name)
                                   + " - нет данных для района по погоде "
                                   + QString::number(RaionKor) + ", потери не рассчитаны";
            } else {
                const double f = 100 - w1 - w2 - w3;
                E = (c.fair * f + c.rain * w1 + c.snow * w2 + c.frost * w3) * 0.01 * Le * Ku
                    * kDistr;
            }
        }
        const double P = E / hours;
        totalE += E;
        totalL += L;
        totalCircuits += npl;
        energy << E;

        const int cls = splitClass(Un);
        const int d = districts.value(raion, -1);
        if (d >= 0 && cls < raionKor[d].size())
            raionKor[d][cls] += P;
    }

    htmlRows.clear();
    htmlRows << "<th rowspan=\"3\"><br>Название</th>"
             << "<th rowspan=\"3\"><br>Район</th>"
             << "<th rowspan=\"3\">Рабочее<br>напряжение,<br>кВ</th>"
             << "<th rowspan=\"3\">Отключено,<br>дней</th>"
             << "<th rowspan=\"3\">Сечение<br>провода,<br>мм2</th>"
             << "<th rowspan=\"3\">Конструкция<br>линии</th>"
             << "<th rowspan=\"3\">Суммарная<br>длина<br>линий, км</th>"
             << "<th rowspan=\"3\">Количество<br>линий</th>"
             << "<th colspan=\"3\">Погодные условия, %</th>"
             << "<th rowspan=\"3\">Потери<br>эл.энергии,<br>тыс.кВтч</th></tr>\n"
             << "<tr><th rowspan=\"2\">Дождь</th>"
             << "<th rowspan=\"2\">Снег</th>"
             << "<th rowspan=\"2\">Изморозь</th></tr>"
             << "<tr></tr>\n";
    for (int n = 0; n < rows.size(); ++n) {
        const QStringList& r = rows[n];
        htmlRows << trWhite;
        for (int col = 0; col < attrKor.size(); ++col) {
            QString text = cell(r, col);
            if (col == KorCol::konstr) {
                const int k = whole(num[n][col]);
                if (k >= 0 && k < KoronaKonstr.size())
                    text = KoronaKonstr[k];
            }
            htmlRows << tdCenter << htmlEscape(text) << spanEnd;
        }
        htmlRows << tdCenter << QString::number(energy[n], 'f', 3) << spanEnd << "</tr>\n";
    }
    htmlRows << "<tr BGCOLOR = '#BBFFFF'>" << tdBold << "Всего" << spanEnd;
    for (int k = 0; k < 5; ++k)
        htmlRows << "<td></td>";
    htmlRows << tdBold << QString::number(totalL, 'f', 2) << spanEnd << tdBold
             << QString::number(totalCircuits) << spanEnd;
    for (int k = 0; k < 3; ++k)
        htmlRows << "<td></td>";
    htmlRows << tdBold << QString::number(totalE, 'f', 3) << spanEnd << "</tr>\n"
             << "</table>\n";
    writeReportPage(pageTitle, periodText, htmlRows, false);
}

int C_URtask::runKorona()
{
    return runAlone(pageTitle, &C_URtask::CalcKorona);
}
