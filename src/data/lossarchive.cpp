#include "lossarchive.h"
#include "filenews.h"

#include "badcells.h"
#include "dialogs.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <climits>

namespace {

struct Parsed {
    QVector<RaionPoter> records;
    // Per record: the cells of it that are no number and the attributes
    // that look like a column.
    QVector<QVector<BadNumber>> bad;
    // Per record: lines naming the elements of it that are none of the
    // archive's own ("%1" stands for the file).
    QVector<QStringList> elements;
    bool foreign = false; // the root is no archive's
    // Per record: a period, year or method missing or out of range.
    QVector<QVector<BadNumber>> keys;
    // Per record: its attributes of no column that stand for none, named
    // while the record is read as usual.
    QVector<QVector<BadNumber>> other;
    bool damaged = false;
    // The record the error cut off before its end; not among the records.
    QVector<RaionPoter> cut;

    void dropLast()
    {
        records.removeLast();
        bad.removeLast();
        keys.removeLast();
        other.removeLast();
        elements.removeLast();
    }
};

// Stands for the file's name in the lines of elements until it is known.
const QString fileMark = QString(QChar(1));

// Columns of attrArx that hold numbers: the losses, the input and the two
// deliveries.
bool numberColumn(int k)
{
    return k >= 3;
}

// The document as text, decoded as the XML reader would decode it, so that
// a record's text can be cut out by the reader's offsets; empty with ok
// false when the bytes are not of their encoding.
QString documentText(const QByteArray& data, bool& ok)
{
    QXmlStreamReader head(data);
    head.readNext();
    QTextCodec* codec = nullptr;
    const QString declared = head.documentEncoding().toString();
    if (!declared.isEmpty())
        codec = QTextCodec::codecForName(declared.toLatin1());
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    codec = QTextCodec::codecForUtfText(data, codec);
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(data.constData(), data.size(), &state);
    ok = state.invalidChars == 0 && state.remainingChars == 0;
    return ok ? text : QString();
}

Parsed parse(const QByteArray& data, bool keepEmpty)
{
    Parsed p;
    // A record, or an element at the top that is none, is open.
    bool open = false;
    auto close = [&]() {
        // One that cannot be read is kept, rows or none.
        if (open && !keepEmpty && p.records.last().rows.isEmpty() && !p.records.last().unreadable)
            p.dropLast();
        open = false;
    };

    // Bytes that are not of their encoding end the reading where the
    // reader meets them, as before; no record is cut out of such a text.
    bool decoded = false;
    const QString text = documentText(data, decoded);
    QXmlStreamReader xml;
    if (decoded)
        xml.addData(text);
    else
        xml.addData(data);

    int recordNo = 0;
    int depth = 0; // of the element open now: 1 the root, 2 a record, 3 its rows
    qint64 rawStart = -1, startEnd = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (--depth == 1 && open) {
                if (decoded && rawStart >= 0) {
                    // The reader's offset stands right after the closing '>'.
                    const qint64 at = xml.characterOffset();
                    qint64 end = at;
                    if (at != startEnd) {
                        const int tag = text.lastIndexOf(QLatin1String("</"), int(at) - 1);
                        end = text.indexOf(QLatin1Char('>'), tag) + 1;
                    }
                    p.records.last().raw = text.mid(int(rawStart), int(end - rawStart)).toUtf8();
                }
                close();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QXmlStreamAttributes a = xml.attributes();
        // A name the reader let through would leave its column empty.
        if (!xmlAttributeNamesOk(a)) {
            xml.raiseError(QStringLiteral("Invalid XML name."));
            break;
        }
        if (depth == 1) {
            // Another table's file holds no record of the archive.
            if (xml.name() != QLatin1String("ArxivPot")) {
                p.foreign = true;
                break;
            }
            continue;
        }
        if (depth == 2) {
            startEnd = xml.characterOffset();
            // No attribute value holds a '<': the last one opens this tag.
            rawStart = decoded ? text.lastIndexOf(QLatin1String("<"), int(startEnd) - 1) : -1;
        }
        if (depth == 2 && xml.name() != QLatin1String("PoteriEn")) {
            // Looks like a record or not, it is none: kept as it stands,
            // with nothing of it read.
            RaionPoter r;
            r.place = ++recordNo;
            r.element = xml.name().toString();
            r.unreadable = true;
            r.noKey = ArxKeyPeriod | ArxKeyYear | ArxKeyType;
            p.records.append(r);
            p.bad.append(QVector<BadNumber>());
            p.keys.append(QVector<BadNumber>());
            p.other.append(QVector<BadNumber>());
            p.elements.append(QStringList{"Не запись архива в файле " + fileMark + ": " + arxivRecordName(r)});
            open = true;
        } else if (depth == 2) {
            RaionPoter r;
            r.place = ++recordNo;
            NumberCells cells{QString()};
            NumberCells keys{QString()};
            auto key = [&](const char* name, int& value, int bit, int lo, int hi) {
                const QLatin1String n(name);
                if (!a.hasAttribute(n)) {
                    r.noKey |= bit;
                    keys.refuse(n, QString(), QStringLiteral("Нет атрибута"));
                    return;
                }
                const QStringRef t = a.value(n);
                if (t.trimmed().isEmpty()) {
                    r.noKey |= bit;
                    keys.refuse(n, t.toString(), QStringLiteral("Нет значения"));
                    return;
                }
                const int before = cells.bad().size();
                const int v = cells.whole(t, n);
                if (cells.bad().size() > before) {
                    r.noKey |= bit;
                    return;
                }
                if (v < lo || v > hi) {
                    r.noKey |= bit;
                    keys.refuse(n, t.toString(), QStringLiteral("Нет такого значения"));
                    return;
                }
                value = v;
            };
            key("period", r.period, ArxKeyPeriod, 0, Period.size() - 1);
            key("year", r.year, ArxKeyYear, INT_MIN, INT_MAX);
            key("type", r.type, ArxKeyType, 0, TaskDescr.size() - 1);
            static const QStringList heading{"period", "year", "type"};
            NumberCells others{QString()};
            for (const QXmlStreamAttribute& at : a)
                if (!heading.contains(at.name().toString()))
                    (meantColumn(at.name(), heading).isEmpty() ? others : cells)
                        .unknown(at.name().toString(), at.value().toString(), heading);
            // Named by what can be read of its heading now that it is known.
            const auto named = [&r](QVector<BadNumber> list) {
                for (BadNumber& b : list)
                    b.row = arxivRecordName(r);
                return list;
            };
            const QVector<BadNumber> bad = named(cells.bad());
            r.unreadable = !bad.isEmpty() || r.noKey != 0;
            p.records.append(r);
            p.bad.append(bad);
            p.keys.append(named(keys.bad()));
            p.other.append(named(others.bad()));
            p.elements.append(QStringList());
            open = true;
        } else if (!open || !p.records.last().element.isEmpty()) {
            // Inside an element that is no record: part of its kept text.
            continue;
        } else if (depth == 3 && xml.name() == QLatin1String("RaionU")) {
            QStringList row;
            row.reserve(attrArx.size());
            RaionPoter& r = p.records.last();
            NumberCells cells{QString()};
            NumberCells others{QString()};
            const QString rowName = arxivRecordName(r) + ", строка " + QString::number(r.rows.size() + 1);
            cells.row(rowName);
            others.row(rowName);
            for (int k = 0; k < attrArx.size(); ++k) {
                const QStringRef t = a.value(attrArx[k]).trimmed();
                if (numberColumn(k))
                    cells.number(t, attrArx[k]);
                row << t.toString();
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
        } else {
            // A row the reader cannot take ("RaіonU" with a Cyrillic і,
            // "raionu") would be left out of every sum.
            RaionPoter& r = p.records.last();
            r.unreadable = true;
            p.elements.last() << "Неизвестный элемент в файле " + fileMark + ": " + arxivRecordName(r)
                                     + ", строка " + QString::number(r.rows.size() + 1) + ", элемент \""
                                     + xml.name().toString() + "\"";
        }
    }
    p.damaged = xml.hasError();
    // A record still open at an error lost its end: it is not whole.
    if (open && p.damaged) {
        p.cut.append(p.records.last());
        p.dropLast();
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

void notAnArchive(const QString& path)
{
    Dialogs::error(arxivForeignText(path, true));
}

bool refuseUnreadable(const Parsed& p, const QString& file)
{
    QVector<BadNumber> all;
    for (const QVector<BadNumber>& cells : p.bad)
        for (BadNumber b : cells) {
            b.file = file;
            all << b;
        }
    QStringList elements;
    for (const QStringList& lines : p.elements)
        for (QString l : lines)
            elements << l.replace(fileMark, file);
    if (all.isEmpty() && elements.isEmpty())
        return false;
    // A row element the reader cannot take would be archived as no row.
    if (all.isEmpty())
        Dialogs::error(elements.join('\n') + "\nАрхив не изменен");
    else
        Dialogs::error(badNumbersText(all, QStringLiteral("Архив не изменен"), false)
                       + (elements.isEmpty() ? QString() : "\n" + elements.join('\n')));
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
        *status = none        ? ArxivRead::Empty
                  : p.foreign ? ArxivRead::Foreign
                  : p.damaged ? ArxivRead::Damaged
                              : ArxivRead::Ok;
    if (cut)
        *cut = p.cut;
    const auto lines = [&file](QStringList list) {
        for (QString& l : list)
            l.replace(fileMark, file);
        return list;
    };
    if (unreadable) {
        *unreadable = ArxivUnreadable();
        unreadable->otherAttributes = otherAttributes(p, file);
        for (int k = 0; k < p.records.size(); ++k) {
            unreadable->elements += lines(p.elements[k]);
            if (!p.records[k].unreadable)
                continue;
            unreadable->records << k;
            for (BadNumber b : p.keys[k] + p.bad[k]) {
                b.file = file;
                unreadable->cells << b;
            }
        }
    }
    QVector<RaionPoter> records = p.records;
    for (int k = 0; k < records.size(); ++k) {
        if (!records[k].unreadable)
            continue;
        const QVector<BadNumber> cells = p.keys[k] + p.bad[k];
        if (cells.isEmpty()) {
            records[k].why = lines(p.elements[k]).value(0);
            continue;
        }
        BadNumber first = cells[0];
        first.file = file;
        records[k].why = badNumberLine(first);
    }
    return records;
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

QString arxivForeignText(const QString& path, bool unchanged)
{
    return (unchanged ? "Файл не является архивом потерь, архив не изменен -"
                      : "Файл не является архивом потерь -")
           + path;
}

double arxivNumber(const QStringList& row, int col)
{
    double v = 0;
    numberCell(cell(row, col), v);
    return v;
}

QString arxivRecordName(const RaionPoter& r)
{
    if (!r.element.isEmpty())
        return "запись " + QString::number(r.place) + " (элемент \"" + r.element + "\")";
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
    // An unreadable record goes back as it stood: the writer puts a comment
    // where it belongs, and the comment is swapped for the record's text.
    // No cell of a written record can hold the comment: its '<' is escaped.
    const QString mark = QStringLiteral("velmor-raw-record-");
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startStampedDocument(xml, QStringLiteral("ArxivPot"));
    QVector<const QByteArray*> raws;
    for (const RaionPoter& r : records) {
        if (r.unreadable) {
            xml.writeComment(mark + QString::number(raws.size()));
            raws << &r.raw;
            continue;
        }
        xml.writeStartElement("PoteriEn");
        xml.writeAttribute("period", QString::number(r.period));
        xml.writeAttribute("year", QString::number(r.year));
        xml.writeAttribute("type", QString::number(r.type));
        for (const QStringList& row : r.rows) {
            xml.writeEmptyElement("RaionU");
            for (int k = 0; k < attrArx.size(); ++k)
                xml.writeAttribute(attrArx[k], cell(row, k));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (raws.isEmpty())
        return out;
    QByteArray whole;
    whole.reserve(out.size());
    int from = 0;
    for (int k = 0; k < raws.size(); ++k) {
        const QByteArray comment = "<!--" + (mark + QString::number(k)).toUtf8() + "-->";
        const int at = out.indexOf(comment, from);
        whole += out.mid(from, at - from) + *raws[k];
        from = at + comment.size();
    }
    return whole + out.mid(from);
}

bool saveArxivXML(const QString& path, const QVector<RaionPoter>& records)
{
    // A record that cannot be put back as it stood is never written over.
    bool kept = false;
    for (const RaionPoter& r : records) {
        if (r.unreadable && r.raw.isEmpty())
            return false;
        kept = kept || r.unreadable;
    }
    const QByteArray doc = arxivXML(records);
    // A kept text may read only inside its old file (an entity declared
    // there): the new file must read whole.
    if (kept) {
        ArxivRead status = ArxivRead::Damaged;
        parseArxivXML(doc, &status, true);
        if (status != ArxivRead::Ok)
            return false;
    }
    return writeFileSafely(path, doc);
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
    if (pot.foreign) {
        notAnArchive(potPath);
        return 1;
    }
    if (pot.damaged || pot.records.size() > 1) {
        damagedFile(potPath);
        return 1;
    }
    // A number that is none would be archived as 0.
    if (refuseUnreadable(pot, "poteri.xml"))
        return 1;
    if (pot.records.isEmpty() || pot.records[0].noKey != 0) {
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
    if (arx.foreign) {
        notAnArchive(arxPath);
        return 1;
    }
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

    // A record that cannot be read stays as it stands, never taken for the
    // new one; the one of the new record's period, year and method is
    // replaced only when the user agrees and no readable one is there.
    const auto same = [&last](const RaionPoter& r) {
        return r.noKey == 0 && r.period == last.period && r.year == last.year && r.type == last.type;
    };
    bool replaced = false;
    for (RaionPoter& r : arx.records) {
        if (!r.unreadable && same(r)) {
            r.rows = last.rows;
            replaced = true;
        }
    }
    for (RaionPoter& r : arx.records) {
        if (replaced || !r.unreadable || !same(r))
            continue;
        if (MsgBox("Запись архива " + arxivRecordName(r) + " не удалось прочитать. Заменить ее "
                   "данными последнего расчета?",
                   "Сохранение данных в архив потерь")) {
            Dialogs::information("Архив не изменен");
            return 0;
        }
        r.unreadable = false;
        r.raw.clear();
        r.rows = last.rows;
        replaced = true;
    }
    if (!replaced)
        arx.records.append(last);
    // Named by their places in the file as written.
    QStringList keptAsIs;
    for (int k = 0; k < arx.records.size(); ++k) {
        arx.records[k].place = k + 1;
        if (arx.records[k].unreadable)
            keptAsIs << arxivRecordName(arx.records[k]);
    }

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
        Dialogs::warning("Записи архива, которые не удалось прочитать, оставлены без "
                         "изменений: " + keptAsIs.join(", "));
    return 0;
}
