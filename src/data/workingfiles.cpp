#include "workingfiles.h"

namespace WorkingFiles {

namespace {
Asker& asker()
{
    static Asker a;
    return a;
}
} // namespace

bool mayReplace(const QStringList& names)
{
    return !asker() || asker()(names);
}

void setAsker(Asker a)
{
    asker() = std::move(a);
}

QStringList network()
{
    return {"uzl.xml", "vtv.xml", "korona.xml", "region.xml", "kat_lin.xml", "kat_tr.xml",
            "coord.xml"};
}

QStringList cards()
{
    return {"uzl.xml", "vtv.xml"};
}

} // namespace WorkingFiles
