#include "lossarchive.h"
#include "filenews.h"

#include "badcells.h"
#include "dialogs.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct Parsed {
    QVector<RaionPoter> records;
    // Per record: "period" and "type" stood there as whole numbers.
    QVector<bool> keyGiven;
    // Per record: the cells of it that are no number.
    QVector<QVector<BadNumber>> bad;
    // Per record: its attributes of no column that stand for none, named
    // while the record is read as usual.
    QVector<QVector<BadNumber>> other;
    bool damaged = false;
    // The record the error cut off before its end; not among the records.
    QVector<RaionPoter> cut;
};

// Columns of attrArx that hold numbers: the losses, the input and the two
// deliveries.
bool numberColumn(int k)
{
    return k >= 3;
}

Parsed parse(const QByteArray& data, bool keepEmpty)
{
    Parsed p;
    bool open = false;
    auto close = [&]() {
        if (open && !keepEmpty && p.records.last().rows.isEmpty()) {
            p.records.removeLast();
            p.keyGiven.removeLast();
            p.bad.removeLast();
            p.other.removeLast();
        }
        open = false;
    };

    int recordNo = 0;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("PoteriEn")) {
            close();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A name the reader let through would leave its column empty.
        if (!xmlAttributeNamesOk(a)) {
            xml.raiseError(QStringLiteral("Invalid XML name."));
            break;
        }
        if (xml.name() == QLatin1String("PoteriEn")) {
            close();
            RaionPoter r;
            r.place = ++recordNo;
            NumberCells cells{QString()};
            auto key = [&](const char* name, int& value, int bit) {
                if (!a.hasAttribute(QLatin1String(name)))
                    return false;
                const QStringRef text = a.value(QLatin1String(name));
                const int before = cells.bad().size();
                const int v = cells.whole(text, QLatin1String(name));
                if (cells.bad().size() > before)
                    r.noKey |= bit;
                if (cells.bad().size() > before || text.trimmed().isEmpty())
                    return false;
                value = v;
                return true;
            };
            const bool periodOk = key("period", r.period, ArxKeyPeriod);
            key("year", r.year, ArxKeyYear);
            const bool typeOk = key("type", r.type, ArxKeyType);
            if (r.noKey)
                r.keyText = QStringList{a.value("period").toString(), a.value("year").toString(),
                                        a.value("type").toString()};
            static const QStringList heading{"period", "year", "type"};
            NumberCells others{QString()};
            for (const QXmlStreamAttribute& at : a)
                if (!heading.contains(at.name().toString()))
                    (meantColumn(at.name(), heading).isEmpty() ? others : cells)
                        .unknown(at.name().toString(), at.value().toString(), heading);
            // Named by its period now that it is known.
            QVector<BadNumber> bad = cells.bad();
            for (BadNumber& b : bad)
                b.row = arxivRecordName(r);
            QVector<BadNumber> other = others.bad();
            for (BadNumber& b : other)
                b.row = arxivRecordName(r);
            r.unreadable = !bad.isEmpty();
            p.records.append(r);
            p.keyGiven.append(periodOk && typeOk);
            p.bad.append(bad);
            p.other.append(other);
            open = true;
        } else if (xml.name() == QLatin1String("RaionU") && open) {
            QStringList row;
            row.reserve(attrArx.size());
            RaionPoter& r = p.records.last();
            NumberCells cells{QString()};
            NumberCells others{QString()};
            const QString rowName = arxivRecordName(r) + ", строка " + QString::number(r.rows.size() + 1);
            cells.row(rowName);
            others.row(rowName);
            for (int k = 0; k < attrArx.size(); ++k) {
                const QStringRef text = a.value(attrArx[k]).trimmed();
                if (numberColumn(k))
                    cells.number(text, attrArx[k]);
                row << text.toString();
            }
            // An attribute that may stand for a column ("pot_lіn" with a
            // Cyrillic і) leaves that column 0 in a sum; any other changes
            // nothing and is named.
            for (const QXmlStreamAttribute& at : a)
                if (!attrArx.contains(at.name().toString()))
                    (meantColumn(at.name(), attrArx).isEmpty() ? others : cells)
                        .unknown(at.name().toString(), at.value().toString(), attrArx);
            p.bad.last() += cells.bad();
            p.other.last() += others.bad();
            r.unreadable = r.unreadable || !cells.clean();
            r.rows.append(row);
        }
    }
    p.damaged = xml.hasError();
    // A record still open at an error lost its end: it is not whole.
    if (open && p.damaged) {
        p.cut.append(p.records.takeLast());
        p.keyGiven.removeLast();
        p.bad.removeLast();
        p.other.removeLast();
        open = false;
    }
    close();
    return p;
}

