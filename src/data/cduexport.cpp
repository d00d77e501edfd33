#include "cduexport.h"

#include "cducard.h"
#include "readmodel.h"
#include "safefile.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace {

const int width = CduCard::fieldWidth;

// Widths of the card formats: a "%7.2f" or "%7i" field keeps the blank
// before it, "%8.2f", "%8.4f" and "%8i" fill their 8 columns.
const int narrow = width - 1;

// Writes fields of one card, right-aligned in their 8 columns; what cannot be
// written is named in problems.
class CardFields {
public:
    explicit CardFields(QStringList* problems) : m_problems(problems) {}

    // v as the model holds it; the card carries v in µS when micro (the
    // model reads a shunt's text x 1e-6). The shortest text that reads back
    // as v, with at least prec decimals, when it fits in chars; else an
    // exponent that reads back; else the closest that fits, fixed with prec
    // decimals or more, or an exponent.
    QString number(double v, int chars, int prec, bool micro = false)
    {
        if (!std::isfinite(v)) {
            problem(QString("значение %1 не записывается в карту").arg(v));
            return QString(width, ' ');
        }
        const double x = micro ? v * 1000000.0 : v;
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

        QString best;
        double bestError = 0.0;
        auto consider = [&](const QString& s) {
            if (s.size() > chars)
                return false;
            const double error = std::fabs(s.toDouble() - d);
            if (best.isEmpty() || error < bestError) {
                best = s;
                bestError = error;
            }
            return error == 0.0;
        };
        // Fixed first, then exponents from the fewest digits on: the first
        // text that reads back is the one to write.
        for (int p = qMax(prec, digits); p >= prec; --p)
            if (consider(fixed(d, p)) || !best.isEmpty())
                break;
        if (bestError != 0.0 || best.isEmpty())
            for (int p = 1; p <= 17; ++p)
                if (consider(exponent(d, p)))
                    break;
        return best.rightJustified(width);
    }

    // Node numbers cannot be shortened.
    QString node(int n, int chars)
    {
        const QString s = QString::number(n);
        if (s.size() <= chars)
            return s.rightJustified(width);
        problem(QString("Номер узла %1 не помещается в карту ЦДУ").arg(n));
        return QString(width, ' ');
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

    void problem(const QString& what)
    {
        if (m_problems)
            *m_problems << what;
    }

    QStringList* m_problems;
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

    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        if (m.type[i] != -2)
            continue;
        out += "0102" + QString(20, ' ') + f.node(m.number[i], width) + f.number(m.U[i], narrow, 2)
               + '\n';
    }
    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        out += "0201   0" + f.node(m.number[i], narrow) + f.number(m.Unom[i], narrow, 2)
               + f.number(m.Pn[i], narrow, 2) + f.number(m.Qn[i], narrow, 2)
               + f.number(m.Pg[i], narrow, 2) + f.number(m.Qg[i], narrow, 2)
               + f.number(m.U[i], narrow, 2) + f.number(m.Qmin[i], width, 2)
               + f.number(m.Qmax[i], width, 2) + '\n';
    }
    out += separator;

    // The nodes' own shunts; the import adds every shunt card of a node.
    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        if (m.Gsch[i] != 0.0 || m.Bsch[i] != 0.0)
            out += "0301" + pad4 + f.node(m.number[i], narrow) + shuntMark
                   + f.number(m.Gsch[i], narrow, 2, true) + f.number(m.Bsch[i], narrow, 2, true)
                   + '\n';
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
        const QString ends = f.node(m.NB[i], narrow) + f.node(m.NE[i], narrow);
        const QString RX = f.number(m.R[i], narrow, 2) + f.number(m.X[i], narrow, 2);
        if (m.State[i] != 0) {
            out += "0399" + pad4 + ends + RX + f.number(m.BC[i], narrow, 2, true)
                   + f.number(m.TR1[i], width, 4) + '\n';
        } else if (m.TR1[i] == 0.0) {
            out += "0301" + pad4 + ends + RX + f.number(m.BC[i], narrow, 2, true)
                   + f.number(0.0, width, 4) + '\n';
        } else {
            out += "0301" + pad4 + ends + RX + f.number(0.0, narrow, 2)
                   + f.number(m.TR1[i], width, 4) + '\n';
            // The no-load admittance goes out as a shunt of the start node.
            if (m.BC[i] > 0.0)
                out += "0301" + pad4 + f.node(m.NB[i], narrow) + shuntMark
                       + f.number(m.GC[i], narrow, 2, true) + f.number(m.BC[i], narrow, 2, true)
                       + '\n';
        }
    }
    out += separator;

    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        // One card per line: white space of any kind becomes one blank, as
        // the import would read it anyway.
        out += "0290" + pad4 + f.node(m.number[i], width) + ' ' + m.name[i].simplified() + '\n';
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
