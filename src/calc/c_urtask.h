#pragma once
// One calculation request: the settings of the calculations, the model and
// solver of the regime being computed, and every array, total, log and
// report piece that the calculation methods share.
//
// Use: `new C_URtask`, then one `mainUR(mode, "")` (or one direct operation),
// then `deleteLater()`. mainUR returns 0 on success.

#include "tablestore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class C_URcalc;
class ReadModel;

// The lines of a regime file as the regime reader gives them: what the
// overload analysis takes of each, in file order.
struct RegimeLines {
    int nVtv = 0;
    QVector<QString> idV, nameV, Node1, Node2;
    QVector<double> ptk1, qtk1, tok1, dp, kz, duvl;
    // A value written past what the regime reader takes is named here and
    // its line has no values, as the file read back would give them.
    QVector<BadNumber> bad;
    QVector<char> lineBad;
    bool lineOk(int j) const { return j >= 0 && j < lineBad.size() && !lineBad[j]; }
};

class C_URtask : public QObject {
    Q_OBJECT
public:
    C_URtask();
    ~C_URtask() override;

    // Reads the settings, the districts and the corona split (constructor only).
    void getini();
    // One calculation; 0 on success, a positive code on failure. name is kept
    // and not used.
    int mainUR(int mode, QString name);

    // Regime input: fills pCalc from pModel; 0 or the number of problems.
    int vvUR();
    // One regime: 0, or 1 input, 2 data checks, 3 iteration failed.
    int CalcPotEn();
    // The steady-state run tells the progress window its step k (0 to 7);
    // the other modes keep their own steps.
    void urStep(int k) const;

    // Hours of the period (T) and load-loss hours (tau) of the average-load
    // (12) and maximum-load (11) modes; 0, or 1 with a task-log line when a
    // factor makes the formula meaningless.
    int lossHours(int lossMode, double& T, double& tau);
    // Load-loss hours of a fill factor kzap over T hours: maximum loads and
    // average loads. kzap must be above 0 (callers check it).
    static double tauMaximum(double kzap, double T);
    static double tauAverage(double kzap, double T);

    // Report voltage class 0..7 of a nominal voltage, -1 when none.
    int voltageClass(double U) const;
    // Column of the corona and insulation split (classU2) of a voltage; 0
    // above every bound.
    int splitClass(double U) const;
    // Row of each district number that gets corona and insulation losses:
    // the first row of the number with print "1".
    QHash<QString, int> printedDistricts() const;
    // Districts the loss rows report (print cell not empty), by number: the
    // first of each number.
    QHash<QString, int> reportedDistricts() const;

    // False when the stored settings cannot be calculated with (bad period or
    // year); settingsError then holds the reason, already in the task log.
    bool settingsOk() const { return settingsError.isEmpty(); }

    // Makes model the task's model (owned; the previous one is deleted) and
    // takes its branch states and node energies as the working copies.
    void takeModel(ReadModel* model);
    // Within mainUR in mode `within`, the model the call has read and
    // checked; otherwise the working tables read now. Reading them again
    // would only cost the time and repeat the table store's warnings.
    void modelOfThisCall(int within);

