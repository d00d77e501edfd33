/*
 * Brackets a replacement of working files with two stored callbacks: constructing Replacing puts
 * the question, and a positive answer is later closed by the finisher, from ran() or else from the
 * destructor.
 */
#include "workingfiles.h"

namespace WorkingFiles {

namespace {
Asker& asker()
{
    static Asker a;
    return a;
}

Finisher& finisher()
{
    static Finisher f;
    return f;
}
} // namespace

Replacing::Replacing(const QStringList& names) : m_may(!asker() || asker()(names)) {}

Replacing::~Replacing()
{
    if (m_may && !m_done && finisher())
        finisher()(false);
}

void Replacing::ran()
{
    if (!m_may || m_done)
        return;
    // Set before the callback, so neither a second ran() nor the destructor reports again.
    m_done = true;
    if (finisher())
        finisher()(true);
}

void setAsker(Asker a, Finisher f)
{
    asker() = std::move(a);
    finisher() = std::move(f);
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
