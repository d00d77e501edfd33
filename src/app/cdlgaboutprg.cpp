/*
 * Gives the About window its form, stay-on-top flag and position.
 */
#include "cdlgaboutprg.h"

#include "velmor.h"

CDlgAboutPrg::CDlgAboutPrg()
    : QWidget(nullptr, Qt::WindowStaysOnTopHint)
{
    initVelmorResources();
    setupUi(this);
    move(500, 220);
}
