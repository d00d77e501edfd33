#pragma once
// A window asked for again: shown, restored if minimised, raised and active.

class QWidget;

void bringToFront(QWidget* w);
