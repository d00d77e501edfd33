/*
 * Builds loss-archive text for tests: records spoilt in known ways, readable records, and the
 * document around them. unreadableKinds sets beside each bad record what a reader is expected to
 * make of it, taking hand-edited layouts from spoilt and neat rows from row. A test can mix these
 * with the output of readableRecord and pass the list to arxivDocument.
 */
#include "arxivkinds.h"

#include "vocabulary.h"

namespace {

// The odd spacing, mixed line ends, comment and two kinds of quotes are still proper XML, so the
// fault has to come in through heading or lin; the default lin is a good cell.
QByteArray spoilt(const QByteArray& heading, const QByteArray& lin = "pot_lin=\"100\"")
{
    return "<PoteriEn " + heading + " >\r\n      <!-- правлено вручную -->\n"
           "\t<RaionU name='Северный &amp; \"Южный\"' id=\"itog\"  unom=\"0\" " + lin
           + " pot_sum='7'   />\n  </PoteriEn >";
}

// The text goes in unescaped, so name and id must already be fit for an XML attribute.
QByteArray row(const QByteArray& name, const QByteArray& id)
{
    return "<RaionU name=\"" + name + "\" id=\"" + id + "\" unom=\"0\" pot_lin=\"37.84\" pot_sum=\"37.84\"/>";
}

} // namespace

QVector<UnreadableKind> unreadableKinds()
{
    // Months count from 0, so period 1 is February and 13 is out of range.
    const QByteArray key = "period=\"1\" year=\"2025\" type=\"0\"";
    const QString m0 = TaskDescr[0];
    const QString feb = "Февраль 2025 г. (" + m0 + ")";
    const QString noPeriod = "запись # (2025 г., " + m0 + ")";
    const QString noYear = "запись # (Февраль, " + m0 + ")";
    const QString noType = "запись # (Февраль, 2025 г.)";
    // Where fits is true the label stays empty; otherwise it shows what could still be read, such
    // as the year or the month. A hex escape swallows any hex digits after it, so the letter that
    // follows one in these strings must not be a to f.
    return {
        {"cell", spoilt(key, "pot_lin=\"1.2.3\""), true, true, feb, QString()},
        {"row look-alike", spoilt(key, "pot_l\xD1\x96n=\"100\""), true, true, feb, QString()},
        {"heading look-alike", spoilt(key + " Per\xD1\x96od=\"1\""), true, true, feb, QString()},
        {"period look-alike", spoilt("Period=\"1\"  year=\"2025\" type=\"0\""), false, true, noPeriod,
         "2025 г."},
        {"period no number", spoilt("period=\"abc\" year=\"2025\" type=\"0\""), false, true, noPeriod,
         "2025 г."},
        {"period 13", spoilt("period=\"13\" year=\"2025\" type=\"0\""), false, true, noPeriod, "2025 г."},
        {"period empty", spoilt("period=\"\" year=\"2025\" type=\"0\""), false, true, noPeriod, "2025 г."},
        {"year look-alike", spoilt("period=\"1\" Year=\"2025\" type=\"0\""), false, false, noYear,
         "Февраль"},
        {"year no number", spoilt("period='1' year='2025x' type='0'"), false, false, noYear, "Февраль"},
        {"type look-alike", spoilt("period=\"1\" year=\"2025\" Type=\"0\""), false, true, noType,
         "Февраль 2025"},
        {"type 7", spoilt("period=\"1\" year=\"2025\" type=\"7\""), false, true, noType,
         "Февраль 2025"},
        {"row element look-alike",
         "<PoteriEn " + key + ">\n    " + row("Всего по сети", "itog") + "\n    "
             + row("Северный РЭС-до 20 кВ", "1").replace("<RaionU", "<Ra\xD1\x96onU") + "\n  </PoteriEn>",
         true, true, feb, QString()},
        {"row element lower case",
         "<PoteriEn " + key + ">\n    " + row("Всего по сети", "itog") + "\n    "
             + row("Северный РЭС-до 20 кВ", "1").replace("<RaionU", "<raionu") + "\n  </PoteriEn>",
         true, true, feb, QString()},
        {"element inside a row",
         "<PoteriEn " + key + ">\n    "
             + row("Всего по сети", "itog").replace("/>", "><RaionU name=\"x\"/></RaionU>")
             + "\n  </PoteriEn>",
         true, true, feb, QString()},
        {"no rows, period look-alike", "<PoteriEn Period=\"1\" year=\"2025\" type=\"0\"/>", false, true,
         noPeriod, "2025 г."},
        {"record look-alike",
         "<Poteri\xD0\x95n " + key + ">\n    " + row("Всего по сети", "itog") + "\n  </Poteri\xD0\x95n>",
         false, false, "запись # (элемент \"Poteri\xD0\x95n\")", "Poteri\xD0\x95n"},
        {"nothing readable", spoilt("Period=\"1\" Year=\"2025\" Type=\"0\""), false, false,
         "запись #", "запись #"},
    };
}

QByteArray readableRecord(int period, int year, int type, int lin)
{
    // Both %4 marks take lin, so pot_lin and pot_sum agree; the other loss cells stay empty.
    return QString("  <PoteriEn period=\"%1\" year=\"%2\" type=\"%3\">\n"
                   "    <RaionU name=\"Всего по сети\" id=\"itog\" unom=\"0\" pot_lin=\"%4\" "
                   "pot_tr=\"\" pot_nagr=\"\" pot_xx=\"\" pot_iz=\"\" pot_kor=\"\" potx_sum=\"\" "
                   "pot_sum=\"%4\" postup=\"\" p_sob=\"\" otpusk=\"\"/>\n"
                   "  </PoteriEn>")
        .arg(period).arg(year).arg(type).arg(lin)
        .toUtf8();
}

QByteArray arxivDocument(const QList<QByteArray>& records)
{
    // Records are copied in unchecked and unchanged, so spoilt ones keep their layout. An empty
    // list gives a root element without records.
    QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<ArxivPot created=\"01.04.2025 10:00:00\" modeling_authority=\"TARNO\">\n";
    for (const QByteArray& r : records)
        d += r + "\n";
    return d + "</ArxivPot>\n";
}
