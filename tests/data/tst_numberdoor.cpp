// Every number the program takes from one of its files goes through
// numberCell or wholeCell (src/data/tablestore). This test lists every other
// place in the sources that turns text into a number, each with the reason
// it reads no file of ours; a new one fails here until it is routed through
// the door or added with its reason.

#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Allowed {
    const char* file;    // under src/
    const char* snippet; // part of the line
    const char* why;
};

// Conversions of text that is no cell of a file.
const Allowed allowed[] = {
    // The door itself.
    {"data/tablestore.cpp", "v = t.toDouble(&ok);", "numberCell"},
    {"data/tablestore.cpp", "v = s.toDouble(&ok);", "numberCell, a comma made the point"},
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

QString sourceRoot()
{
    return QDir(QStringLiteral(VELMOR_FIXTURES "/../../src")).absolutePath();
}

} // namespace

class TestNumberDoor : public QObject {
    Q_OBJECT
private slots:
    void everyConversionIsListed();
    void everyListedConversionStillExists();
};

// Any other conversion of text to a number in the sources: a reader that
// bypasses the door, unless it is listed above with its reason.
void TestNumberDoor::everyConversionIsListed()
{
    const QRegularExpression conversion(
        "\\.(toDouble|toFloat|toInt|toUInt|toLong|toULong|toLongLong|toULongLong|toShort|toUShort)\\("
        "|\\b(atof|atoi|atol|atoll|strtod|strtof|strtol|strtoul|strtoll|stod|stof|stoi|stol|stoul|sscanf)\\("
        "|\\bcell(Double|Int)\\(");
    QStringList unlisted;
    int files = 0;
    QDirIterator it(sourceRoot(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(sourceRoot()).relativeFilePath(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        ++files;
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        for (int n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            if (!conversion.match(line).hasMatch() || line.trimmed().startsWith("//"))
                continue;
            bool known = false;
            for (const Allowed& a : allowed)
                known = known || (rel == a.file && line.contains(QString::fromUtf8(a.snippet)));
            if (!known)
                unlisted << QString("%1:%2: %3").arg(rel).arg(n + 1).arg(line.trimmed());
        }
    }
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
        QFile f(sourceRoot() + "/" + a.file);
        if (!f.open(QIODevice::ReadOnly) || !QString::fromUtf8(f.readAll()).contains(QString::fromUtf8(a.snippet)))
            gone << QString("%1: %2").arg(a.file, QString::fromUtf8(a.snippet));
    }
    QVERIFY2(gone.isEmpty(), qPrintable(gone.join('\n')));
}

VELMOR_TEST_MAIN_CORE(TestNumberDoor)
#include "tst_numberdoor.moc"
