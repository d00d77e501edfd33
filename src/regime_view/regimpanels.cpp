/*
 * Sets up each small panel from its generated form and turns button presses into signals that
 * carry plain numbers, leaving it to the receiver to act on them.
 */
#include "regimpanels.h"

CparamShow::CparamShow(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CparamShow::~CparamShow() = default;

void CparamShow::Param_OK()
{
    // The first checked box in this order wins: with checkPL and checkXX both checked the node
    // value is 1. The none box gives -1, while no checked box at all falls back to 0, as checkU
    // does.
    m_iNode = checkU->isChecked() ? 0
              : checkPL->isChecked() ? 1
              : checkPG->isChecked() ? 2
              : checkXX->isChecked() ? 3
              : CheckNone->isChecked() ? -1
                                       : 0;
    m_iLine = checkLin_P->isChecked() ? 0
              : checkLin_I->isChecked() ? 1
              : check_DP->isChecked() ? 2
              : checkLin_dU->isChecked() ? 3
              : CheckLineNone->isChecked() ? -1
                                           : 0;
    emit signalCheckParamButton(m_iNode, m_iLine);
}

CmenuLine::CmenuLine(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CmenuLine::~CmenuLine() = default;
void CmenuLine::Off_OK() { emit signalLineMenu(0); }
void CmenuLine::On_OK() { emit signalLineMenu(1); }

CmenuTr::CmenuTr(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CmenuTr::~CmenuTr() = default;
void CmenuTr::Off_OK() { emit signalTrMenu(0); }
void CmenuTr::On_OK() { emit signalTrMenu(1); }

CShowReport::CShowReport(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CShowReport::~CShowReport() = default;

CSplashScreen::CSplashScreen(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CSplashScreen::~CSplashScreen() = default;