// No record at all: nothing but white space, a byte-order mark or the XML
// declaration, as an editor or a broken write may leave an empty archive.
bool blank(const QByteArray& data)
{
    QByteArray rest = data;
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.mid(3);
    rest = rest.trimmed();
    if (rest.startsWith("<?xml")) {
        const int end = rest.indexOf("?>");
        if (end < 0)
            return false;
        rest = rest.mid(end + 2).trimmed();
    }
    return rest.isEmpty();
}

bool readFile(const QString& path, QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    data = f.readAll();
    return f.error() == QFileDevice::NoError;
}

void damagedFile(const QString& path)
{
    Dialogs::error("Файл поврежден, архив не изменен -" + path);
}

bool refuseUnreadable(const Parsed& p, const QString& file)
{
    QVector<BadNumber> all;
    for (const QVector<BadNumber>& cells : p.bad)
        for (BadNumber b : cells) {
            b.file = file;
            all << b;
        }
    if (all.isEmpty())
        return false;
    Dialogs::error(badNumbersText(all, QStringLiteral("Архив не изменен"), false));
    return true;
}

QVector<BadNumber> otherAttributes(const Parsed& p, const QString& file)
{
    QVector<BadNumber> all;
    for (const QVector<BadNumber>& other : p.other)
        for (BadNumber b : other) {
            b.file = file;
            all << b;
        }
    return all;
}

} // namespace

QVector<RaionPoter> parseArxivXML(const QByteArray& data, ArxivRead* status, bool keepEmpty,
                                  QVector<RaionPoter>* cut, ArxivUnreadable* unreadable,
                                  const QString& file)
{
    const bool none = blank(data);
    const Parsed p = none ? Parsed() : parse(data, keepEmpty);
    if (status)
        *status = none ? ArxivRead::Empty : p.damaged ? ArxivRead::Damaged : ArxivRead::Ok;
    if (cut)
        *cut = p.cut;
    if (unreadable) {
        *unreadable = ArxivUnreadable();
        unreadable->otherAttributes = otherAttributes(p, file);
        for (int k = 0; k < p.bad.size(); ++k) {
            if (p.bad[k].isEmpty())
                continue;
            unreadable->records << k;
            for (BadNumber b : p.bad[k]) {
                b.file = file;
                unreadable->cells << b;
            }
        }
    }
    return p.records;
}

QVector<RaionPoter> ReadArxivXML(const QString& path, ArxivRead* status,
                                 QVector<RaionPoter>* cut, ArxivUnreadable* unreadable)
{
    QByteArray data;
    FileNews::noteRead(path);
    if (!readFile(path, data)) {
        if (status)
            *status = ArxivRead::Missing;
        if (cut)
            cut->clear();
        if (unreadable)
            *unreadable = ArxivUnreadable();
        return {};
    }
    return parseArxivXML(data, status, false, cut, unreadable, QFileInfo(path).fileName());
}

double arxivNumber(const QStringList& row, int col)
{
    double v = 0;
    numberCell(cell(row, col), v);
    return v;
}

QString arxivRecordName(const RaionPoter& r)
{
    const QString period =
        r.period >= 0 && r.period < Period.size() ? Period[r.period] : QString::number(r.period);
    const QString method =
        r.type >= 0 && r.type < TaskDescr.size() ? TaskDescr[r.type] : QString::number(r.type);
    if (r.noKey == 0)
        return QString("%1 %2 г. (%3)").arg(period, QString::number(r.year), method);
    QStringList known;
    if (!(r.noKey & ArxKeyPeriod))
        known << period;
    if (!(r.noKey & ArxKeyYear))
        known << QString::number(r.year) + " г.";
    if (!(r.noKey & ArxKeyType))
        known << method;
    const QString place = "запись " + QString::number(r.place);
    return known.isEmpty() ? place : place + " (" + known.join(", ") + ")";
}