    // Methods of the later calculation steps.
    void getUR();
    void SaveRegim();
    void AnalizRegim();
    // The text of "regim.xml" with the stamp created; false when a text
    // holds a character XML cannot carry. plain: through the toolkit's XML
    // writer, the slower way the tests compare with. lines (when given)
    // gets the lines as the regime reader would read them back; refused
    // (when given) the values that reader would refuse, which fail the text.
    bool regimeFileText(QByteArray& out, const QString& created, bool plain,
                        RegimeLines* lines = nullptr, QVector<BadNumber>* refused = nullptr) const;
    void SumPotEn(double T, double tau);
    void PrintPotEn();
    void SavePoteri();
    int CalcSxemes();
    int CalcSxemes2();
    int CalcOtkl();
    int CalcRevers();
    int CalcTranzit();
    int CalcTKZ();
    // The short-circuit current of every solver node (0 where none) of the
    // last CalcTKZ.
    std::vector<double> tkzCurrents;
    // Only to compare with: the test solves as first written, each with a
    // workspace of its own and a solve of the base before it.
    bool tkzPlain = false;
    // Workers of the test solves; 0: one per processor the program may run
    // on. One runs them on the calling thread. Set only to compare with.
    int tkzWorkers = 0;
    // Only to compare with: every test solve by the full iteration, none by
    // chord steps on the base regime's Jacobian.
    bool tkzNewton = false;
    // Only to compare with: the tolerance of the test solves; 0 takes their
    // own.
    double tkzEps = 0;
    // Test hook, called after each test solve whose result is taken, with
    // the tested node, its base and test voltages and, after a full
    // iteration, the solver as the solve left it (null after chord steps).
    // With several workers it may be called from theirs, one call at a
    // time, in no set order.
    std::function<void(int node, double Ub, double Uk, const C_URcalc* c)> tkzProbe;
    void CalcIzol();
    void CalcKorona();
    // The insulation or the corona losses alone, as their buttons run them:
    // the task log is written as a calculation writes it, so that a box
    // pointing to it points to these lines. 0 when the page was written.
    int runIzol();
    int runKorona();
    void CalcParam();
    void CDUexport();

signals:
    void TaskCalculated();

public:
    C_URcalc* pCalc = nullptr;
    ReadModel* pModel = nullptr;
    int nUzl = 0, nVtv = 0;
    int print = 2;
    int period = 0, year = 0;
    int useKf = 0, useTay = 0;
    int mode = 0;
    int result = 0;
    int noBalance = 0;
    double korPn = 1.0;
    double korPg = 1.0;
    double korQn = 1.0;
    double korQg = 1.0;
    double pQreg = 0;
    double kz = 0;
    double kholi = 0;
    double tgfi = 0;
    double kfor = 0;
    double Tay = 0;
    double temp = 0;
    double dPLin = 0, dPtr = 0, dPxx = 0;
    QVector<int> type;
    QVector<double> Pn, Qn, Pg, Qg;
    QVector<double> U;
    QVector<double> Gsch, Bsch;
    QVector<double> s;
    QVector<double> UVN;
    QVector<int> State;
    QVector<double> dp, dq, ptk1, ptk2, qtk1, qtk2, tok1, tok2, qvl, duvl;
    QVector<double> dPsch, dQsch, dPsch0;
    QVector<double> dPGC;
    QVector<double> wdp, wdq, wptk, wqtk;
    QVector<double> WPxx, WQxx;
    QVector<double> WPg, WQg, WPn, WQn;
    int nUplus = 0, nUminus = 0, nQlim = 0, nOffUzl = 0;
    double sumPn = 0, sumP = 0, offPn = 0, sumDP = 0, sumDPxx = 0, sumQn = 0, sumDQxx = 0;
    double Ppostup = 0, postup = 0;
    double potClass[13][9] = {};
    QStringList offList;
    QStringList shortReport;
    QStringList taskLog;
    QStringList urLog;
    QVector<QStringList> potRows, potSum;
    QString title;
    QString time;
    QString periodText;
    QVector<QList<double>> raionKor, raionIzol;
    QList<double> zero11;
    QList<double> classU2;
    QStringList raionNumber, raionName, raionPrint;
    QStringList htmlRows;
    QString tdBold, spanEnd, tdCenter, spanBold, trWhite;
    double classU[8] = {25, 50, 80, 130, 180, 270, 400, 2000};
    QString className[8];
    int monthDays[13] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 365};
    int days = 30;
    double kDistr = 0.08;
    int Korona = 1, Izol = 1;

    // Beyond the shared members: the name handed to mainUR, the reason the
    // settings were refused, and whether a balance or correction box was
    // already shown in this call (a method with many regimes asks once).
    QString urName;
    QString settingsError;
    // Number cells of the tables read so far that hold no number: the
    // settings, the corona split and list, the cable catalogue, the design
    // schemes and the lists of the mode. Any of them stops the calculation.
    QVector<BadNumber> badNumbers;
    // The box and log lines of a regime the solver's checks refused.
    void refuseChecks();
    // The steps of one regime in pCalc up to the solved voltages, each
    // failure with its reason in one box and the task log: 0, or 1 input,
    // 2 data checks (a network of which nothing but the slacks is fed
    // included), 3 iteration.
    int solveRegime();
    // Lines of the regime input that make it incomplete (vvUR).
    QStringList inputProblems;
    // Attributes of the settings that stand for no setting the task reads.
    QVector<BadNumber> settingsOther;
    // Reads cell col of row of file as a number by the tables' rule; a cell
    // that is none is added to badNumbers (row names the row) and reads 0.
    double tableNumber(const QString& file, const QString& row, const QString& column,
                       const QString& text);
    // True (task-log lines, one box) when bad is not empty.
    bool refuseBadNumbers(const QVector<BadNumber>& bad,
                          const QString& outcome = QStringLiteral("Расчет не выполнен"));
    // The list of this call's mode and the networks of its design schemes,
    // read before anything of an earlier result is touched.
    QHash<QString, QVector<QStringList>> modeLists;
    std::map<QString, std::unique_ptr<ReadModel>> schemeModels;
    // Input the mode cannot be calculated from (a design scheme's fill
    // factor or days out of range): task-log lines, one box, result 1.
    QStringList inputErrors;
    // Districts without energies of a mode that needs them, for the page.
    QStringList energyNotes;
    // Reference tables found damaged (or empty files) so far; each stops
    // the modes that use it.
    QStringList damagedTables;
    // True, with a task-log line per file, when one of files (settings,
    // districts, corona split) was found damaged when the constructor read
    // it: the windows call the corona and insulation losses directly after
    // it. what tells what was not calculated.
    bool sharedTablesDamaged(const QStringList& files, const QString& what);
    // While the constructor reads the tables, a refusal waits for mainUR.
    bool constructing = false;
    bool balanceBoxShown = false;
    bool korBoxShown = false;

    // Result code of a calculation whose regime was computed but whose
    // result file or report page could not be written (the old one stays).
    static const int ResultNotWritten = 4;
    // Set by the writers of this call's results when one failed; mainUR
    // turns it into ResultNotWritten.
    bool resultsNotWritten = false;
    // The lines of the "regim.xml" this call wrote, for the overload
    // analysis at its end; null when the call wrote none.
    std::unique_ptr<RegimeLines> writtenLines;
    // Whether this task wrote a report page, and whether one failed: a
    // caller that opens the page whatever the result must not show an old
    // page as the new one.
    bool pageWritten = false;
    bool pageNotWritten = false;

    // The result files (pages, "regim.xml", "poteri.xml") this task writes
    // or removes, from its construction until its run has ended: a run that
    // fails changes none of them.
    std::unique_ptr<ResultHold> resultHold;
    // Starts holding them, unless the task already does.
    void holdResults();
    // Puts them in place when result is 0, forgets them otherwise; a file
    // that cannot be put in place makes the result ResultNotWritten.
    void settleResults();

    // One of the above with its task log.
    int runAlone(const QString& caption, void (C_URtask::*calc)());

    // Writes a report page (creating the folder "html" when it is missing).
    // A failure goes to the task log and a warning box; with isResult it
    // also sets resultsNotWritten. True when the page was written.
    bool writeReportPage(const QString& pageTitle, const QString& period, const QStringList& rows,
                         bool isResult);
    // Table cell of a loss row: 7 decimals, or "" when written is false.
    static QString potCell(double v, bool written);
    // Removes the last loss result before a loss calculation; false, with a
    // task-log line, a warning and resultsNotWritten, when it stays.
    bool removePoteri();
    // Plain lines naming the nodes whose type the last solve changed or
    // whose load it dropped (with the load in MW); empty when the regime
    // was solved as given. With a cap, each list names at most that many
    // nodes and then says how many more, so that a box stays on the screen.
    QStringList recoveryNotes(int cap = 0) const;
    // Loads the recovery of the last regime dropped: solver node and MW of
    // the regime's input; their sum. Set by getUR.
    QVector<QPair<int, double>> droppedLoads;
    double droppedPn = 0;
    // Name of the regime a method with several regimes is computing, put
    // before the recovery lines of that regime ("" for one regime).
    QString regimeLabel;
    // Recovery lines of every regime of this call, labelled by regime: the
    // warning at the end of the call and the captions of the loss page.
    QStringList recoveredRegimes;
    // The same lines with their node lists cut for the warning box.
    QStringList recoveredShort;
    // Further caption lines of the loss page: what a method left out.
    QStringList pageNotes;

protected:
    // A step whose calculation is not available yet: logs it and makes the
    // current request fail instead of reporting an empty success.
    void notBuilt(const QString& what);
    int missingSteps = 0;
};

// What a method window opens after its run: the page of a run that ended
// well (result 0), the task log that says why otherwise.
void openMethodOutcome(int result, const QString& page);
