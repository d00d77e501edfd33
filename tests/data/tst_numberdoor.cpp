// Every number the program takes from one of its files goes through
// numberCell or wholeCell (src/data/tablestore). This test lists every other
// place in the sources that turns text into a number, each with the reason
// it reads no file of ours; a new one fails here until it is routed through
// the door or added with its reason.

#include "cduimport.h"
#include "lossarchive.h"
#include "nettables.h"
#include "readmodel.h"
#include "readregim.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

namespace {

// One permitted conversion. everyConversionIsListed accepts a line when its file equals file and
// the line contains snippet; everyListedConversionStillExists looks the other way and fails when
// the snippet has gone from that file. Rewording a listed line, even its spacing, therefore means
// editing the entry too.
struct Allowed {
    // Compared for equality with the relative path Qt gives, so it is written with forward slashes
    // on every platform.
    const char* file;    // under src/
    // One entry covers each line of the file that contains this text, so it should be long enough
    // to single out the call meant. It must fit on one source line, because lines are matched one
    // at a time.
    const char* snippet; // part of the line
    // For the reader of the table; the checks neither compare it nor print it.
    const char* why;
};

// Conversions of text that is no cell of a file.
const Allowed allowed[] = {
    // The door itself.
    {"data/tablestore.cpp", "v = t.toDouble(&ok);", "numberCell"},
    {"data/tablestore.cpp", "v = s.toDouble(&ok);", "numberCell, a comma made the point"},
    {"data/tablestore.cpp", "std::from_chars(buf, buf + n, v)", "numberCell, a plain decimal"},
    // Numbers the program formats itself and reads back to round them.
    {"data/cduexport.cpp", "QString::number(x, 'g', p).toDouble()", "a field's own rounding"},
    {"data/cduexport.cpp", "bestError = std::fabs(s.toDouble() - d);", "a field's own rounding"},
    {"data/cduexport.cpp", "const double error = std::fabs(s.toDouble() - d);", "a field's own rounding"},
    {"data/sxemafile.cpp", "!same(t.toDouble())", "a place it formatted itself, read back to check its digits"},
    {"data/cduexport.cpp", "s.midRef(e + 1).toInt()", "the exponent of a number it formatted"},
    {"tables/dsbdelegate.cpp", "QString::number(v, 'f', decimals()).toDouble()", "rounding to the column"},
    {"tables/dsbdelegate.cpp", "const double v = s.toDouble(&ok);", "text the user types"},
    {"tables/dsbdelegate.cpp", "plainNumber(v.toDouble())", "a value of the cell's model"},
    {"tables/dsbdelegate.cpp", "plainNumber(value.toDouble())", "a value of the cell's model"},
    {"results/arxivreport.cpp", "QString::number(v, 'f', 3).toDouble()", "rounding to three decimals"},
    // Values held by widgets and models, not text of a file.
    {"tables/choicedelegate.cpp", "index.data(Qt::EditRole).toInt()", "a choice's index in the model"},
    {"tables/tablegrid.cpp", "data(ChoiceRole).toInt()", "a choice's index in the model"},
    {"tables/tablegrid.cpp", "? value.toInt()", "a choice's index in the model"},
    {"tables/tablegrid.cpp", "it->data(Qt::EditRole).toInt()", "a choice's index in the model"},
    {"diagram/cparam.cpp", "box->property(shownProp).toDouble()", "a property of a spin box"},
    {"diagram/cgraph_dms.cpp", "fontSizeCombo->currentText().toInt()", "a size picked in a list"},
    {"diagram/cgraph_dms.cpp", "scale.left(scale.indexOf('%')).toDouble()", "a scale picked in a list"},
    {"regime_view/cregimshow.cpp", "scale.left(scale.indexOf(tr(\"%\"))).toDouble()", "a scale picked in a list"},
    {"results/cdlgregim.cpp", "text().toDouble(&ok1)", "sorting the shown cells, written by the program"},
    {"results/cdlgregim.cpp", "other.text().toDouble(&ok2)", "sorting the shown cells, written by the program"},
    {"results/cdlgregim.cpp", "m_key = text().toDouble(&ok);", "sorting the shown cells, written by the program"},
    // Texts of the program's own.
    {"diagram/diagramedit.cpp", "U_noms[index].toDouble()", "the fixed voltage list"},
    {"diagram/diagramedit.cpp", "guidBranch().toInt()", "an id the editor made"},
    {"diagram/diagramedit.cpp", "guidNode().toInt()", "a number the editor made"},
    // The node type column holds a text code ("БУ"); the diagram keeps its
    // own codes and draws no number from it.
    {"diagram/diagramhistory.cpp", "cell(r, UzlCol::type).toInt()", "node type code"},
    {"diagram/diagramhistory.cpp", "cell(m_Uzl[i], UzlCol::type).toInt()", "node type code"},
    // The structure of a workbook and of a page, not their cells.
    {"report/xlsxbook.cpp", "toUShort(&ok, 16)", "an escaped character of a workbook string"},
    {"report/xlsxbook.cpp", "value(\"activeTab\").toInt(&ok)", "the workbook's open sheet, bounded"},
    {"report/xlsxbook.cpp", "value.trimmed().toInt(&ok)", "a shared-string index, bounded"},
    {"report/xlsxbook.cpp", "value.trimmed().toDouble(&ok)",
     "a numeric cell as the workbook stores it; the energies import checks it by the door"},
    {"report/view/cviewhtml.cpp", "toUInt(nullptr, 16) : name.mid(1).toUInt()", "a character entity of a page"},
    {"report/view/paperfit.cpp", "toUInt(nullptr, 16) : name.mid(1).toUInt()", "a character entity of a page"},
};

// Lines that name a node key column (a node's number, a branch's ends, the
// regime's and the diagram's node ids) without reading it through
// nodeNumberCell or nodeKey, per file, with the reason. A new one, or one
// more in a file, fails until it goes through the door or is counted here.
struct KeyFile {
    const char* file;
    // An upper limit: more lines than this fail, fewer pass. A file that is not in the table has a
    // limit of 0.
    int lines;
    const char* why;
};

// The counts do not depend on where the lines stand, so moving code within a file changes nothing
// here. With 2 for calc/saveregim.cpp, a third line that names a key column without a door call on
// it fails the test.
const KeyFile nodeKeyFiles[] = {
    {"calc/saveregim.cpp", 2, "writes the keys the model read by the door"},
    {"data/cduimport.cpp", 3, "writes the whole numbers a card holds"},
    {"data/readmodel.cpp", 3, "names the row of a cell as the file has it"},
    {"data/readregim.cpp", 3, "attribute names; the values go through nodeId"},
    {"data/sxemafile.cpp", 2, "names the row of a cell as the file has it; the bus key column the "
                              "writer puts through nodeKey"},
    {"results/cdlgregim.cpp", 2, "names the row as the node table has it; the save finds rows by "
                                 "the node table's own text"},
    // The diagram editor writes into its tables the numbers it makes and
    // the keys of its buses, both whole already; its save door finds the
    // rows of the node table it read, in that same file.
    {"diagram/cgraph_dms.cpp", 1, "the key column handed to a look for rows added, whose texts "
                                  "equal in place are the same key and the others go through nodeKey"},
    {"diagram/diagramedit.cpp", 21, "new node numbers above those read by nodeNumberCell, rows the "
                                    "editor writes with whole numbers, rows named as the file has them, "
                                    "columns handed to renumberNodes (which reads them by nodeKey)"},
    {"diagram/diagramhistory.cpp", 3, "names the row of a cell as the file has it; compares the texts of branch ends"},
    {"diagram/diagrammodel.cpp", 1, "a label's name from a diagram row whose key ReadSxem took by "
                                    "nodeKey"},
    // The editing windows key their rows by the cell's text within their
    // own table; lookups in another file go through nodeKey.
    {"tables/cdlgtblbalance.cpp", 4, "the balance window's columns"},
    {"tables/cdlgtblener.cpp", 6, "the energies window's columns and row names"},
    {"tables/cdlgtblener_xlsx.cpp", 1, "a number that is no whole number keeps its text in the workbook"},
    {"tables/ctblbranches.cpp", 2, "the branch window's columns"},
    {"tables/ctblnodes.cpp", 5, "the node window's columns and row names"},
    {"tables/netchecks.cpp", 3, "the check lines show numbers as the table has them"},
};

QString sourceRoot()
{
    // The path is fixed when the test is compiled, so the scans need the source tree at that place
    // when they run. absolutePath also resolves the ".." parts.
    return QDir(QStringLiteral(VELMOR_FIXTURES "/../../src")).absolutePath();
}

} // namespace

