// Energy losses in the insulation of cable lines: specific losses by voltage
// and cross-section, booked per district and voltage class as a mean power
// and reported per cable.

#include "c_urtask.h"
#include "htmlbody.h"
#include "nettables.h"
#include "reftables.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QHash>

namespace {

// Both the heading of the page and the title handed to runAlone, so the two stay the same.
const char* const pageTitle = "Расчет потерь электроэнергии в изоляции кабельных линий";

// Upper bounds (exclusive) of the voltage bands, kV.
const double voltageBounds[9] = {8, 12, 17, 25, 45, 80, 130, 180, 550};
// Upper bounds (exclusive) of the cross-section bands, mm².
const int sectionBounds[15] = {12, 20, 30, 40, 60, 80, 100, 130, 160, 200, 250, 350, 450, 550, 2000};

// Specific losses, kWh per km and year. The 12-17 kV band has no values of
// its own from 450 mm² on; it equals the 17-25 kV band everywhere else, so
// it takes that band's values there too.
const double specificLoss[9][15] = {
    {140, 170, 260, 290, 330, 420, 550, 600, 670, 740, 830, 950, 1050, 1150, 1200},
    {330, 370, 550, 680, 750, 860, 990, 1080, 1170, 1280, 1670, 1900, 2100, 2300, 2500},
    {950, 1100, 1120, 1320, 1520, 1720, 1920, 2050, 2250, 2440, 2800, 3400, 3700, 4000, 4300},
    {950, 1100, 1120, 1320, 1520, 1720, 1920, 2050, 2250, 2440, 2800, 3400, 3700, 4000, 4300},
    {4000, 4000, 4000, 4000, 4000, 4040, 4450, 4660, 5260, 5460, 6200, 6700, 7300, 7900, 8500},
    {14000, 14000, 14000, 14000, 14000, 14000, 14000, 14500, 15000, 16000, 17500, 19000, 21000,
     24000, 28000},
    {25000, 25000, 25000, 25000, 25000, 25000, 25000, 26600, 27000, 29100, 32400, 35200, 37400,
     44400, 49300},
    {45000, 45000, 45000, 45000, 45000, 45000, 45000, 45000, 45000, 47000, 50000, 54000, 59000,
     64000, 69000},
    {80000, 80000, 80000, 80000, 80000, 80000, 80000, 80000, 80000, 80000, 80000, 80000, 90000,
     100000, 108000}};

// Takes the first band whose bound lies above U, so a voltage equal to a bound belongs to the next
// band: 10 kV gives band 1, 12 kV gives band 2. The bounds must stay in ascending order.
int voltageBand(double U)
{
    for (int k = 0; k < 9; ++k)
        if (voltageBounds[k] > U)
            return k;
    return 0;
}

// -1: too large for the table.
int sectionBand(int S)
{
    // The bounds are exclusive here too: 120 mm² passes 100 and stops at 130, which is band 7.
    for (int k = 0; k < 15; ++k)
        if (sectionBounds[k] > S)
            return k;
    return -1;
}

} // namespace

