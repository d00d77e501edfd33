#include "c_urcalc.h"

// Placeholders until the checks, ordering, iteration and flows are built;
// each is replaced by a file of its own.
bool C_URcalc::contr() { return false; }
void C_URcalc::ickl() {}
void C_URcalc::neut() { status = 3; }
void C_URcalc::prnts() {}
