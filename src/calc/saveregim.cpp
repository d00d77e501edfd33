// The regime file "regim.xml": one "Nodes" element per node and one "Lines"
// element per branch of the model, for every window that shows a regime.

#include "c_urtask.h"
#include "dialogs.h"
#include "readmodel.h"
#include "safefile.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

// Fixed notation; a zero never shows a minus sign.
QString num(double v, int decimals)
{
    return QString::number(v == 0 ? 0.0 : v, 'f', decimals);
}

double at(const QVector<double>& v, int k)
{
    return k < v.size() ? v[k] : 0.0;
}

} // namespace

void C_URtask::SaveRegim()
{
    const QString fileName = "regim.xml";
    auto failed = [this, &fileName]() {
        const QString text = "Ошибка открытия файла " + fileName;
        taskLog << text;
        Dialogs::warning(text);
        resultsNotWritten = true;
    };
    if (!pModel) {
        failed();
        return;
    }
    const ReadModel& md = *pModel;

    SafeFile file(Velmor_PATH + fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        failed();
        return;
    }
    QXmlStreamWriter xml(file.device());
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.setCodec("UTF-8");
    xml.writeStartDocument();
    xml.writeStartElement("estimated_regim");
    xml.writeAttribute("created", QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss"));
    xml.writeAttribute("modeling_authority", "VESKA-14");

    const int nu = std::min(nUzl, md.nUzl);
    QHash<int, int> nodeRow;
    nodeRow.reserve(nu);
    for (int k = 0; k < nu; ++k) {
        nodeRow.insert(md.number[k], k);
        const double unom = md.Unom[k];
        const double u = at(U, k);
        xml.writeEmptyElement("Nodes");
        xml.writeAttribute("id", md.numberText[k]);
        xml.writeAttribute("name", md.name[k]);
        if (md.type[k] != 0)
            xml.writeAttribute("tip_uzl", QString::number(md.type[k]));
        xml.writeAttribute("unom", num(unom, unom > 15 ? 0 : 1));
        xml.writeAttribute("u", num(u, unom <= 25 ? 3 : 2));
        // The solver carries tan(angle/2); the file holds the angle in degrees.
        const double t = at(s, k);
        if (t != 0)
            xml.writeAttribute("s", num(2.0 * std::atan(t) * 180.0 / M_PI, 2));
        if (u > 0) {
            const struct { const char* name; double v; int dec; } powers[] = {
                {"pg", at(Pg, k), 2}, {"qg", at(Qg, k), 2}, {"pl", at(Pn, k), 3}, {"ql", at(Qn, k), 3}};
            for (const auto& p : powers)
                if (p.v != 0)
                    xml.writeAttribute(p.name, num(p.v, p.dec));
        }
        const struct { const char* name; double v; int dec; } noLoad[] = {
            {"dPxx", at(dPsch, k), 4}, {"dQxx", at(dQsch, k), 2},
            {"WPxx", at(WPxx, k), 2}, {"WQxx", at(WQxx, k), 0}};
        for (const auto& p : noLoad)
            if (p.v != 0)
                xml.writeAttribute(p.name, num(p.v, p.dec));
    }

    const int nv = std::min(nVtv, md.nVtv);
    for (int b = 0; b < nv; ++b) {
        QString node1, node2;
        auto it = nodeRow.constFind(md.NB[b]);
        if (it != nodeRow.constEnd())
            node1 = md.numberText[it.value()];
        it = nodeRow.constFind(md.NE[b]);
        if (it != nodeRow.constEnd())
            node2 = md.numberText[it.value()];
        const double S = md.S[b];
        const double p1 = at(ptk1, b), q1 = at(qtk1, b);
        double kzv = 0;
        if (S > 0)
            kzv = md.TR1[b] == 0 ? at(tok1, b) / S : 1000 * std::sqrt(p1 * p1 + q1 * q1) / S;
        xml.writeEmptyElement("Lines");
        xml.writeAttribute("id", md.id[b]);
        xml.writeAttribute("name", md.nameV[b]);
        xml.writeAttribute("unom", num(md.UnomV[b], 1));
        xml.writeAttribute("ptk1", num(p1, 2));
        xml.writeAttribute("qtk1", num(q1, 2));
        xml.writeAttribute("tok1", num(at(tok1, b), 1));
        xml.writeAttribute("tok2", num(at(tok2, b), 1));
        xml.writeAttribute("dp", num(at(dp, b), 5));
        xml.writeAttribute("dq", num(at(dq, b), 3));
        xml.writeAttribute("qvl", num(at(qvl, b), 1));
        xml.writeAttribute("duvl", num(at(duvl, b), 1));
        xml.writeAttribute("kz", num(kzv, 2));
        xml.writeAttribute("imax", num(S, 1));
        xml.writeAttribute("Node1", node1);
        xml.writeAttribute("Node2", node2);
        xml.writeAttribute("wptk", num(at(wptk, b), 1));
        xml.writeAttribute("wqtk", num(at(wqtk, b), 0));
        xml.writeAttribute("wdp", num(at(wdp, b), 3));
        xml.writeAttribute("wdq", num(at(wdq, b), 1));
    }
    xml.writeEndDocument();

    if (xml.hasError()) {
        file.cancel();
        failed();
        return;
    }
    if (!file.commit())
        failed();
}
