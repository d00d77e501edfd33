#pragma once
// Working-directory files for the calculation-task tests.

#include "c_urtask.h"
#include "calcprogress.h"
#include "testsupport.h"

#include <QList>
#include <QMap>
#include <QString>

namespace TaskFiles {

using Row = QMap<QString, QString>;

// Settings of April 2024 (30 days) with the form's values, two districts and
// a corona split whose April share is 7 %.
void copyFixtures(TestWorkDir& wd);

// The reference networks of tests/fixtures/loadflow.
QStringList referenceNetworks();
// Settings, districts and corona split of the reference networks (20 °C, no
// load correction); with net, also that network's uzl.xml and vtv.xml.
bool copyLoadFlowFiles(TestWorkDir& wd, const QString& net = QString());

// taskparam.xml with the fixture's settings, changed by changes; the value
// "-" leaves the attribute out.
void writeSettings(TestWorkDir& wd, const Row& changes);

// A flat table root/elem with the given rows (attributes in map order).
void writeTable(TestWorkDir& wd, const QString& file, const QString& root, const QString& elem,
                const QList<Row>& rows);

// uzl.xml and vtv.xml.
void writeNetwork(TestWorkDir& wd, const QList<Row>& nodes, const QList<Row>& branches);

// Puts in place the pages and files a task holds, as the end of a run that
// went well does; for tests that call the task's steps one by one.
inline void settle(C_URtask& t)
{
    t.result = 0;
    t.settleResults();
}

} // namespace TaskFiles

// The steps a calculation reports while it is installed, as
// "text done/total".
struct StepRecorder : calcprogress::Sink {
    QStringList steps;
    StepRecorder() { calcprogress::setSink(this); }
    ~StepRecorder() override { calcprogress::setSink(nullptr); }
    void step(const QString& text, int done, int total) override
    {
        steps << QString("%1 %2/%3").arg(text).arg(done).arg(total);
    }
};
