#include "cduexport.h"

#include "cducard.h"
#include "readmodel.h"
#include "safefile.h"

#include <QSet>
#include <cmath>

namespace {

const int width = CduCard::fieldWidth;

// Writes fields of one card; a field that cannot be written is named in
// problems.
class CardFields {
public:
    explicit CardFields(QStringList* problems) : m_problems(problems) {}

    void setWhere(const QString& where) { m_where = where; }

    // Right-aligned in a field, with prec decimals when they fit (as
    // "%7.2f" after a blank would write it), else fewer, else an exponent.
    QString number(double v, int prec, const char* what)
    {
        if (std::isfinite(v)) {
            for (int p = prec; p >= 0; --p) {
                const QString s = fixed(v, p);
                if (s.size() <= width)
                    return s.rightJustified(width);
            }
            for (int p = 2; p >= 0; --p) {
                const QString s = QString::number(v, 'e', p);
                if (s.size() <= width)
                    return s.rightJustified(width);
            }
        }
        problem(QString("значение %1 = %2 не записывается в карту").arg(what).arg(v));
        return QString(width, ' ');
    }

    // Node numbers cannot be shortened.
    QString node(int n)
    {
        const QString s = QString::number(n);
        if (s.size() <= width)
            return s.rightJustified(width);
        problem(QString("номер узла %1 длиннее %2 позиций").arg(s).arg(width));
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

    void problem(const QString& what)
    {
        if (m_problems)
            *m_problems << m_where + ": " + what;
    }

    QStringList* m_problems;
    QString m_where;
};

const QString separator = QStringLiteral("7777\n");

} // namespace

QByteArray cduCardText(const ReadModel& m, QStringList* problems)
{
    CardFields f(problems);
    QString out;
    const QString pad4(4, ' ');

    for (int k = 0; k < m.nUzl; ++k) {
        if (m.type[size_t(k)] != -2)
            continue;
        f.setWhere("Узел " + m.numberText[size_t(k)]);
        out += "0102" + QString(20, ' ') + f.node(m.number[size_t(k)])
               + f.number(m.U[size_t(k)], 2, "U") + '\n';
    }
    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        f.setWhere("Узел " + m.numberText[i]);
        out += "0201   0" + f.node(m.number[i]) + f.number(m.Unom[i], 2, "Unom")
               + f.number(m.Pn[i], 2, "Pn") + f.number(m.Qn[i], 2, "Qn")
               + f.number(m.Pg[i], 2, "Pg") + f.number(m.Qg[i], 2, "Qg")
               + f.number(m.U[i], 2, "U") + f.number(m.Qmin[i], 2, "Qmin")
               + f.number(m.Qmax[i], 2, "Qmax") + '\n';
    }
    out += separator;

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
        f.setWhere("Ветвь " + m.id[i]);
        // The tables keep shunts in µS, the model in S.
        const double BC = m.BC[i] * 1000000.0;
        const double GC = m.GC[i] * 1000000.0;
        const QString ends = f.node(m.NB[i]) + f.node(m.NE[i]);
        const QString RX = f.number(m.R[i], 2, "R") + f.number(m.X[i], 2, "X");
        if (m.State[i] != 0) {
            out += "0399" + pad4 + ends + RX + f.number(BC, 2, "BC") + f.number(m.TR1[i], 4, "TR1")
                   + '\n';
        } else if (m.TR1[i] == 0.0) {
            out += "0301" + pad4 + ends + RX + f.number(BC, 2, "BC") + f.number(0.0, 4, "TR1")
                   + '\n';
        } else {
            out += "0301" + pad4 + ends + RX + f.number(0.0, 2, "BC")
                   + f.number(m.TR1[i], 4, "TR1") + '\n';
            // The no-load admittance goes out as a shunt of the start node.
            if (m.BC[i] > 0.0)
                out += "0301" + pad4 + f.node(m.NB[i]) + QString(width - 1, ' ') + '0'
                       + f.number(GC, 2, "GC") + f.number(BC, 2, "BC") + '\n';
        }
    }
    out += separator;

    for (int k = 0; k < m.nUzl; ++k) {
        const size_t i = size_t(k);
        f.setWhere("Узел " + m.numberText[i]);
        // One card per line: white space of any kind becomes one blank, as
        // the import would read it anyway.
        out += "0290" + pad4 + f.node(m.number[i]) + ' ' + m.name[i].simplified() + '\n';
    }
    out += separator;
    out += QStringLiteral("0\n");
    return out.toUtf8();
}

CduWrite writeCduFile(const ReadModel& model, const QString& path, QString* message)
{
    QStringList problems;
    const QByteArray text = cduCardText(model, &problems);
    // A node number too long for the node card is too long for its name card.
    problems.removeDuplicates();
    QString msg;
    CduWrite result = CduWrite::Written;
    if (!problems.isEmpty()) {
        msg = "Файл " + path + " не записан, значения не помещаются в карты формата ЦДУ:\n"
              + CduCard::problemSummary(problems);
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