// Indexes the catalogue cables, then goes through the branches once, adding mean power to
// raionIzol and keeping the energies for the page. Bad cells are gathered along the way, and the
// page is written only when this run added none.
void C_URtask::CalcIzol()
{
    if (sharedTablesDamaged({"taskparam.xml", "region.xml"}, "потери в изоляции не рассчитаны"))
        return;
    // Numbers found bad before this point do not stop this calculation; only entries past this
    // size do.
    const int badBefore = badNumbers.size();
    // Cables of the catalogue by voltage text and mark.
    TableRead katRead = TableRead::Ok;
    const ShablonTable kat =
        ReadShablonXML(katLinTable.name, attrLin, katLinTable.rowElem, &katRead);
    if (katRead == TableRead::Damaged) {
        damagedTables << "kat_lin.xml";
        taskLog << "Файл kat_lin.xml поврежден, потери в изоляции не рассчитаны";
        return;
    }
    // A cable is found by its voltage as a number ("10", "10.0" and "10,0"
    // are one voltage) and its mark.
    auto voltageKey = [](double U, const QString& mark) {
        // 17 significant digits tell any two different doubles apart, so only equal voltages share
        // a key.
        return QString::number(U, 'g', 17) + "-" + mark;
    };
    // The value is a position in cableSection. When a voltage and mark occur twice, the later row
    // replaces the earlier one.
    QHash<QString, int> cableIndex;
    QVector<int> cableSection;
    for (const QStringList& r : kat) {
        const QString row = catalogueRowName(r);
        int kl = 0;
        const CellNumber klCell = wholeCell(cell(r, LinCol::KL), kl);
        if (klCell == CellNumber::Bad) {
            // A second read separates the two kinds of bad cell: a number that is not whole gets
            // that reason, anything else gets an empty one.
            double d = 0;
            badNumbers.append({"kat_lin.xml", row, "KL", cell(r, LinCol::KL).trimmed(),
                               numberCell(cell(r, LinCol::KL), d) == CellNumber::Number
                                   ? QStringLiteral("Не целое число")
                                   : QString()});
            continue;
        }
        if (kl != 1)
            continue;
        const double U = tableNumber("kat_lin.xml", row, "Unom", cell(r, LinCol::Unom));
        // The size before the append below is the index the section is about to get, so the insert
        // has to come first.
        cableIndex.insert(voltageKey(U, cell(r, LinCol::name)), cableSection.size());
        const double S = tableNumber("kat_lin.xml", row, "S", cell(r, LinCol::S));
        // The bounds keep the value within int, as converting a double beyond it is undefined. The
        // fraction is dropped: 95.5 is looked up as 95.
        cableSection << int(qBound(-1e9, S, 1e9));
    }

    TableRead vtvRead = TableRead::Ok;
    QVector<UnknownAttribute> unknown;
    const ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch", &vtvRead, &unknown);
    if (vtvRead == TableRead::Damaged) {
        // The cables of part of the network would pass for all of them.
        taskLog << "Файл vtv.xml поврежден, потери в изоляции не рассчитаны";
        return;
    }
    const QHash<QString, int> districts = printedDistricts();

    struct Counted {
        int row;
        double E;
    };
    // Rows for the page, by index into vtv. They wait here because a bad number in a later branch
    // still cancels the page.
    QVector<Counted> counted;
    double totalL = 0, totalE = 0;
    for (int b = 0; b < vtv.size(); ++b) {
        const QStringList& r = vtv[b];
        // Records a bad cell and lets the loop go on, so one run names the bad cells of all the
        // branches it reads.
        auto number = [&](int col) {
            double v = 0;
            if (numberCell(cell(r, col), v) == CellNumber::Bad)
                badNumbers.append({"vtv.xml", "ветвь " + cell(r, VtvCol::id), attrVtv[col],
                                   cell(r, col)});
            return v;
        };
        // TR1 is read first and so checked on every branch. Unom and L are read only past this
        // test, so a bad cell there in a skipped branch does not stop the calculation.
        if (number(VtvCol::TR1) != 0 || cell(r, VtvCol::State) != NetCode::stateOn
            || cell(r, VtvCol::Info).isEmpty())
            continue;
        const double Uk = number(VtvCol::Unom);
        const double L = number(VtvCol::L);
        const int band = voltageBand(Uk);
        const int cls = splitClass(Uk);
        const int district = districts.value(cell(r, VtvCol::raion), -1);
        // A branch of a district outside the printed ones counts neither in the losses nor in the
        // totals.
        if (district < 0)
            continue;

        const auto it = cableIndex.constFind(voltageKey(Uk, cell(r, VtvCol::Info)));
        if (it == cableIndex.constEnd())
            continue;
        const int sBand = sectionBand(cableSection[it.value()]);
        if (sBand < 0)
            continue;

        // For 2 km at 10 kV and 120 mm² the table gives 1080, so a = 1080 * 2 / 8640000 = 0.00025.
        // Over 30 days E below is 24 * 0.00025 * 30 = 0.18 thousand kWh.
        const double a = specificLoss[band][sBand] * L / 8640000.0;
        // A class past the end of the district's list is not booked there, yet the cable still
        // appears on the page and in its totals.
        if (cls < raionIzol[district].size())
            raionIzol[district][cls] += a;
        const double E = 24 * a * days;
        counted.append({b, E});
        totalL += L;
        totalE += E;
    }
    // An attribute that may stand for a column read here leaves it empty.
    static const QVector<int> read{VtvCol::TR1, VtvCol::State, VtvCol::Info, VtvCol::Unom,
                                   VtvCol::L, VtvCol::raion};
    for (const UnknownAttribute& u : unknown) {
        const BadNumber b = unknownAttribute("vtv.xml", "ветвь " + cell(vtv.value(u.row - 1), VtvCol::id),
                                             u.name, u.text, attrVtv);
        // Only a likely misspelling of a column used above stops the calculation; the others are
        // just logged. A name with no match gives index -1, which is not in the list.
        if (read.contains(int(attrVtv.indexOf(b.meant))))
            badNumbers.append(b);
        else
            taskLog << badNumberLine(b);
    }
    if (badNumbers.size() > badBefore) {
        // While constructing is set, the refusal is not raised here; the entries stay in
        // badNumbers.
        if (!constructing)
            refuseBadNumbers(badNumbers.mid(badBefore));
        return;
    }

    htmlRows.clear();
    htmlRows << "<th rowspan=\"3\"><br>Название линии</th>"
             << "<th rowspan=\"3\"><br>Район</th>"
             << "<th rowspan=\"3\">Номинальное<br>напряжение,<br>кВ</th>"
             << "<th rowspan=\"3\">Марка<br>провода</th>"
             << "<th rowspan=\"3\">Суммарная<br>длина<br>линий, км</th>"
             << "<th rowspan=\"3\">Потери<br>эл.энергии,<br>тыс.кВтч</th></tr>\n"
             << "<tr></tr>\n"
             << "<tr></tr>\n";
    for (const Counted& c : counted) {
        const QStringList& r = vtv[c.row];
        htmlRows << trWhite;
        for (int col : {int(VtvCol::name), int(VtvCol::raion), int(VtvCol::Unom),
                        int(VtvCol::Info), int(VtvCol::L)})
            htmlRows << tdCenter << htmlEscape(cell(r, col)) << spanEnd;
        htmlRows << tdCenter << QString::number(c.E, 'f', 3) << spanEnd << "</tr>\n";
    }
    // Three empty cells stand under district, voltage and mark, so the sums fall under length and
    // energy. A new column needs a change here as well.
    htmlRows << "<tr BGCOLOR = '#BBFFFF'>" << tdBold << "Всего" << spanEnd << "<td></td>"
             << "<td></td>"
             << "<td></td>" << tdBold << QString::number(totalL, 'f', 2) << spanEnd << tdBold
             << QString::number(totalE, 'f', 3) << spanEnd << "</tr>\n"
             << "</table>\n";
    writeReportPage(pageTitle, periodText, htmlRows, false);
}

int C_URtask::runIzol()
{
    return runAlone(pageTitle, &C_URtask::CalcIzol);
}
