#pragma once
// Small hand-made networks for the solver tests: fills C_URcalc the way the
// regime input does (node arrays in node order, branch arrays in branch
// order, R and X also in gV and bV).

#include "c_urcalc.h"

#include <QString>

struct UrNet {
    C_URcalc& c;

    explicit UrNet(C_URcalc& calc) : c(calc) {}

    // type: -2 slack, 1 voltage-controlled, 0 load. U 0 means "not given".
    int node(int number, double unom, int type = 0, double u = 0, double pn = 0, double qn = 0,
             double pg = 0, double qg = 0, double qmin = 0, double qmax = 0,
             const QString& name = QString())
    {
        c.number.push_back(number);
        c.numberText.push_back(QString::number(number));
        c.name.push_back(name.isEmpty() ? QStringLiteral("Узел %1").arg(number) : name);
        c.Unom.push_back(unom);
        c.Qmax.push_back(qmax);
        c.Qmin.push_back(qmin);
        c.type.push_back(type);
        c.type0.push_back(type);
        c.U.push_back(u);
        c.Gsch.push_back(0);
        c.Bsch.push_back(0);
        c.Pg.push_back(pg);
        c.Qg.push_back(qg);
        c.Pn.push_back(pn);
        c.Qn.push_back(qn);
        return int(c.number.size()) - 1;
    }

    // Node shunt in S.
    void shunt(int i, double g, double b)
    {
        c.Gsch[i] = g;
        c.Bsch[i] = b;
    }

    // Branch between node indexes i and j; tr1 0 makes a line. GC, BC in S.
    int branch(int i, int j, double r, double x, double tr1 = 0, double tr2 = 0, double gc = 0,
               double bc = 0, const QString& name = QString(), const QString& id = QString())
    {
        const int b = int(c.ip.size());
        c.ip.push_back(i);
        c.iq.push_back(j);
        c.NB.push_back(c.number[i]);
        c.NE.push_back(c.number[j]);
        c.TR1.push_back(tr1);
        c.TR2.push_back(tr2);
        c.id.push_back(id.isEmpty() ? QString::number(b + 1) : id);
        c.nameV.push_back(name.isEmpty() ? QStringLiteral("Ветвь %1").arg(b + 1) : name);
        c.R.push_back(r);
        c.gV.push_back(r);
        c.X.push_back(x);
        c.bV.push_back(x);
        c.GC.push_back(gc);
        c.BC.push_back(bc);
        return b;
    }

    int line(int i, int j, double r, double x, double bc = 0)
    {
        return branch(i, j, r, x, 0, 0, 0, bc);
    }
};
