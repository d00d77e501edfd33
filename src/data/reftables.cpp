/*
 * Turns the reference XML files beside the network into numbers with a lookup by key. readRefRows
 * does the shared part: it gives each matching element as a row of texts in the order of the
 * attribute list passed in, so the LinCol, TrCol and RegCol positions index the cells. The three
 * constructors then convert the rows into parallel vectors, where one index is one row, and map
 * the key to that index. Cells that hold no number are gathered by NumberCells and copied out at
 * the end.
 */
#include "reftables.h"
#include "filenews.h"

#include "dialogs.h"
#include "tablestore.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <QVector>
#include <QXmlStreamReader>

// The order must match RegCol, because rows are read by position: cell 3 is "color".
const QStringList attrRegion = {"number", "name", "print", "color"};

// Files store the position in this list, so 10 means "220-3х500"; inserting or reordering entries
// would change the meaning of stored rows.
const QStringList KoronaKonstr = {
    "110ст-1х120", "110ст/2ц-1х120", "110жб-1х120", "110жб/2ц-1х120", "154-1х185",
    "154/2ц-1х185", "220ст-1х300", "220ст/2ц-1х300", "220жб-1х300", "220жб/2ц-1х300",
    "220-3х500", "330-2х400", "500-3х400", "500-8х300"};

// Only the address of an attribute list is kept, so these do not depend on that list being built
// first.
const RefTableInfo katLinTable = {"kat_lin", "Wire", "katalog_wire", "katalog_wire", &attrLin};
const RefTableInfo katTrTable = {"kat_tr", "Obm_tr", "katalog_obm_tr", "katalog_obm_tr", &attrTR};
const RefTableInfo regionTable = {"region", "region", "regions", "Regions", &attrRegion};
const RefTableInfo koronaTable = {"korona", "korona", "kors", "Kors", &attrKor};

QVector<QStringList> readRefRows(const QString& fileName, const QString& elem,
                                 const QStringList& attrs, const QString& defaultText,
                                 bool* damaged)
{
    QVector<QStringList> rows;
    // Cleared before the file is opened, so a missing file gives no rows and false, not damage.
    if (damaged)
        *damaged = false;
    const QString path = Velmor_PATH + fileName;
    FileNews::noteRead(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Checked before the element name, so a bad attribute name anywhere counts as damage. The
        // raised error makes hasError() true below, the same way out as for broken XML.
        if (!xmlAttributeNamesOk(xml.attributes())) {
            xml.raiseError(QStringLiteral("Invalid XML name."));
            break;
        }
        if (xml.name() != elem)
            continue;
        rows.append(xmlRow(xml.attributes(), attrs, defaultText));
    }
    if (xml.hasError()) {
        Dialogs::warning("Файл поврежден -" + path);
        if (damaged)
            *damaged = true;
    }
    return rows;
}

QString catalogueRowName(const QStringList& row)
{
    // Both catalogues keep the mark first and the class second; the
    // catalogue windows show one class at a time.
    return "марка " + cell(row, LinCol::name) + ", " + cell(row, LinCol::Unom) + " кВ";
}

ReadKatLin::ReadKatLin()
{
    const QVector<QStringList> rows =
        readRefRows("kat_lin.xml", "Wire", attrLin, QString(), &damaged);
    NumberCells cells("kat_lin.xml");
    int count = 0;
    for (const QStringList& r : rows) {
        // Names the row before its cells are read, so that a bad cell is listed under this row.
        cells.row(catalogueRowName(r));
        Unom.push_back(cells.number(r, LinCol::Unom, attrLin));
        R.push_back(cells.number(r, LinCol::R, attrLin));
        X.push_back(cells.number(r, LinCol::X, attrLin));
        B.push_back(cells.number(r, LinCol::B, attrLin));
        S.push_back(cells.whole(r, LinCol::S, attrLin));
        KL.push_back(cells.whole(r, LinCol::KL, attrLin));
        name.push_back(r[LinCol::name]);
        // With marks A, B, A the vectors hold three entries and the map gives A 2 and B 1.
        nameIndex[r[LinCol::name]] = count++;
    }
    bad = cells.bad();
}

ReadKatTR::ReadKatTR()
{
    // An absent attribute becomes "0" here, where the wire catalogue gets an empty text.
    const QVector<QStringList> rows = readRefRows("kat_tr.xml", "Obm_tr", attrTR, "0", &damaged);
    NumberCells cells("kat_tr.xml");
    int count = 0;
    for (const QStringList& r : rows) {
        cells.row(catalogueRowName(r));
        Unom.push_back(cells.number(r, TrCol::Unom, attrTR));
        R.push_back(cells.number(r, TrCol::R, attrTR));
        X.push_back(cells.number(r, TrCol::X, attrTR));
        Px.push_back(cells.number(r, TrCol::Px, attrTR));
        Qx.push_back(cells.number(r, TrCol::Qx, attrTR));
        S.push_back(cells.whole(r, TrCol::S, attrTR));
        // Not kept, but a catalogue that cannot say its windings is no
        // catalogue to estimate from.
        cells.whole(r, TrCol::Obm, attrTR);
        name.push_back(r[TrCol::name]);
        nameIndex[r[TrCol::name]] = count++;
    }
    bad = cells.bad();
}

ReadRaion::ReadRaion()
{
    // No damage flag is asked for; a broken file still brings the warning from readRefRows.
    const QVector<QStringList> rows = readRefRows("region.xml", "region", attrRegion, "0");
    NumberCells cells(QStringLiteral("region.xml"));
    int count = 0;
    for (const QStringList& r : rows) {
        cells.row("район " + r[RegCol::number]);
        print.push_back(cells.whole(r, RegCol::print, attrRegion));
        number.push_back(r[RegCol::number]);
        name.push_back(r[RegCol::name]);
        color.push_back(r[RegCol::color]);
        // The key is the text itself, so "1" and "01" are two districts.
        numberIndex[r[RegCol::number]] = count++;
    }
    badNumbers = cells.bad();
}
