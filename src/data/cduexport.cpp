#include "cduexport.h"

#include "cducard.h"
#include "readmodel.h"
#include "safefile.h"
#include "tablestore.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace {

const int width = CduCard::fieldWidth;

// Widths of the card formats: a "%7.2f" or "%7i" field keeps the blank
// before it, "%8.2f", "%8.4f" and "%8i" fill their 8 columns.
const int narrow = width - 1;

// Writes fields of one card, right-aligned in their 8 columns; what cannot be
// written, or what the import would refuse, is named in problems.
class CardFields {
public:
    explicit CardFields(QStringList* problems) : m_problems(problems) {}

    // The node or branch whose cards follow, as problems name it.
    void element(const QString& name) { m_element = name; }

    // v as the model holds it; the card carries v in µS when micro (the
    // model reads a shunt's text x 1e-6). The shortest text that reads back
    // as v, with at least prec decimals, when it fits in chars; else the
    // closest text that fits: fixed with as many decimals as fit, unless an
    // exponent comes closer (a tiny value that fixed would make 0).
    QString number(double v, int chars, int prec, const QString& column, bool micro = false)
    {
        const double x = micro ? v * 1000000.0 : v;
        // The import reads no value past the limit of every file of ours.
        if (!std::isfinite(x) || std::fabs(x) > cellNumberLimit) {
            problem(m_element + ": " + column + " = " + QString::number(x, 'g', 12)
                    + " не записывается в карту ЦДУ (слишком большое число)");
            return QString(width, ' ');
        }
        // The decimal value whose text the tables gave: the fewest digits
        // that read back as v.
        double d = x;
        for (int p = 1; p <= 17; ++p) {
            const double c = QString::number(x, 'g', p).toDouble();
            if ((micro ? c * 1e-6 : c) == v) {
                d = c;
                break;
            }
        }
        const QString shortest = QString::number(d, 'f', QLocale::FloatingPointShortest);
        const int dot = shortest.indexOf('.');
        const int digits = dot < 0 ? 0 : shortest.size() - dot - 1;

        // Fixed, from the decimals the value needs down to none: the first
        // that fits keeps the most digits.
        QString best;
        double bestError = 0.0;
        for (int p = qMax(prec, digits); p >= 0; --p) {
            const QString s = fixed(d, p);
            if (s.size() <= chars) {
                best = s;
                bestError = std::fabs(s.toDouble() - d);
                break;
            }
        }
        if (best.isEmpty() || bestError != 0.0) {
            for (int p = 1; p <= 17; ++p) {
                const QString s = exponent(d, p);
                if (s.size() > chars)
                    break;
                const double error = std::fabs(s.toDouble() - d);
                if (best.isEmpty() || error < bestError) {
                    best = s;
                    bestError = error;
                }
                if (error == 0.0)
                    break;
            }
        }
        return best.rightJustified(width);
    }

    // Node numbers cannot be shortened; the import takes a whole number
    // from 1 on.
    QString node(int n, int chars)
    {
        const QString s = QString::number(n);
        if (n < 1) {
            problem(QString("Номер узла %1 не целое положительное число, в карту ЦДУ не "
                            "записывается")
                        .arg(n));
            return QString(width, ' ');
        }
        if (s.size() <= chars)
            return s.rightJustified(width);
        problem(QString("Номер узла %1 не помещается в карту ЦДУ").arg(n));
        return QString(width, ' ');
    }

    void problem(const QString& what)
    {
        if (m_problems)
            *m_problems << what;
    }

private:
    // As printf writes it, a negative zero keeps its sign.
    static QString fixed(double v, int prec)
    {
        QString s = QString::number(v, 'f', prec);
        if (std::signbit(v) && !s.startsWith('-'))
            s.prepend('-');
        return s;
    }

    // digits significant digits, without the zeros, the plus sign and
    // the point they do not need: "1.5e-7", "2e12".
    static QString exponent(double v, int digits)
    {
        const QString s = QString::number(v, 'e', digits - 1);
        const int e = s.indexOf('e');
        QString mantissa = s.left(e);
        if (mantissa.contains('.')) {
            while (mantissa.endsWith('0'))
                mantissa.chop(1);
            if (mantissa.endsWith('.'))
                mantissa.chop(1);
        }
        return mantissa + 'e' + QString::number(s.midRef(e + 1).toInt());
    }

    QStringList* m_problems;
    QString m_element;
};

const QString separator = QStringLiteral("7777\n");

} // namespace