namespace {

// Ends with a line break and holds no element. It heads the documents built below and serves alone
// as an archive that has a declaration and nothing else.
const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// node31 is raw attribute text and must supply the id of the second node; node2 is the bare value
// of the branch's Node2; line is raw text added to the branch. The defaults leave the branch
// intact, ending at node 31.
QByteArray regime(const QByteArray& node31, const QByteArray& node2 = "31", const QByteArray& line = "")
{
    return decl + "<estimated_regim created=\"x\" modeling_authority=\"VESKA-14\">\n"
                  "  <Nodes id=\"10\" name=\"ПС Луговая 110 кВ\" unom=\"110\" u=\"114.06\"/>\n"
                  "  <Nodes " + node31 + " name=\"ПС Северная 10 кВ\" unom=\"10\" u=\"10.4\"/>\n"
                  "  <Lines id=\"9\" name=\"Т-1\" unom=\"110\" ptk1=\"1.5\" tok2=\"7.9\" imax=\"600\" "
                  "Node1=\"10\" Node2=\"" + node2 + "\" " + line + "/>\n</estimated_regim>\n";
}

// The root as the writer stamps it: its attributes are no row's.
QByteArray diagram(const QByteArray& y, const QByteArray& key = "3")
{
    // y is a whole attribute, name included, so that a case can misspell the name. key is only the
    // value between the quotes.
    return decl + "<OS_sxemes created=\"x\" modeling_authority=\"TARNO\" background-color=\"RGB(0,0,0)\">\n"
                  "  <Node x=\"10\" " + y + " w=\"5\" h=\"40\" key=\"" + key
           + "\"/>\n</OS_sxemes>\n";
}

// Node 1 is fixed. The argument is the raw number attribute of the second node, with whatever else
// a case adds to it.
QByteArray nodes(const QByteArray& number31)
{
    return decl + "<Nodes>\n  <Node number=\"1\" type=\"БУ\" Unom=\"110\" U=\"115\"/>\n"
                  "  <Node " + number31 + " Unom=\"10\" Pn=\"2\"/>\n</Nodes>\n";
}

// NE is fixed at 31, so cells has to bring NB along with the BC under test.
QByteArray branches(const QByteArray& cells)
{
    return decl + "<Branches>\n  <Branch id=\"9\" NE=\"31\" R=\"1\" X=\"2\" " + cells
           + "/>\n</Branches>\n";
}

// lin goes into the data row and heading into the tag of the record above it. Period 2 is shown as
// March, so periods count from 0, and type 0 takes the first entry of TaskDescr.
QByteArray archive(const QByteArray& lin, const QByteArray& heading = "")
{
    return decl + "<ArxivPot created=\"x\" modeling_authority=\"TARNO\">\n"
                  " <PoteriEn period=\"2\" year=\"2026\" type=\"0\" " + heading + ">\n"
                  "  <RaionU name=\"Итого\" id=\"1\" unom=\"110\" " + lin
           + " pot_tr=\"1.5\"/>\n </PoteriEn>\n</ArxivPot>\n";
}

QByteArray cards(const QByteArray& pn)
{
    // A card is an 8-character head followed by fields of 8 characters, each set to the right. A
    // blank field still takes its 8 places: for node 20 the head fills 1 to 8, "20" 9 to 16,
    // "10.5" 17 to 24 and pn 25 to 32. rightJustified does not shorten, so a longer text would
    // push the later fields out of place.
    auto card = [](const QString& head, const QStringList& fields) {
        QString line = head;
        for (const QString& f : fields)
            line += f.rightJustified(8);
        return (line + '\n').toUtf8();
    };
    // The fourth field from the end of the first node card and its neighbours are blank, which is
    // how node 10 comes to have no load of its own, while node 20 takes the value under test.
    return card("0102    ", {"", "", "10", "115"}) + card("0201   0", {"10", "110", "", "", "", "", "115"})
           + card("0201   0", {"20", "10.5", pn, "", "", "", "10.5"}) + "7777\n"
           + card("0301    ", {"10", "20", "0.5", "1.1", "0", "0.0955"}) + "7777\n0\n";
}

// Uses the program's own wording, so the expected lists check the message text together with what
// was found.
QStringList badLines(const QVector<BadNumber>& bad)
{
    QStringList l;
    for (const BadNumber& b : bad)
        l << badNumberLine(b);
    return l;
}

// What the program's own reader of the file kind makes of file: the values
// a wrong reading would change, the cells and attributes it names.
QStringList reading(TestWorkDir& wd, const QString& file, const QByteArray& bytes)
{
    // The order of entries is part of the result: values first, then damage, then bad numbers,
    // then unknown attributes. The expected lists in fileKinds_data follow it.
    QStringList out;
    if (file == "regim.xml") {
        wd.write(file, bytes);
        const ReadRegim r(wd.file(file));
        // A node that is not usable shows no value, so a number that was taken wrongly cannot pass
        // for a good one.
        for (int k = 0; k < r.nUzl; ++k)
            out << "узел " + r.id[k] + (r.nodeOk(k) ? ": u=" + QString::number(r.u[k]) : ": без данных");
        // Only the second end is looked up among the nodes, since that is the one the cases
        // change. A branch can lack its node and its data at once; both remarks are then added.
        for (int j = 0; j < r.nVtv; ++j)
            out << "ветвь " + r.idV[j] + ": " + r.Node1[j] + "-" + r.Node2[j]
                       + (r.uzlIndex.contains(r.Node2[j]) ? "" : " (нет узла)")
                       + (r.lineOk(j) ? "" : ", без данных");
        if (r.damaged)
            out << "поврежден";
        return out + badLines(r.bad) + badLines(r.otherAttributes);
    }
    if (file == "Sxema_base.xml") {
        wd.write(file, bytes);
        // The reader is given no path: it finds Sxema_base.xml in the working directory, where the
        // line above has put it.
        const ReadSxem s(false);
        // value gives an empty text for a column that a short row does not have, where indexing
        // would fail.
        for (const QStringList& n : s.nodes)
            out << "шина " + n.value(SxNodeCol::key) + ": y=" + n.value(SxNodeCol::y);
        if (s.status == SxemaRead::Damaged)
            out << "поврежден";
        return out + badLines(s.bad) + badLines(s.otherAttributes);
    }
    if (file == "uzl.xml" || file == "vtv.xml") {
        // The model needs both tables. Intact ones are written first and the table under test then
        // replaces its own, so the order of these three writes matters.
        wd.write("uzl.xml", nodes("number=\"31\""));
        wd.write("vtv.xml", branches("NB=\"1\" BC=\"-70\""));
        wd.write(file, bytes);
        const ReadModel m;
        for (int k = 0; k < m.nUzl; ++k)
            out << "узел " + m.numberText[size_t(k)];
        // The model keeps BC as a millionth of the cell: "-70" is held as -7e-05 and is multiplied
        // back here. The default six digits hide the rounding of that product.
        for (int b = 0; b < m.nVtv; ++b)
            out << "ветвь " + m.id[size_t(b)] + ": " + QString::number(m.NB[size_t(b)]) + "-"
                       + QString::number(m.NE[size_t(b)]) + ", BC " + QString::number(m.BC[size_t(b)] * 1e6);
        return out + m.damaged + badLines(m.badNumbers) + badLines(m.otherAttributes);
    }
    if (file == "arxivpot.xml") {
        wd.write(file, bytes);
        // Started at Missing, so the Ok or Empty that the cases expect has to be set by the
        // reader.
        ArxivRead st = ArxivRead::Missing;
        ArxivUnreadable bad;
        const QVector<RaionPoter> recs = ReadArxivXML(wd.file(file), &st, nullptr, &bad);
        // Indexed by the value of ArxivRead, so the names must keep the order of that enum. A new
        // state needs its name here, or the index runs past the end.
        const char* names[] = {"Ok", "Missing", "Damaged", "Empty"};
        out << names[int(st)] << "записей " + QString::number(recs.size());
        // What a sum takes of each record: none of an unreadable one.
        for (const RaionPoter& r : recs) {
            // Column 3 is pot_lin, after name, id and unom. It is added over the rows of the
            // record, which gives 27.42 for the one-row archive.
            double lin = 0;
            for (const QStringList& row : r.rows)
                lin += arxivNumber(row, 3);
            // An unreadable record keeps its name in the list but shows no sum, so a case can tell
            // a record left out from one that adds 0.
            out << arxivRecordName(r) + (r.unreadable ? ": не суммируется" : ": pot_lin " + QString::number(lin));
        }
        return out + badLines(bad.cells) + badLines(bad.otherAttributes);
    }
    // Cards: the node table the import writes, read back by the network reader.
    wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml");
    wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml");
    wd.write(file, bytes);
    // A refused import gives this single entry, which no expected list contains, so the case fails
    // with a clear text.
    if (ImportCDU(wd.file(file)) != int(CduLoaded))
        return {"не загружено"};
    // The import has left its result in the working tables. They are read twice, by the model for
    // numbers and by the table reader for the text of the cell.
    const ReadModel m;
    const ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    // Row k has to be the same node in both readings. Text and number stand side by side, so a
    // digit lost in writing can be told from one lost in reading. Seventeen digits keep any two
    // different doubles apart; the default six would not.
    for (int k = 0; k < uzl.size(); ++k)
        out << "узел " + uzl[k][UzlCol::number] + ": Pn=\"" + uzl[k][UzlCol::Pn] + "\" "
                   + QString::number(m.Pn[size_t(k)], 'g', 17);
    return out + badLines(m.badNumbers);
}

} // namespace

