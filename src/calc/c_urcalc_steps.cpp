#include "c_urcalc.h"

// Placeholders until the iteration and flows are built; each is replaced by
// a file of its own.
void C_URcalc::neut() { status = 3; }
void C_URcalc::prnts() {}
