#include "c_urtask.h"

// Steps of the task that are not available yet. Each one says so in the task
// log and makes the request fail; its own file replaces the line here.

int C_URtask::CalcSxemes() { notBuilt("расчет по расчетным схемам (метод 1)"); return 1; }
int C_URtask::CalcSxemes2() { notBuilt("расчет по расчетным схемам (метод 2)"); return 1; }
int C_URtask::CalcOtkl() { notBuilt("расчет с учетом отключений оборудования"); return 1; }
int C_URtask::CalcRevers() { notBuilt("расчет с учетом реверсивных перетоков"); return 1; }
int C_URtask::CalcTranzit() { notBuilt("расчет без учета транзитных перетоков"); return 1; }
