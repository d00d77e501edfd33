/*
 * Defines the globals shared across the program: table column lists, voltage and period captions,
 * and mutable settings that keep their last assigned value. The column lists act as index maps,
 * since a row read from a table holds its cells in list order, so moving or inserting a name
 * shifts the position of those after it. A list built from another must stay below its source, and
 * a static object in another file can't rely on these lists during its own construction.
 */
#include "vocabulary.h"

#include <QTextCodec>

// Definition order is construction order: the strings, then the lists.
QString OS;
QString Velmor_PATH;
QString NamePeriod;
QString pYear;
QString pMec;

const QStringList attrUzl = {
    "number", "name", "raion", "type", "Unom", "U", "Pn", "Qn", "Pg", "Qg", "Qmin",
    "Qmax", "Gsch", "Bsch", "WPn", "WQn", "Q", "WPg", "WQg", "otkl", "UVN", "Cnt"};
const QStringList attrVtv = {
    "id", "NB", "NE", "name", "raion", "KA", "State", "R", "X", "GC", "BC", "TR1", "TR2",
    "Unom", "L", "S", "Info", "L2", "Info2", "L3", "Info3", "L4", "Info4", "Otp", "Pot", "Uoth"};
const QStringList attrLin = {"name", "Unom", "S", "KL", "R", "X", "B"};
const QStringList attrTR = {"name", "Unom", "Obm", "S", "R", "X", "Px", "Qx"};
const QStringList attrKor = {"name", "raion", "urab", "otkl", "S", "konstr",
                             "dl", "npl", "w1", "w2", "w3"};
// Thirteen columns at the same positions as the entries of Period: d1 at index 0 matches "Январь",
// god at index 12 matches "Год".
const QStringList attrDistrK = {"d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                "d8", "d9", "d10", "d11", "d12", "god"};
// Every attribute of the settings row "Params" of "taskparam.xml", as the
// settings tab writes them.
const QStringList attrParams = {"path_sx", "print", "pQreg", "korPn", "korQn", "period",
                                "year", "tgfi", "kz", "temp", "kfor", "useKf", "Tay", "useTay",
                                "kholi", "dPLin", "dPtr", "dPxx", "Izol", "Korona", "Ntab",
                                "NaviW", "Model"};
const QStringList attrArx = {"name", "id", "unom", "pot_lin", "pot_tr", "pot_nagr", "pot_xx",
                             "pot_iz", "pot_kor", "potx_sum", "pot_sum", "postup", "p_sob", "otpusk"};
const QStringList U_noms = {"6", "10", "15", "20", "35", "66", "110", "150", "220", "330", "500"};

static QStringList withKv(const QStringList& l)
{
    QStringList r;
    for (const QString& s : l)
        r << s + " кВ";
    return r;
}

const QStringList U_view = withKv(U_noms);
// The extra first entry puts a voltage one place further than in U_noms: "110" is index 6 there
// and 7 here.
const QStringList U_spr = QStringList{"Все"} + U_view;
const QStringList Period = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль",
                            "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь", "Год"};
const QStringList TaskDescr = {"методом средних нагрузок",
                               "методом максимальных нагрузок",
                               "по расчетным схемам (метод 1)",
                               "по расчетным схемам (метод 2)",
                               "с учетом отключений оборудования",
                               "с учетом реверсивных перетоков",
                               "без учета транзитных перетоков"};

int NaviW = 500;
int RaionKor = 6;
double m_iScale = 1.0;
int p_Iz = 0;
int p_Kor = 0;
int pTaskPot = 0;
int TmRas = 0;

const QString VelmorVersion = QStringLiteral("V1.05.25");

QString osFileName(const QString& name)
{
    // The UTF-8 bytes are decoded again by the local codec, so the name comes back unchanged where
    // that codec is UTF-8. OS is looked at on each call.
    if (OS == "UNIX")
        return QString::fromLocal8Bit(name.toUtf8());
    return name;
}