// Two kinds of tests share the class: scans of the source text, which find conversions and key
// columns used past the common functions, and runs of the readers on small files, which show what
// those functions achieve.
class TestNumberDoor : public QObject {
    Q_OBJECT
private slots:
    void everyConversionIsListed();
    void everyListedConversionStillExists();
    void fileKinds_data();
    void fileKinds();
    void everyNodeKeyReaderIsCounted();
    void nodeKeys_data();
    void nodeKeys();
};

void TestNumberDoor::fileKinds_data()
{
    // The name picks the branch of reading, and the bytes are written under that name. The last
    // column is the full list reading must return, order included.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("read");
    // The result of the intact file. Cases whose change must do no harm expect the same list, with
    // at most a remark added.
    const QStringList regimeRead{"узел 10: u=114.06", "узел 31: u=10.4", "ветвь 9: 10-31"};
    QTest::newRow("regime") << "regim.xml" << regime("id=\"31\"") << regimeRead;
    // Both spellings come out as 31, so the branch still finds its node. Were either kept as text,
    // the branch would be reported without a node.
    QTest::newRow("regime, node ids as decimals")
        << "regim.xml" << regime("id=\"31.0\"", "31,0") << regimeRead;
    // A vertical tab is not allowed in XML, so parsing stops at the second node. What was read
    // before it stays, and the damage is reported with it.
    QTest::newRow("regime, control character in a name")
        << "regim.xml" << regime("id=\"31\" u\x0b=\"1\"")
        << QStringList{"узел 10: u=114.06", "поврежден"};
    // U differs from u in case alone and counts as a look-alike, so the node loses its data even
    // though a proper u stands beside it. The next case shows that a name unlike any column is
    // reported and costs nothing.
    QTest::newRow("regime, attribute of no column")
        << "regim.xml" << regime("id=\"31\" U=\"10.4\"")
        << QStringList{"узел 10: u=114.06", "узел 31: без данных", "ветвь 9: 10-31",
                       "Неизвестный атрибут в файле regim.xml: узел 31, атрибут U = \"10.4\" "
                       "(возможно, столбец u)"};
    QTest::newRow("regime, attribute of no column on a node")
        << "regim.xml" << regime("id=\"31\" note=\"x\"")
        << regimeRead + QStringList{"Неизвестный атрибут в файле regim.xml: узел 31, атрибут note = \"x\""};
    QTest::newRow("regime, attribute of no column on a branch")
        << "regim.xml" << regime("id=\"31\"", "31", "kind=\"КЛ\"")
        << regimeRead + QStringList{"Неизвестный атрибут в файле regim.xml: ветвь 9, атрибут kind = \"КЛ\""};
    // Also a look-alike, but of a column this reader does not use, so the branch keeps its data.
    // Compare the Ptk1 case below, where the column is used and the branch loses them.
    QTest::newRow("regime, attribute of a column not read")
        << "regim.xml" << regime("id=\"31\"", "31", "IMAX=\"600\"")
        << regimeRead + QStringList{"Неизвестный атрибут в файле regim.xml: ветвь 9, атрибут IMAX = \"600\" "
                                    "(возможно, столбец imax)"};
    QTest::newRow("regime, branch attribute of a column read")
        << "regim.xml" << regime("id=\"31\"", "31", "Ptk1=\"1.5\"")
        << QStringList{"узел 10: u=114.06", "узел 31: u=10.4", "ветвь 9: 10-31, без данных",
                       "Неизвестный атрибут в файле regim.xml: ветвь 9, атрибут Ptk1 = \"1.5\" "
                       "(возможно, столбец ptk1)"};
    // A fraction is not cut to 31: the text stays as it is, matches no node, and the branch is
    // left without data.
    QTest::newRow("regime, node id no whole number")
        << "regim.xml" << regime("id=\"31\"", "31.5")
        << QStringList{"узел 10: u=114.06", "узел 31: u=10.4", "ветвь 9: 10-31.5 (нет узла), без данных",
                       "Неверный номер узла в файле regim.xml: ветвь 9, столбец Node2 = \"31.5\""};

    QTest::newRow("diagram") << "Sxema_base.xml" << diagram("y=\"260\"") << QStringList{"шина 3: y=260"};
    // The key comes out as "3" and not "3.0", the form in which other readers look it up.
    QTest::newRow("diagram, bus key as a decimal")
        << "Sxema_base.xml" << diagram("y=\"260\"", "3.0") << QStringList{"шина 3: y=260"};
    QTest::newRow("diagram, bus key with a comma")
        << "Sxema_base.xml" << diagram("y=\"260\"", "3,0") << QStringList{"шина 3: y=260"};
    // The bus is left out altogether. The remark still names it by the text it had, so the user
    // can find it.
    QTest::newRow("diagram, bus key no whole number")
        << "Sxema_base.xml" << diagram("y=\"260\"", "3.5")
        << QStringList{"Неверный номер узла в файле Sxema_base.xml: узел 3.5, столбец key = \"3.5\""};
    QTest::newRow("diagram, bus key no number")
        << "Sxema_base.xml" << diagram("y=\"260\"", "Т3")
        << QStringList{"Неверный номер узла в файле Sxema_base.xml: узел Т3, столбец key = \"Т3\""};
    QTest::newRow("diagram, control character in a name")
        << "Sxema_base.xml" << diagram("y\x0b=\"260\"") << QStringList{"поврежден"};
    // Here y itself is absent and a look-alike stands in its place. Read without the check, the
    // bus would have no height coordinate; instead it is left out and the attribute is named.
    QTest::newRow("diagram, attribute of no column")
        << "Sxema_base.xml" << diagram("Y=\"260\"")
        << QStringList{"Неизвестный атрибут в файле Sxema_base.xml: узел 3, атрибут Y = \"260\" "
                       "(возможно, столбец y)"};
    QTest::newRow("diagram, attribute of no column")
        << "Sxema_base.xml" << diagram("y=\"260\" layer=\"2\"")
        << QStringList{"шина 3: y=260", "Неизвестный атрибут в файле Sxema_base.xml: узел 3, атрибут layer = \"2\""};

    // Both tables are listed whichever one is under test, so harm done to the other would show as
    // well.
    const QStringList network{"узел 1", "узел 31", "ветвь 9: 1-31, BC -70"};
    QTest::newRow("network") << "uzl.xml" << nodes("number=\"31\"") << network;
    QTest::newRow("network, node number with a point")
        << "uzl.xml" << nodes("number=\"31.0\"") << network;
    QTest::newRow("network, node number with a comma")
        << "uzl.xml" << nodes("number=\"31,0\"") << network;
    QTest::newRow("network, branch end as a decimal")
        << "vtv.xml" << branches("NB=\"1.0\" BC=\"-70\"") << network;
    // A branch id is a text and not a node key, so "9.0" stays "9.0" and is not brought to "9".
    QTest::newRow("network, branch id as a decimal stays text")
        << "vtv.xml" << branches("NB=\"1\" BC=\"-70\"").replace("id=\"9\"", "id=\"9.0\"")
        << QStringList{"узел 1", "узел 31", "ветвь 9.0: 1-31, BC -70"};
    // The column is absent under its true name, so BC reads as 0. That is accepted here because
    // the attribute is named in the same result.
    QTest::newRow("network, Cyrillic letter in a column name")
        << "vtv.xml" << branches("NB=\"1\" B\xD0\xA1=\"-70\"")
        << QStringList{"узел 1", "узел 31", "ветвь 9: 1-31, BC 0",
                       "Неизвестный атрибут в файле vtv.xml: ветвь 9, атрибут BС = \"-70\" "
                       "(возможно, столбец BC)"};
    QTest::newRow("network, column name in small letters")
        << "vtv.xml" << branches("NB=\"1\" bc=\"-70\"")
        << QStringList{"узел 1", "узел 31", "ветвь 9: 1-31, BC 0",
                       "Неизвестный атрибут в файле vtv.xml: ветвь 9, атрибут bc = \"-70\" "
                       "(возможно, столбец BC)"};
    // KA is no input of the calculation, so the values are those of the intact network and the
    // look-alike is only reported.
    QTest::newRow("network, attribute of a column not calculated")
        << "vtv.xml" << branches("NB=\"1\" BC=\"-70\" ka=\"Есть\"")
        << network + QStringList{"Неизвестный атрибут в файле vtv.xml: ветвь 9, атрибут ka = \"Есть\" "
                                 "(возможно, столбец KA)"};
    QTest::newRow("network, attribute of no column")
        << "uzl.xml" << nodes("number=\"31\" note=\"x\"")
        << network + QStringList{"Неизвестный атрибут в файле uzl.xml: узел 31, атрибут note = \"x\""};

    const QByteArray lin = "pot_lin=\"27.42\"";
    // How the program names the record: month from period, year from year, kind from type. The
    // description is taken from TaskDescr, so a change of its wording does not break the cases.
    const QString march = "Март 2026 г. (" + TaskDescr.value(0) + ")";
    const QStringList archived{"Ok", "записей 1", march + ": pot_lin 27.42"};
    QTest::newRow("archive") << "arxivpot.xml" << archive(lin) << archived;
    // The two bytes are the Cyrillic letter that looks like a Latin i. The record is kept, but
    // left out of sums, since its losses would otherwise count as 0.
    QTest::newRow("archive, Cyrillic letter in a column name")
        << "arxivpot.xml" << archive("pot_l\xD1\x96n=\"27.42\"")
        << QStringList{"Ok", "записей 1", march + ": не суммируется",
                       "Неизвестный атрибут в файле arxivpot.xml: " + march
                           + ", строка 1, атрибут pot_lіn = \"27.42\" (возможно, столбец pot_lin)"};
    QTest::newRow("archive, attribute of no column in a row")
        << "arxivpot.xml" << archive(lin + " note=\"x\"")
        << archived + QStringList{"Неизвестный атрибут в файле arxivpot.xml: " + march
                                  + ", строка 1, атрибут note = \"x\""};
    QTest::newRow("archive, attribute of no column in a record heading")
        << "arxivpot.xml" << archive(lin, "note=\"x\"")
        << archived + QStringList{"Неизвестный атрибут в файле arxivpot.xml: " + march + ", атрибут note = \"x\""};
    // The proper year attribute still gives the record its name, 2026. With 2025 in a look-alike
    // beside it the year is in doubt, so the record is not summed.
    QTest::newRow("archive, record heading attribute in capitals")
        << "arxivpot.xml" << archive(lin, "Year=\"2025\"")
        << QStringList{"Ok", "записей 1", march + ": не суммируется",
                       "Неизвестный атрибут в файле arxivpot.xml: " + march
                           + ", атрибут Year = \"2025\" (возможно, столбец year)"};
    // This case and the next four hold no element: no bytes, white space, a byte-order mark, a
    // declaration, and mark with declaration. They must read as Empty and not as Damaged. The last
    // archive case has a root and no records, and is Ok.
    QTest::newRow("archive, 0 bytes") << "arxivpot.xml" << QByteArray() << QStringList{"Empty", "записей 0"};
    QTest::newRow("archive, white space")
        << "arxivpot.xml" << QByteArray(" \n\t") << QStringList{"Empty", "записей 0"};
    QTest::newRow("archive, byte-order mark")
        << "arxivpot.xml" << QByteArray("\xEF\xBB\xBF") << QStringList{"Empty", "записей 0"};
    QTest::newRow("archive, declaration") << "arxivpot.xml" << decl << QStringList{"Empty", "записей 0"};
    QTest::newRow("archive, mark and declaration")
        << "arxivpot.xml" << "\xEF\xBB\xBF" + decl + "\n" << QStringList{"Empty", "записей 0"};
    QTest::newRow("archive, root alone")
        << "arxivpot.xml" << decl + "<ArxivPot/>\n" << QStringList{"Ok", "записей 0"};

    // Node 10 has a blank field, which the import writes as "0.00". Node 20 keeps all five
    // decimals: two decimals, as in "0.00", would have given 0.38.
    QTest::newRow("cards") << "in.txt" << cards("0.37977")
                           << QStringList{"узел 10: Pn=\"0.00\" 0", "узел 20: Pn=\"0.37977\" 0.37977"};
    // A format with fixed decimals would turn this value into 0. It must pass through the table
    // and the model with its exponent.
    QTest::newRow("cards, a value with an exponent")
        << "in.txt" << cards("1e-300")
        << QStringList{"узел 10: Pn=\"0.00\" 0", "узел 20: Pn=\"1e-300\" 1e-300"};
}

