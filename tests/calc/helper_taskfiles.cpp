/*
 * Fills a test's working directory with the XML files a calculation task reads, either by copying
 * fixtures or by generating tables from rows of attribute pairs. The generated files go through
 * writeTable, which builds the document in memory before it is written. Both ways use the same
 * file names, so a test that wants its own settings or network writes them after the copying.
 */
#include "helper_taskfiles.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace TaskFiles {

void copyFixtures(TestWorkDir& wd)
{
    for (const char* f : {"taskparam.xml", "region.xml", "distrkor.xml"})
        wd.copyFixture(QString("task/") + f, f);
}

QStringList referenceNetworks()
{
    return {"ieee9", "ieee14", "ieee30", "ieee57", "ieee118", "features13", "lv1197"};
}

bool copyLoadFlowFiles(TestWorkDir& wd, const QString& net)
{
    bool ok = true;
    // The copy stands left of &&, so each file is attempted even after an earlier one failed, and
    // a single failure still makes the result false.
    for (const char* f : {"taskparam.xml", "region.xml", "distrkor.xml"})
        ok = wd.copyFixture(QString("loadflow/") + f, f) && ok;
    if (!net.isEmpty()) {
        ok = wd.copyFixture("loadflow/" + net + "/uzl.xml", "uzl.xml") && ok;
        ok = wd.copyFixture("loadflow/" + net + "/vtv.xml", "vtv.xml") && ok;
    }
    return ok;
}

void writeTable(TestWorkDir& wd, const QString& file, const QString& root, const QString& elem,
                const QList<Row>& rows)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buf);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(root);
    for (const Row& r : rows) {
        xml.writeEmptyElement(elem);
        // QMap iterates in key order, whatever order the test lists: number, name, U come out as
        // U, name, number.
        for (auto it = r.constBegin(); it != r.constEnd(); ++it)
            xml.writeAttribute(it.key(), it.value());
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    wd.write(file, buf.data());
}

void writeSettings(TestWorkDir& wd, const Row& changes)
{
    Row p{{"path_sx", ""}, {"print", "1"},  {"pQreg", "50"},  {"korPn", "1.00"}, {"korQn", "1.00"},
          {"period", "3"}, {"year", "2024"}, {"tgfi", "0.40"}, {"kz", "0.70"},    {"temp", "15.0"},
          {"kfor", "1.20"}, {"useKf", "0"},  {"Tay", "560"},   {"useTay", "0"},   {"kholi", "0.80"},
          {"dPLin", "0"},  {"dPtr", "0"},    {"dPxx", "0"},    {"Izol", "0"},     {"Korona", "0"},
          {"Ntab", "2"},   {"NaviW", "400"}, {"Model", ""}};
    // An empty value keeps the attribute and writes it empty; only "-" drops it. A key outside the
    // defaults is added.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (it.value() == "-")
            p.remove(it.key());
        else
            p[it.key()] = it.value();
    }
    writeTable(wd, "taskparam.xml", "TaskTool", "Params", {p});
}

void writeNetwork(TestWorkDir& wd, const QList<Row>& nodes, const QList<Row>& branches)
{
    writeTable(wd, "uzl.xml", "Nodes", "Node", nodes);
    writeTable(wd, "vtv.xml", "Branches", "Branch", branches);
}

} // namespace TaskFiles