QByteArray arxivXML(const QVector<RaionPoter>& records)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startStampedDocument(xml, QStringLiteral("ArxivPot"));
    for (const RaionPoter& r : records) {
        xml.writeStartElement("PoteriEn");
        // A key that could not be read goes back as it stood.
        const auto key = [&r](int bit, int i, int value) {
            return r.noKey & bit ? r.keyText.value(i) : QString::number(value);
        };
        xml.writeAttribute("period", key(ArxKeyPeriod, 0, r.period));
        xml.writeAttribute("year", key(ArxKeyYear, 1, r.year));
        xml.writeAttribute("type", key(ArxKeyType, 2, r.type));
        for (const QStringList& row : r.rows) {
            xml.writeEmptyElement("RaionU");
            for (int k = 0; k < attrArx.size(); ++k)
                xml.writeAttribute(attrArx[k], cell(row, k));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool saveArxivXML(const QString& path, const QVector<RaionPoter>& records)
{
    return writeFileSafely(path, arxivXML(records));
}

int SaveArxiv()
{
    const QString potPath = Velmor_PATH + "poteri.xml";
    const QString arxPath = Velmor_PATH + "arxivpot.xml";

    // The caller ignores the result, so every refusal is shown here.
    QByteArray potData;
    if (!readFile(potPath, potData)) {
        Dialogs::warning("Отсутствует файл -" + potPath);
        return 1;
    }
    const Parsed pot = blank(potData) ? Parsed() : parse(potData, true);
    if (pot.damaged || pot.records.size() > 1) {
        damagedFile(potPath);
        return 1;
    }
    // A number that is none would be archived as 0.
    if (refuseUnreadable(pot, "poteri.xml"))
        return 1;
    if (pot.records.isEmpty() || !pot.keyGiven[0] || pot.records[0].period < 0
        || pot.records[0].period >= Period.size() || pot.records[0].type < 0
        || pot.records[0].type >= TaskDescr.size()) {
        Dialogs::error("Ошибочный период или метод расчета в файле -" + potPath);
        return 1;
    }
    const RaionPoter& last = pot.records[0];
    // A result without rows would only empty an archived record.
    if (last.rows.isEmpty()) {
        damagedFile(potPath);
        return 1;
    }

    // Read before asking: a damaged archive must not be rewritten from the
    // records that stand before its error. An empty file holds nothing to
    // keep and starts the archive as a missing one does.
    QByteArray arxData;
    const bool exists = QFileInfo::exists(arxPath);
    if (exists && !readFile(arxPath, arxData)) {
        Dialogs::warning("Отсутствует файл -" + arxPath);
        return 1;
    }
    if (!exists || blank(arxData)) {
        if (!writeFileSafely(arxPath, potData)) {
            Dialogs::warning("Невозможно создать файл -" + arxPath);
            return 1;
        }
        return 0;
    }
    Parsed arx = parse(arxData, false);
    if (arx.damaged) {
        damagedFile(arxPath);
        return 1;
    }

    const QString question = "Сохранить данные последнего расчета в архив? "
                             + QString("Расчетный период: %1 %2 г. Расчет проведен %3")
                                   .arg(Period[last.period], QString::number(last.year),
                                        TaskDescr[last.type]);
    if (MsgBox(question, "Сохранение данных в архив потерь"))
        return 0;

    // A record with a cell that is no number stays as it stands; the one
    // of the new record's period, year and method is replaced only when
    // the user agrees.
    bool replaced = false;
    QStringList keptAsIs;
    for (RaionPoter& r : arx.records) {
        const bool same = r.noKey == 0 && r.period == last.period && r.year == last.year
                          && r.type == last.type;
        if (same && r.unreadable) {
            if (MsgBox("Запись архива " + arxivRecordName(r) + " содержит ячейки, не читаемые как "
                       "число. Заменить ее данными последнего расчета?",
                       "Сохранение данных в архив потерь")) {
                Dialogs::information("Архив не изменен");
                return 0;
            }
            r.unreadable = false;
            r.noKey = 0;
        } else if (r.unreadable) {
            keptAsIs << arxivRecordName(r);
            continue;
        }
        if (same) {
            r.rows = last.rows;
            replaced = true;
        }
    }
    if (!replaced)
        arx.records.append(last);

    if (!saveArxivXML(arxPath, arx.records)) {
        Dialogs::warning("Невозможно создать файл -" + arxPath);
        return 1;
    }
    Dialogs::information("Данные добалены в архив");
    // The rewrite keeps the columns alone: what it dropped is named.
    const QVector<BadNumber> other =
        otherAttributes(pot, QStringLiteral("poteri.xml")) + otherAttributes(arx, QStringLiteral("arxivpot.xml"));
    if (!other.isEmpty())
        Dialogs::warning(tellOtherAttributes(other));
    if (!keptAsIs.isEmpty())
        Dialogs::warning("Записи архива с ячейками, не читаемыми как число, оставлены без "
                         "изменений: " + keptAsIs.join(", "));
    return 0;
}
