/*
 * Fills a test's working directory from the regime_view fixtures, stopping at the first failed
 * copy.
 */
#include "helper_regime.h"

#include "testsupport.h"

bool fillRegimeDir(TestWorkDir& wd)
{
    for (const char* f : {"uzl.xml", "vtv.xml", "regim.xml", "Sxema_base.xml", "sxtool.xml", "region.xml"})
        if (!wd.copyFixture(QString("regime_view/") + f, f))
            return false;
    return true;
}
