// Every caption of the archive, comparison and regime table windows is
// whole at a desktop's default font (the toolkit's own default on a machine
// without a desktop theme is "Sans Serif" 9; tested a point larger): no button, label, check box, group title or
// column header cuts its text. With VELMOR_CAPTIONS_PNG set to a folder the
// windows are saved there as pictures to look at.

#include "cdlgarxiv.h"
#include "cdlgcompare.h"
#include "cdlgregim.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

// Captions of `w` whose text does not fit the room they are given.
QStringList cutCaptions(QWidget* w)
{
    QStringList cut;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(w) || b->text().isEmpty() || qobject_cast<QHeaderView*>(b->parentWidget()))
            continue;
        if (b->sizeHint().width() > b->width())
            cut << QString("%1 \"%2\" %3 > %4").arg(b->objectName(), b->text()).arg(b->sizeHint().width()).arg(b->width());
    }
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(w) || l->text().isEmpty())
            continue;
        const QRect room = l->contentsRect();
        const bool fits = l->wordWrap() ? l->heightForWidth(room.width()) <= room.height()
                                        : l->fontMetrics().horizontalAdvance(l->text()) <= room.width();
        if (!fits)
            cut << QString("%1 \"%2\"").arg(l->objectName(), l->text());
    }
    // A number field shows its whole value.
    for (QAbstractSpinBox* b : w->findChildren<QAbstractSpinBox*>()) {
        const QLineEdit* e = b->findChild<QLineEdit*>();
        if (b->isVisibleTo(w) && e && e->fontMetrics().horizontalAdvance(b->text()) > e->contentsRect().width() - 4)
            cut << QString("%1 \"%2\"").arg(b->objectName(), b->text());
    }
    for (QGroupBox* g : w->findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(w) || g->title().isEmpty())
            continue;
        if (g->minimumSizeHint().width() > g->width())
            cut << QString("%1 \"%2\"").arg(g->objectName(), g->title());
    }
    for (QTableWidget* t : w->findChildren<QTableWidget*>()) {
        QHeaderView* h = t->horizontalHeader();
        for (int c = 0; c < t->columnCount(); ++c) {
            if (h->isSectionHidden(c) || !t->horizontalHeaderItem(c))
                continue;
            // The last column stretches over whatever is left.
            if (c == t->columnCount() - 1 && h->stretchLastSection())
                continue;
            const QString text = t->horizontalHeaderItem(c)->text();
            const int need = h->fontMetrics().horizontalAdvance(text)
                             + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            if (need > h->sectionSize(c))
                cut << QString("%1 column \"%2\" %3 > %4").arg(t->objectName(), text).arg(need).arg(h->sectionSize(c));
        }
    }
    return cut;
}

void look(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMOR_CAPTIONS_PNG");
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(QDir(dir).filePath(name + ".png")));
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setFont(QFont("Sans Serif", 10)); }
    void archive();
    void comparison();
    void regimeTables();
};

void TestCaptions::archive()
{
    TestWorkDir wd({"results/arxivpot.xml"});
    QVERIFY(QFile::copy(wd.file("results/arxivpot.xml"), wd.file("arxivpot.xml")));
    DialogRecorder rec;
    CDlgArxiv w(nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    look(&w, "arxiv");
    const QStringList cut = cutCaptions(&w);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
}

void TestCaptions::comparison()
{
    TestWorkDir wd({"results/regim/base", "results/regim/After"});
    QVERIFY(QDir(wd.path()).rename("results/regim", "regim"));
    DialogRecorder rec;
    CDlgCompare w(nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    look(&w, "compare");
    // The threshold stands in the blanks of its caption, before the "%".
    auto* caption = w.findChild<QLabel*>("label_2");
    auto* spin = w.findChild<QWidget*>("SpinBox");
    const QString text = caption->text();
    const QFontMetrics fm = caption->fontMetrics();
    const int left = caption->geometry().left() + caption->contentsRect().left();
    QVERIFY(spin->geometry().left() >= left + fm.horizontalAdvance(text.trimmed().section(' ', 0, 2)) + 2);
    QVERIFY(spin->geometry().right() <= left + fm.horizontalAdvance(text.left(text.size() - 1)) - 2);
    const QStringList cut = cutCaptions(&w);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
}

void TestCaptions::regimeTables()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.findChild<QTableWidget*>("LineTbl")->rowCount() > 0);
    look(&w, "regim");
    const QStringList cut = cutCaptions(&w);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
}

VELMOR_TEST_MAIN_GUI(TestCaptions)
#include "tst_captions.moc"