QByteArray cduCardText(const ReadModel& m, QStringList* problems)
{
    CardFields f(problems);
    QString out;
    const QString pad4(4, ' ');
    // Field 2 of 0 makes a type-3 card a shunt of the node in field 1.
    const QString shuntMark = QString(width - 1, ' ') + '0';
    const auto nodeName = [&m](size_t i) { return "Узел " + QString::number(m.number[i]); };

    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        if (m.type[i] != -2)
            continue;
        f.element(nodeName(i));
        out += "0102" + QString(20, ' ') + f.node(m.number[i], width)
               + f.number(m.U[i], narrow, 2, "U") + '\n';
    }
    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        f.element(nodeName(i));
        out += "0201   0" + f.node(m.number[i], narrow) + f.number(m.Unom[i], narrow, 2, "Unom")
               + f.number(m.Pn[i], narrow, 2, "Pn") + f.number(m.Qn[i], narrow, 2, "Qn")
               + f.number(m.Pg[i], narrow, 2, "Pg") + f.number(m.Qg[i], narrow, 2, "Qg")
               + f.number(m.U[i], narrow, 2, "U") + f.number(m.Qmin[i], width, 2, "Qmin")
               + f.number(m.Qmax[i], width, 2, "Qmax") + '\n';
    }
    out += separator;

    // The nodes' own shunts; the import adds every shunt card of a node.
    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        f.element(nodeName(i));
        if (m.Gsch[i] != 0.0 || m.Bsch[i] != 0.0)
            out += "0301" + pad4 + f.node(m.number[i], narrow) + shuntMark
                   + f.number(m.Gsch[i], narrow, 2, "Gsch", true)
                   + f.number(m.Bsch[i], narrow, 2, "Bsch", true) + '\n';
    }

    // A 0399 card switches off every branch between its two nodes, so it is
    // left out where a branch in service joins the same nodes: the switched
    // off branch is absent after an import either way.
    QSet<quint64> inService;
    for (int b = 0; b < m.nVtv; ++b)
        if (m.State[size_t(b)] == 0)
            inService.insert(CduCard::pairKey(m.NB[size_t(b)], m.NE[size_t(b)]));

    for (int b = 0; b < m.nVtv; ++b) {
        const size_t i = size_t(b);
        if (m.State[i] != 0 && inService.contains(CduCard::pairKey(m.NB[i], m.NE[i])))
            continue;
        f.element("Ветвь " + m.id[i]);
        const QString ends = f.node(m.NB[i], narrow) + f.node(m.NE[i], narrow);
        const QString RX = f.number(m.R[i], narrow, 2, "R") + f.number(m.X[i], narrow, 2, "X");
        if (m.State[i] != 0) {
            out += "0399" + pad4 + ends + RX + f.number(m.BC[i], narrow, 2, "BC", true)
                   + f.number(m.TR1[i], width, 4, "TR1") + '\n';
        } else if (m.TR1[i] == 0.0) {
            out += "0301" + pad4 + ends + RX + f.number(m.BC[i], narrow, 2, "BC", true)
                   + f.number(0.0, width, 4, "TR1") + '\n';
        } else {
            out += "0301" + pad4 + ends + RX + f.number(0.0, narrow, 2, "BC")
                   + f.number(m.TR1[i], width, 4, "TR1") + '\n';
            // The no-load admittance goes out as a shunt of the start node,
            // whatever the signs: a conductance alone is no-load losses too.
            if (m.GC[i] != 0.0 || m.BC[i] != 0.0)
                out += "0301" + pad4 + f.node(m.NB[i], narrow) + shuntMark
                       + f.number(m.GC[i], narrow, 2, "GC", true)
                       + f.number(m.BC[i], narrow, 2, "BC", true) + '\n';
        }
    }
    out += separator;

    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        f.element(nodeName(i));
        // One card per line: white space of any kind becomes one blank, as
        // the import would read it anyway.
        const QString name = m.name[i].simplified();
        // The import refuses a card with a control character in it.
        for (const QChar ch : name)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) {
                f.problem(nodeName(i) + ": имя содержит управляющий символ, в карту ЦДУ не "
                                        "записывается");
                break;
            }
        out += "0290" + pad4 + f.node(m.number[i], width) + ' ' + name + '\n';
    }
    out += separator;
    out += QStringLiteral("0\n");
    return out.toUtf8();
}

CduWrite writeCduFile(const ReadModel& model, const QString& path, QString* message)
{
    QStringList problems;
    const QByteArray text = cduCardText(model, &problems);
    // A node stands on several cards; it is named once.
    problems.removeDuplicates();
    QString msg;
    CduWrite result = CduWrite::Written;
    if (!problems.isEmpty()) {
        const int shown = 20;
        msg = QStringList(problems.mid(0, shown)).join('\n');
        if (problems.size() > shown)
            msg += "\n...";
        result = CduWrite::Refused;
    } else {
        SafeFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            msg = "Ошибка открытия файла " + path;
            result = CduWrite::NotOpened;
        } else if (file.device()->write(text) != text.size()) {
            file.cancel();
            msg = "Ошибка записи файла " + path;
            result = CduWrite::NotWritten;
        } else if (!file.commit()) {
            msg = "Ошибка записи файла " + path;
            result = CduWrite::NotWritten;
        }
    }
    if (message)
        *message = msg;
    return result;
}
