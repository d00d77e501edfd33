#pragma once
// The About window: shown for a moment at start-up and by the About action;
// closing it only hides it.

#include "ui_caboutprogramm.h"

#include <QWidget>

class CDlgAboutPrg : public QWidget, public Ui_CAboutProgramm {
    Q_OBJECT
public:
    CDlgAboutPrg();
};
