/*
 * Defines the solver's construction, workspace copying and input reset where C_URnewton is
 * complete, as unique_ptr needs to delete it.
 */
#include "c_urcalc.h"
#include "c_urnewton.h"

C_URcalc::C_URcalc() = default;
C_URcalc::~C_URcalc() = default;

C_URcalc::Workspace::Workspace() = default;
C_URcalc::Workspace::Workspace(const Workspace&) {}
C_URcalc::Workspace::~Workspace() = default;

// The target's own workspace is dropped, having been made for the data being overwritten.
C_URcalc::Workspace& C_URcalc::Workspace::operator=(const Workspace&)
{
    p.reset();
    return *this;
}

// n and m keep their old values, so they must not index these arrays until refilled.
void C_URcalc::clear()
{
    number.clear();
    type.clear();
    type0.clear();
    NB.clear();
    NE.clear();
    ip.clear();
    iq.clear();
    name.clear();
    nameV.clear();
    numberText.clear();
    id.clear();
    Qmax.clear();
    Qmin.clear();
    Pn.clear();
    Qn.clear();
    Pg.clear();
    Qg.clear();
    Unom.clear();
    U.clear();
    Gsch.clear();
    Bsch.clear();
    TR1.clear();
    TR2.clear();
    R.clear();
    X.clear();
    gV.clear();
    bV.clear();
    GC.clear();
    BC.clear();
}
