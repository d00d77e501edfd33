// Generalised characteristic of the network: lines, their length and
// transformers with their rating, by district and voltage class.

#include "c_urtask.h"
#include "htmlbody.h"
#include "readmodel.h"
#include "reftables.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QHash>

namespace {

// Counts the model's branches by district and voltage class and writes the counts as an HTML
// table. Transformer ratings that belong to a winding other than the first are zeroed in the model
// beforehand, because the counting loop skips a transformer without a positive rating. One pass
// over the branches then raises district and network counters together, so the network rows are
// sums over the listed districts. Without a model, or with a damaged catalogue, the task ends
// before the old rows are cleared and no page is written.
const char* const pageTitle = "Обобщенная характеристика сети";

// trans3 and rating3 are a part of trans and rating, not an addition to them.
struct Counts {
    int lines = 0;
    double length = 0;
    int trans = 0;
    double rating = 0; // kVA
    int trans3 = 0;
    double rating3 = 0;

    bool any() const { return lines > 0 || trans > 0; }
};

} // namespace

void C_URtask::CalcParam()
{
    if (!pModel)
        return;
    ReadModel& md = *pModel;

    // A transformer entered winding by winding is rated once, by the branch
    // of its first winding.
    TableRead katRead = TableRead::Ok;
    const ShablonTable kat = ReadShablonXML(katTrTable.name, attrTR, katTrTable.rowElem, &katRead);
    if (katRead == TableRead::Damaged) {
        // Ratings of part of the catalogue would pass for all of them; the
        // store has named the file.
        damagedTables << katTrTable.name + ".xml";
        taskLog << "Файл " + katTrTable.name + ".xml поврежден, расчет не выполнен";
        return;
    }
    QHash<QString, QString> firstWinding;
    for (const QStringList& r : kat) {
        const QString mark = cell(r, TrCol::name);
        // The first catalogue row of a mark decides; later windings of the same mark must not
        // replace it.
        if (!firstWinding.contains(mark))
            firstWinding.insert(mark, cell(r, TrCol::Obm));
    }
    for (int b = 0; b < md.nVtv; ++b) {
        if (md.TR1[b] == 0)
            continue;
        // The mark in Info leads to the catalogue: a mark whose first row has winding "2" loses
        // its rating here, one with "1" or without an entry keeps it.
        const auto it = firstWinding.constFind(md.Info[b]);
        if (it != firstWinding.constEnd() && it.value() != "1")
            md.Sint[b] = 0;
    }

    const ReadRaion raion;
    const int nd = int(raion.number.size());

    // Branches by district text, each with its class, so that the counting
    // is one pass over the branches of each listed district.
    QHash<QString, QVector<int>> branchesOf;
    for (int b = 0; b < md.nVtv; ++b)
        branchesOf[md.raionV[b]].append(b);

    // Slots 0 to 7 are the voltage classes, slot 8 is the total of the district or network.
    QVector<QVector<Counts>> perDistrict(nd, QVector<Counts>(9));
    QVector<Counts> network(9);
    const QVector<int> none;
    for (int d = 0; d < nd; ++d) {
        for (int b : branchesOf.value(raion.number[d], none)) {
            // A branch without a class is left out of the totals too, so slot 8 stays the sum of
            // slots 0 to 7.
            const int c = voltageClass(md.UnomV[b]);
            if (c < 0)
                continue;
            Counts* entries[4] = {&perDistrict[d][c], &perDistrict[d][8], &network[c], &network[8]};
            if (md.TR1[b] == 0) {
                for (Counts* e : entries) {
                    ++e->lines;
                    e->length += md.L[b];
                }
                continue;
            }
            const int S = md.Sint[b];
            if (S <= 0)
                continue;
            // A ratio near one marks the branch as three-winding: 1.0 raises trans3 as well, 0.3
            // raises trans alone.
            const bool three = md.TR1[b] > 0.8 && md.TR1[b] < 1.2;
            for (Counts* e : entries) {
                ++e->trans;
                e->rating += S;
                if (three) {
                    ++e->trans3;
                    e->rating3 += S;
                }
            }
        }
    }

    htmlRows.clear();
    for (const char* head :
         {"Район", "Число линий", "суммарная длина<br>линий, км", "Всего<br>трансформаторов",
          "В том числе<br>трехобмоточных", "Суммарная мощность<br>трансформаторов, МВА",
          "В том числе<br>трехобмоточных, МВА"})
        htmlRows << tdBold << QString::fromUtf8(head) << spanEnd;

    // Ratings are summed in kVA and shown in MVA, so 2500 prints as 2.5.
    auto addRow = [this](const QString& open, const QString& caption, bool bold, const Counts& e) {
        const QString& td = bold ? tdBold : tdCenter;
        htmlRows << open << td << caption << spanEnd;
        for (const QString& v :
             {QString::number(e.lines), QString::number(e.length, 'f', 3),
              QString::number(e.trans), QString::number(e.trans3),
              QString::number(e.rating / 1000, 'f', 1), QString::number(e.rating3 / 1000, 'f', 1)})
            htmlRows << td << v << spanEnd;
        htmlRows << "</tr>";
    };

    for (int d = 0; d < nd; ++d) {
        // Slot 8 rises with each class slot, so an empty total means that the whole district is
        // empty.
        if (!perDistrict[d][8].any())
            continue;
        for (int c = 0; c < 9; ++c) {
            const Counts& e = perDistrict[d][c];
            if (!e.any())
                continue;
            if (c < 8)
                addRow(trWhite, htmlEscape(raion.name[d]) + " - " + className[c], false, e);
            else
                addRow(trWhite, "Всего по району", true, e);
        }
    }
    const QString green = "<tr BGCOLOR = '#EEFFDD'>";
    for (int c = 0; c < 9; ++c) {
        const Counts& e = network[c];
        if (!e.any())
            continue;
        if (c < 8)
            addRow(green, "Всего по cети - " + className[c], false, e);
        else
            addRow(green, "Всего по cети", true, e);
    }
    htmlRows << "</table>\n";
    writeReportPage(pageTitle, periodText, htmlRows, true);
}
