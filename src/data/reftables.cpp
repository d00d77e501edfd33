#include "reftables.h"

#include "dialogs.h"
#include "tablestore.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <QVector>
#include <QXmlStreamReader>

const QStringList attrRegion = {"number", "name", "print", "color"};

const QStringList KoronaKonstr = {
    "110ст-1х120", "110ст/2ц-1х120", "110жб-1х120", "110жб/2ц-1х120", "154-1х185",
    "154/2ц-1х185", "220ст-1х300", "220ст/2ц-1х300", "220жб-1х300", "220жб/2ц-1х300",
    "220-3х500", "330-2х400", "500-3х400", "500-8х300"};

const RefTableInfo katLinTable = {"kat_lin", "Wire", "katalog_wire", "katalog_wire", &attrLin};
const RefTableInfo katTrTable = {"kat_tr", "Obm_tr", "katalog_obm_tr", "katalog_obm_tr", &attrTR};
const RefTableInfo regionTable = {"region", "region", "regions", "Regions", &attrRegion};
const RefTableInfo koronaTable = {"korona", "korona", "kors", "Kors", &attrKor};

QVector<QStringList> readRefRows(const QString& fileName, const QString& elem,
                                 const QStringList& attrs, const QString& defaultText)
{
    QVector<QStringList> rows;
    const QString path = Velmor_PATH + fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (!xmlAttributeNamesOk(xml.attributes())) {
            xml.raiseError(QStringLiteral("Invalid XML name."));
            break;
        }
        if (xml.name() != elem)
            continue;
        rows.append(xmlRow(xml.attributes(), attrs, defaultText));
    }
    if (xml.hasError())
        Dialogs::warning("Файл поврежден -" + path);
    return rows;
}

namespace {

// Integer columns take whole numbers only: "120.5" is 0.
int toInt(const QString& s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : 0;
}

} // namespace

ReadKatLin::ReadKatLin()
{
    const QVector<QStringList> rows = readRefRows("kat_lin.xml", "Wire", attrLin, QString());
    int count = 0;
    for (const QStringList& r : rows) {
        Unom.push_back(cellDouble(r, LinCol::Unom));
        R.push_back(cellDouble(r, LinCol::R));
        X.push_back(cellDouble(r, LinCol::X));
        B.push_back(cellDouble(r, LinCol::B));
        S.push_back(toInt(r[LinCol::S]));
        KL.push_back(toInt(r[LinCol::KL]));
        name.push_back(r[LinCol::name]);
        nameIndex[r[LinCol::name]] = count++;
    }
}

ReadKatTR::ReadKatTR()
{
    const QVector<QStringList> rows = readRefRows("kat_tr.xml", "Obm_tr", attrTR, "0");
    int count = 0;
    for (const QStringList& r : rows) {
        Unom.push_back(cellDouble(r, TrCol::Unom));
        R.push_back(cellDouble(r, TrCol::R));
        X.push_back(cellDouble(r, TrCol::X));
        Px.push_back(cellDouble(r, TrCol::Px));
        Qx.push_back(cellDouble(r, TrCol::Qx));
        S.push_back(toInt(r[TrCol::S]));
        name.push_back(r[TrCol::name]);
        nameIndex[r[TrCol::name]] = count++;
    }
}

ReadRaion::ReadRaion()
{
    const QVector<QStringList> rows = readRefRows("region.xml", "region", attrRegion, "0");
    NumberCells cells(QStringLiteral("region.xml"));
    int count = 0;
    for (const QStringList& r : rows) {
        cells.row("район " + r[RegCol::number]);
        print.push_back(cells.whole(r, RegCol::print, attrRegion));
        number.push_back(r[RegCol::number]);
        name.push_back(r[RegCol::name]);
        color.push_back(r[RegCol::color]);
        numberIndex[r[RegCol::number]] = count++;
    }
    badNumbers = cells.bad();
}