// Each file kind read by the program's own reader: a wrong attribute name
// or a node number written as a decimal gives what the intact file gives,
// or is named; it never reads as 0 unsaid.
void TestNumberDoor::fileKinds()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, read);
    TestWorkDir wd;
    DialogRecorder rec;
    QCOMPARE(reading(wd, file, bytes), read);
}

// Any other conversion of text to a number in the sources: a reader that
// bypasses the door, unless it is listed above with its reason.
void TestNumberDoor::everyConversionIsListed()
{
    // Three groups: Qt conversions called after a point, functions of the C and C++ libraries, and
    // cellDouble or cellInt. The opening bracket is part of the pattern, so a bare mention of a
    // name does not match.
    const QRegularExpression conversion(
        "\\.(toDouble|toFloat|toInt|toUInt|toLong|toULong|toLongLong|toULongLong|toShort|toUShort)\\("
        "|\\b(atof|atoi|atol|atoll|strtod|strtof|strtol|strtoul|strtoll|stod|stof|stoi|stol|stoul|sscanf|from_chars)\\("
        "|\\bcell(Double|Int)\\(");
    QStringList unlisted;
    int files = 0;
    QDirIterator it(sourceRoot(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Brings the path to the form used in the table, such as data/tablestore.cpp.
        const QString rel = QDir(sourceRoot()).relativeFilePath(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        ++files;
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        for (int n = 0; n < lines.size(); ++n) {
            // A line that begins with a comment sign is skipped. A conversion named in a remark
            // after code still counts, since the whole line is searched.
            const QString& line = lines[n];
            if (!conversion.match(line).hasMatch() || line.trimmed().startsWith("//"))
                continue;
            bool known = false;
            // Both conditions must hold for the same entry: a snippet listed for one file permits
            // nothing in another.
            for (const Allowed& a : allowed)
                known = known || (rel == a.file && line.contains(QString::fromUtf8(a.snippet)));
            if (!known)
                unlisted << QString("%1:%2: %3").arg(rel).arg(n + 1).arg(line.trimmed());
        }
    }
    // Guards the result below: with a wrong source folder no file would be scanned, the list would
    // be empty and the test would pass.
    QVERIFY2(files > 100, qPrintable(sourceRoot()));
    QVERIFY2(unlisted.isEmpty(),
             qPrintable("Text turned into a number outside numberCell (route it through the door, "
                        "or list it here with the reason it reads no file):\n"
                        + unlisted.join('\n')));
}

// A listed place that is gone is taken off the list, so that the list says
// what the sources do.
void TestNumberDoor::everyListedConversionStillExists()
{
    QStringList gone;
    for (const Allowed& a : allowed) {
        // A file that cannot be opened counts as gone, so moving or renaming a source file also
        // calls for a change of its entries. The snippet is sought in the whole text and not line
        // by line.
        QFile f(sourceRoot() + "/" + a.file);
        if (!f.open(QIODevice::ReadOnly) || !QString::fromUtf8(f.readAll()).contains(QString::fromUtf8(a.snippet)))
            gone << QString("%1: %2").arg(a.file, QString::fromUtf8(a.snippet));
    }
    QVERIFY2(gone.isEmpty(), qPrintable(gone.join('\n')));
}

// Every reader of a node key takes it by one rule: "31.0" is node 31.
void TestNumberDoor::everyNodeKeyReaderIsCounted()
{
    // The ways in which the sources name a key column: by the column constants of the tables, or
    // by the attribute names of the regime file.
    const QRegularExpression key(
        "UzlCol::number|VtvCol::NB|VtvCol::NE|\"Node1\"|\"Node2\"|SxNodeCol::key");
    // A line passes when one of these calls stands on it together with the column. If the call is
    // wrapped onto another line, the line naming the column counts as going past the door.
    const QRegularExpression door("nodeKey\\(|nodeNumberCell\\(|keyNumber\\(|\\.node\\(");
    QMap<QString, int> found;
    QDirIterator it(sourceRoot(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(sourceRoot()).relativeFilePath(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Lines are counted, not mentions: one that names both NB and NE adds 1. The entry in
        // found starts from 0 at its first use.
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
            if (key.match(line).hasMatch() && !door.match(line).hasMatch()
                && !line.trimmed().startsWith("//"))
                ++found[rel];
    }
    QStringList differ;
    QMap<QString, int> counted;
    for (const KeyFile& k : nodeKeyFiles)
        counted[k.file] = k.lines;
    // Files are taken from what was found, so a new file that is not in the table is compared with
    // 0 and fails at its first such line. The message gives the file and its count; the lines have
    // to be looked up.
    for (auto f = found.constBegin(); f != found.constEnd(); ++f)
        if (f.value() > counted.value(f.key()))
            differ << QString("%1: %2 lines").arg(f.key()).arg(f.value());
    QVERIFY2(differ.isEmpty(),
             qPrintable("Node keys read without nodeNumberCell or nodeKey (route them through the "
                        "door, or count them here with the reason):\n" + differ.join('\n')));
}

void TestNumberDoor::nodeKeys_data()
{
    QTest::addColumn<QString>("text");
    // Held as an int, which a test column can carry without registering the enum with Qt.
    QTest::addColumn<int>("read"); // CellNumber
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("key");
    // The rows follow one pattern: a Number has its value and its shortest spelling as key, while
    // Bad and Empty have value 0 and keep the text unchanged as key.
    const int number = int(CellNumber::Number), bad = int(CellNumber::Bad), empty = int(CellNumber::Empty);
    QTest::newRow("whole") << "31" << number << 31 << "31";
    QTest::newRow("point") << "31.0" << number << 31 << "31";
    QTest::newRow("comma") << "31,0" << number << 31 << "31";
    QTest::newRow("blanks") << " 31 " << number << 31 << "31";
    QTest::newRow("leading zero") << "031" << number << 31 << "31";
    // 3.1e1 is 31, a whole number, so the spelling does not matter. What counts is the value.
    QTest::newRow("exponent") << "3.1e1" << number << 31 << "31";
    QTest::newRow("plus") << "+31" << number << 31 << "31";
    QTest::newRow("zero") << "0" << number << 0 << "0";
    // The sign is dropped, so that "-0" and "0" are one key and not two nodes.
    QTest::newRow("minus zero") << "-0" << number << 0 << "0";
    QTest::newRow("negative") << "-12" << number << -12 << "-12";
    QTest::newRow("negative, leading zero") << "-012" << number << -12 << "-12";
    QTest::newRow("nine digits") << "999999999" << number << 999999999 << "999999999";
    QTest::newRow("nine digits, negative") << "-999999999" << number << -999999999 << "-999999999";
    // The limit itself, 1000000000, is still accepted.
    QTest::newRow("the limit of a cell") << "1000000000" << number << 1000000000 << "1000000000";
    // One more is refused although an int could hold it. The value is then 0, and the key keeps
    // the text, so the node can still be named.
    QTest::newRow("past the limit of a cell") << "1000000001" << bad << 0 << "1000000001";
    QTest::newRow("fraction") << "31.5" << bad << 0 << "31.5";
    QTest::newRow("text") << "Т31" << bad << 0 << "Т31";
    QTest::newRow("digits and a letter") << "31a" << bad << 0 << "31a";
    QTest::newRow("minus alone") << "-" << bad << 0 << "-";
    QTest::newRow("empty") << "" << empty << 0 << "";
}

// The one rule for a node's key, by the text and by its part of a row.
void TestNumberDoor::nodeKeys()
{
    QFETCH(QString, text);
    QFETCH(int, read);
    QFETCH(int, value);
    QFETCH(QString, key);
    // No row expects -1, so a call that left v untouched on bad or empty text would be noticed.
    int v = -1;
    QCOMPARE(int(nodeNumberCell(QStringRef(&text), v)), read);
    QCOMPARE(v, value);
    QCOMPARE(nodeKey(text), key);
    // The key is now a part of a longer text: for "31" the row is "<31>" and the part starts at 1
    // with length 2. A function that looked past the part would meet the bracket. row has to
    // outlive the reference into it.
    const QString row = "<" + text + ">";
    QCOMPARE(nodeKey(row.midRef(1, text.size())), key);
}

// As the class is declared in a source file, its moc output is included below, after the
// declaration.
VELMOR_TEST_MAIN_CORE(TestNumberDoor)
#include "tst_numberdoor.moc"
