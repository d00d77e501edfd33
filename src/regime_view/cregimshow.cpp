/*
 * Draws the regime picture and keeps it in step with the chosen view, the scale, switching
 * commands and the files it was read from. Most changes end in ViewComboChanged, which keeps the
 * drawn items or has the scene read and draw them anew, then colours each item and adds its label.
 * Values come from arrays of the scene, indexed by node or branch; a negative index means the
 * element has no place in them. News of a replaced file passes through queueFollow and
 * followFiles, which wait for a running build, the writer and an open switching menu. Building is
 * the guard that holds such a follow back while a view is built or a calculation runs.
 */
#include "cregimshow.h"

#include "badcells.h"
#include "busy.h"
#include "c_urtask.h"
#include "cnavigate.h"
#include "dialogs.h"
#include "filenews.h"
#include "followgate.h"
#include "regimpanels.h"
#include "regimscene.h"
#include "sxemaitems.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSet>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QStringListModel>
#include <cmath>


namespace {
// The boxes of a calculation started from the window, held while it runs:
// a failed run is told in one box, a good one shows them as it would have.
// Questions still go to the user at once.
class HeldBoxes : public Dialogs::Over {
public:
    QVector<Dialogs::Box> held;
    void showHeld()
    {
        // Shown through below(), because box() would put each of them back into the list this loop
        // walks over.
        for (const Dialogs::Box& b : qAsConst(held))
            below().box(b);
        held.clear();
    }
    int box(const Dialogs::Box& b) override
    {
        // A box with any button besides Ok passes through and returns the user's real answer. The
        // rest are stored and answered Ok on the spot, so the calculation goes on without waiting.
        if (b.buttons & ~int(Dialogs::Ok))
            return below().box(b);
        held << b;
        return Dialogs::Ok;
    }
};

const QColor cWhite(255, 255, 255), cCyan(0, 255, 255), cBlue(0, 128, 255), cGreen(0, 178, 0),
    cYellow(228, 228, 0), cRed(255, 0, 0), cGrey(128, 128, 128), cNearBlack(28, 28, 28);
const QColor cNodeLabel(0, 255, 255), cLineLabel(255, 178, 102), cTrLabel(102, 255, 102);

// Rows are the bounds LimitU compares a voltage with, columns the voltage class. In column 9 a
// voltage below 130 is cyan, below 140 blue, above 180 red, above 170 yellow and otherwise green.
// A voltage equal to a bound falls into the band nearer to green: 130 is blue, 180 is yellow.
const double LimitTable[4][14] = {
    {0.8, 2.4, 5.1, 8.0, 12.0, 16.0, 31.0, 55.0, 99.0, 130.0, 198.0, 300.0, 475.0, 680.0},
    {0.9, 2.7, 5.6, 9.0, 13.5, 18.0, 33.0, 60.0, 104.0, 140.0, 208.0, 315.0, 488.0, 715.0},
    {1.1, 3.5, 7.2, 11.2, 16.5, 23.0, 39.0, 72.0, 120.0, 170.0, 232.0, 345.0, 515.0, 785.0},
    {1.2, 4.0, 8.0, 12.5, 18.0, 25.0, 42.0, 79.0, 126.0, 180.0, 242.0, 360.0, 526.0, 800.0}};

// Bands of a branch value: zero, below a, below b, above d, from c, else none.
QColor band(double x, double a, double b, double c, double d)
{
    // The order of the tests decides. With the bounds 0.2, 0.7, 0.7, 1.0 a value of 0.1 is cyan,
    // 0.5 green, 0.7 yellow and 1.2 red; b equals c there, so no gap is left for grey. With 0.5,
    // 1.0, 2.5, 5.0 a value of 2 falls between b and c and is grey.
    if (x == 0)
        return cWhite;
    if (x < a)
        return cCyan;
    if (x < b)
        return cGreen;
    if (x > d)
        return cRed;
    if (x >= c)
        return cYellow;
    return cGrey;
}

QString num(double v, int dp) { return QString::number(v, 'f', dp); }

QString signPart(double q, int dp)
{
    // The sign goes before the J and the number after it is written without one: -3.26 with one
    // decimal gives " -J 3.3".
    return q >= 0 ? " +J " + num(q, dp) : " -J " + num(std::fabs(q), dp);
}

// Both values show the label; "01" also has ShowBusInfo turn it by 90 degrees.
bool labelShown(const QString& hide) { return hide == "0" || hide == "01"; }

// The tool row's fixed sizes suit the designer's font; with a larger one a
// control grows to show its whole text instead of clipping it.
void fitToContents(QWidget* w)
{
    const QSize need = w->sizeHint();
    w->setMaximumSize(w->maximumSize().expandedTo(need));
    // A combo box is kept from becoming narrower than its text; any other control gets just the
    // height, so its width can still give way.
    w->setMinimumSize(w->minimumSize().expandedTo(qobject_cast<QComboBox*>(w) ? need : QSize(0, need.height())));
}
}

CRegimShow::CRegimShow(QString mode, QWidget* mainWindow) : QWidget(nullptr)
{
    m_Mode = mode;
    setupUi(this);

    m_pScene = new RegimScene(this, mainWindow);
    m_pScene->setSceneRect(0, 0, 1600, 550);
    m_pView->setScene(m_pScene);

    connect(EditGraphAction, SIGNAL(clicked()), this, SLOT(slot_EditGraph()));
    connect(NavigateButton, SIGNAL(clicked()), this, SLOT(slot_NavigateButton()));
    connect(m_pRegionButton, SIGNAL(clicked()), this, SLOT(slot_Region()));
    connect(UrAction, SIGNAL(clicked()), this, SLOT(slot_RunUR()));
    connect(m_pViewButton, SIGNAL(clicked()), this, SLOT(ViewButtonTriggered()));
    connect(m_pFindButton, SIGNAL(clicked()), this, SLOT(FindButtonTriggered()));
    connect(Scale_minus, SIGNAL(clicked()), this, SLOT(slot_Scale_minus()));
    connect(Scale_plus, SIGNAL(clicked()), this, SLOT(slot_Scale_plus()));
    connect(bkGroundButton, SIGNAL(clicked()), this, SLOT(bkGroundButtonTriggered()));

    m_pVidCombo->addItems({"Режимные параметры", "Потери энергии", "Схемные параметры", "Районы сети"});
    m_pVidCombo->setCurrentIndex(0);
    // Connected after the combo is filled: adding the first item makes it current, and that signal
    // would start a build before the model is read. The other combos follow the same order.
    connect(m_pVidCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(ViewComboChanged(int)));
    m_pVidNodeCombo->addItems({"Напряжение, кВ", "Угол, град"});
    m_pVidNodeCombo->setCurrentIndex(0);
    connect(m_pVidNodeCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(NodeViewComboChanged(int)));
    m_pVidVLKLCombo->addItems({"Загрузка ветвей, %", "Падение напряжения, %", "Потери активной мощности, %"});
    m_pVidVLKLCombo->setCurrentIndex(0);
    connect(m_pVidVLKLCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(LineViewComboChanged(int)));
    sceneScaleCombo->addItems({"25%", "50%", "100%", "200%", "400%"});
    sceneScaleCombo->setCurrentIndex(2);
    // sceneScaleChanged works out the factor from the item's text, so the index is turned into
    // that text here.
    connect(sceneScaleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { sceneScaleChanged(sceneScaleCombo->itemText(i)); });
    for (QWidget* w : QList<QWidget*>{m_pVidCombo, m_pVidNodeCombo, m_pVidVLKLCombo, sceneScaleCombo, FindLine})
        fitToContents(w);

    // Why elements lost their values, beneath the tools while it holds.
    m_pDataNote = new QLabel(this);
    m_pDataNote->setObjectName("m_pDataNote");
    m_pDataNote->setWordWrap(true);
    m_pDataNote->hide();
    verticalLayout->insertWidget(1, m_pDataNote);

    m_pParent = mainWindow;
    setWindowTitle("Отображение режимной информации. Выберите в меню варианты отображения");

    // This menu and the windows made below have no parent to delete them; the destructor does it.
    m_pMenuLine = new CmenuLine();
    m_pMenuLine->setWindowFlags(Qt::Popup);
    m_pMenuLine->hide();
    connect(m_pMenuLine->OffButton, SIGNAL(clicked()), m_pMenuLine, SLOT(Off_OK()));
    connect(m_pMenuLine->OnButton, SIGNAL(clicked()), m_pMenuLine, SLOT(On_OK()));
    connect(m_pMenuLine, SIGNAL(signalLineMenu(int)), this, SLOT(slot_LineExec(int)));
    m_pMenuTr = new CmenuTr();
    m_pMenuTr->setWindowFlags(Qt::Popup);
    m_pMenuTr->hide();
    connect(m_pMenuTr->OffButton, SIGNAL(clicked()), m_pMenuTr, SLOT(Off_OK()));
    connect(m_pMenuTr->OnButton, SIGNAL(clicked()), m_pMenuTr, SLOT(On_OK()));
    connect(m_pMenuTr, SIGNAL(signalTrMenu(int)), this, SLOT(slot_TrExec(int)));
    m_pParamShow = new CparamShow();
    m_pParamShow->setWindowFlags(Qt::Popup | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                 Qt::WindowCloseButtonHint);
    m_pParamShow->hide();
    connect(m_pParamShow->CheckParamButton, SIGNAL(clicked()), m_pParamShow, SLOT(Param_OK()));
    connect(m_pParamShow, SIGNAL(signalCheckParamButton(int, int)), this, SLOT(slot_ParamView(int, int)));
    m_pShowReport = new CShowReport();
    m_pShowReport->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                  Qt::WindowCloseButtonHint);
    m_pShowReport->hide();
    m_pSplash = new CSplashScreen();
    m_pSplash->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    m_pSplash->move(500, 220);
    m_pSplash->m_pLabel->clear();
    m_pSplash->show();
    QCoreApplication::processEvents();
    m_pSplash->hide();

    placeOnScreen(this, QSize(1750, 850), QPoint(2, 10));
    // Matches the 100% entry chosen above. That choice was made before its signal was connected,
    // so slot_Scale_Matrix has not set the index.
    m_iScaleIndex = 2;

    m_pScene->ShowModel(m_Mode, "");
    m_iVid = 0;
    m_pView->setBackgroundBrush(m_pScene->m_clrBack);
    ViewComboChanged(0);
    NavigateButton->setEnabled(m_pScene->m_iRight >= 1550);
    // Whoever writes a file the window shows, the window shows it anew.
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        // The scene decides whether the path concerns this window. The pointer is tested because
        // news could still come between the scene's deletion in the destructor and the end of this
        // connection.
        if (m_pScene && m_pScene->noteNews(path))
            queueFollow();
    });
}

QStringList CRegimShow::readFiles() const
{
    return m_pScene ? m_pScene->readFiles() : QStringList();
}

// Once for the files a command writes together, when the command is done:
// a box it shows comes first and is answered first.
void CRegimShow::queueFollow()
{
    if (m_FollowQueued) {
        // Further news joins the follow already queued, and the lowest loop level is kept: news at
        // level 3 and then at level 1 makes followFiles ask for level 1.
        m_FollowLevel = qMin(m_FollowLevel, FollowGate::loopLevel());
        return;
    }
    m_FollowQueued = true;
    m_FollowLevel = FollowGate::loopLevel();
    QTimer::singleShot(0, this, &CRegimShow::followFiles);
}

void CRegimShow::followFiles()
{
    // Dropped before the checks, so that a return which does not set it again leaves queueFollow
    // free to start a new timer.
    m_FollowQueued = false;
    // A hidden window follows when it is shown again.
    if (!isVisible())
        return;
    // A box of the build under way lets this in: the build ends first.
    if (m_Building) {
        // The destructor of the outermost Building finds this mark and queues the follow then.
        m_FollowAgain = true;
        return;
    }
    // The writer first: its box shows before this window is built anew.
    if (!FollowGate::mayFollow(m_FollowLevel)) {
        // Set again while the retry waits its 50 ms, so that news arriving meanwhile lowers the
        // level at most and starts no second timer. The wait for a menu below does the same.
        m_FollowQueued = true;
        QTimer::singleShot(50, this, &CRegimShow::followFiles);
        return;
    }
    // A switching menu open on an element stays on that element.
    if (QWidget* menu = FollowGate::openMenu({m_pMenuLine, m_pMenuTr})) {
        m_FollowQueued = true;
        FollowGate::afterClosing(menu, this, [this] { followFiles(); });
        return;
    }
    // Another rebuild, such as a change of view, may have taken in the new files while this follow
    // waited.
    if (m_pScene->changedFiles().isEmpty())
        return;
    // The user's view stays: zoom (the view's own), chosen views and place.
    QScrollBar* h = m_pView->horizontalScrollBar();
    QScrollBar* v = m_pView->verticalScrollBar();
    const int x = h->value(), y = v->value();
    const QRectF area = m_pScene->sceneRect();
    const QPointF centre = m_pView->mapToScene(m_pView->viewport()->rect().center());
    ViewComboChanged(m_iVid);
    // Scroll bar values point to the same place just as long as the area is unchanged. If it moved
    // or grew, the scene point that was in the middle is centred instead.
    if (m_pScene->sceneRect() == area) {
        h->setValue(x);
        v->setValue(y);
    } else
        m_pView->centerOn(centre);
}

CRegimShow::Building::Building(CRegimShow& window) : w(window)
{
    // A count and not a flag, because guards nest: slot_RunUR holds one around ViewComboChanged,
    // which makes its own.
    ++w.m_Building;
}

CRegimShow::Building::~Building()
{
    // The follow is queued and not called, so it runs from the event loop after the command that
    // held the guard has returned.
    if (--w.m_Building == 0 && w.m_FollowAgain) {
        w.m_FollowAgain = false;
        w.queueFollow();
    }
}

void CRegimShow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up on what followFiles passed over while the window was hidden.
    if (m_pScene && !m_pScene->changedFiles().isEmpty())
        queueFollow();
}

CRegimShow::~CRegimShow()
{
    // Deleting the scene deletes the labels with its other items, so m_Labels must not be used
    // from here on. The pointer is cleared because readFiles and the handler of file news test it.
    delete m_pScene;
    m_pScene = nullptr;
    delete m_pParamShow;
    delete m_pMenuLine;
    delete m_pMenuTr;
    delete m_pShowReport;
    delete m_pSplash;
}

// What is wrong with the regime is said once per version of its file, and
// again after a good calculation of this window.
void CRegimShow::tellRegime()
{
    const RegimScene& s = *m_pScene;
    // Once per regime: the tables changing under it tell nothing new.
    const QString told = s.m_RegimStamp.isEmpty() ? s.m_RegimNote : s.m_RegimStamp;
    // Without a stamp the text of the note serves as the key, so the same note is not told twice
    // in a row.
    if (told == m_RegimTold)
        return;
    // Remembered before any box opens. A box runs an event loop, and a change of view made through
    // it comes here again and must not repeat the message.
    m_RegimTold = told;
    if (s.m_RegimNote.isEmpty())
        return;
    logBadCells(s.m_RegimBad);
    if (s.m_RegimStamp.isEmpty())
        Dialogs::message(Dialogs::Icon::Information, "Информация", s.m_RegimNote, this);
    else
        Dialogs::warning(s.m_RegimNote, "Предупреждение", this);
}

// Whether an element is drawn with the values of the regime: one that is
// not of the network is drawn as it is, without a mark.
static bool hasData(const RegimScene& s, const QGraphicsItem* it, QString* key)
{
    // A branch index below zero counts as having data, so such an element gets no entry among the
    // lost ones.
    auto branch = [&s](int k) { return k < 0 || s.branchHasRegime(k); };
    switch (it->type()) {
    case RegimItem::Bus: {
        // The letter before the key keeps elements of different kinds with equal keys apart in
        // m_HadData; small t and capital T separate the two transformer kinds.
        const auto* b = static_cast<const BussItem*>(it);
        *key = "u" + b->m_Key;
        return b->m_iIndex < 0 || s.nodeHasRegime(b->m_iIndex);
    }
    case RegimItem::Line: {
        const auto* l = static_cast<const VLKLs_Item*>(it);
        *key = "l" + l->m_Key;
        return branch(l->m_iIndex);
    }
    case RegimItem::Transf2: {
        const auto* t = static_cast<const Transf2s*>(it);
        *key = "t" + t->m_Key;
        return branch(t->m_iIndex);
    }
    case RegimItem::Transf3: {
        const auto* t = static_cast<const Transf3s*>(it);
        *key = "T" + t->m_Key;
        // One branch without values is enough to make the whole element count as having lost its
        // data.
        return branch(t->m_iIndex) && branch(t->m_iIndex2) && branch(t->m_iIndex3);
    }
    default:
        return true;
    }
}

// The regime drawn stays, the tables under it change: the elements that
// had its values when it was first drawn and have lost them are counted
// in a line of the window, said again only when the count changes.
void CRegimShow::noteLostData()
{
    const RegimScene& s = *m_pScene;
    // A new stamp, or an empty set, starts a new baseline: the elements that have values now are
    // recorded and the count of losses is zero.
    const bool fresh = s.m_RegimStamp != m_DataRegime || m_HadData.isEmpty();
    QString key;
    int lost = 0;
    if (fresh) {
        m_DataRegime = s.m_RegimStamp;
        m_HadData.clear();
        m_HadData.reserve(s.m_FindItems.size());
        for (const QGraphicsItem* it : s.m_FindItems)
            if (hasData(s, it, &key))
                m_HadData.insert(key);
    } else {
        // Those without data now are few but after a new network.
        QSet<QString> counted;
        for (const QGraphicsItem* it : s.m_FindItems)
            if (!hasData(s, it, &key) && m_HadData.contains(key) && !counted.contains(key)) {
                // Several items with one key count as one loss.
                counted.insert(key);
                ++lost;
            }
    }
    // A fresh baseline passes here too. If three losses were shown for the earlier regime, the
    // count goes from 3 to 0 and the line below the tools is emptied and hidden.
    if (lost == m_LostData)
        return;
    m_LostData = lost;
    m_pDataNote->setText(lost == 0 ? QString()
                                   : QString("Элементов без данных режима после изменения таблиц сети - %1; "
                                             "их данные даст новый \"Расчет УР\"")
                                         .arg(lost));
    m_pDataNote->setVisible(lost != 0);
}

void CRegimShow::ViewComboChanged(int mode)
{
    BusyScope busy;
    // Covers the whole body, since the boxes told on the way let events in, and a follow started
    // by one would redraw the items this pass is still working on.
    Building building(*this);
    m_iVid = mode;
    // Kept in a local because the rebuild below may change the answer, while the test before
    // noteLostData still needs to know whether the items were redrawn.
    const bool current = m_pScene->itemsCurrent();
    // The last made first: the scene then drops each from the end of its
    // list instead of searching the list for it.
    auto dropLabels = [this] {
        for (int i = m_Labels.size() - 1; i >= 0; --i)
            delete m_Labels[i];
        m_Labels.clear();
    };
    if (current) {
        m_pScene->readSmallFiles();
        // Only the view changed: the elements stay, the labels go.
        dropLabels();
        // colourItem sets just the properties its mode uses. What an earlier mode left, such as
        // the line width of mode 2, has to be put back before the pass below.
        m_pScene->restoreLook();
    } else {
        // The picture shown stays until the files are read and told.
        m_pScene->readAndDraw(false, dropLabels);
    }
    m_pScene->ShowW(mode);
    tellRegime();
    if (!current || m_pScene->m_RegimStamp != m_DataRegime)
        noteLostData();
    // Taken before the loop, so that the labels added to the scene on the way are not visited and
    // the list does not change while it is walked.
    const QVector<QGraphicsItem*> snapshot = m_pScene->drawnItems();
    for (QGraphicsItem* it : snapshot) {
        colourItem(it);
        // Mode 3 colours the elements by district and writes no labels.
        if (m_iVid > 2)
            continue;
        switch (it->type()) {
        case RegimItem::Bus: {
            BussItem* b = static_cast<BussItem*>(it);
            if (labelShown(b->m_Hide))
                ShowBusInfo(*b);
            break;
        }
        case RegimItem::Line: {
            VLKLs_Item* l = static_cast<VLKLs_Item*>(it);
            if (labelShown(l->m_Hide))
                ShowLineInfo(l->m_iIndex);
            break;
        }
        case RegimItem::Transf2: {
            Transf2s* t = static_cast<Transf2s*>(it);
            if (labelShown(t->m_Hide))
                ShowTRInfo(t->m_iIndex);
            break;
        }
        case RegimItem::Transf3: {
            Transf3s* t = static_cast<Transf3s*>(it);
            // One label for the element, made from the first of its three branches.
            if (labelShown(t->m_Hide))
                ShowTRInfo(t->m_iIndex);
            break;
        }
        default:
            break;
        }
    }
    // Lines and labels reach past the buses the area was taken from: the
    // area holds them all, so the scroll bars and a search reach each one.
    // The scene's own union sorts every item first; a union is the same in
    // any order.
    QRectF all;
    for (QGraphicsItem* it : snapshot)
        all |= it->sceneBoundingRect();
    for (QGraphicsItem* it : qAsConst(m_Labels))
        all |= it->sceneBoundingRect();
    // The union with the present area means this step can enlarge the scene but not shrink it when
    // a view has shorter labels. The margin of 20 keeps items off the edge.
    if (!all.isEmpty())
        m_pScene->setSceneRect(m_pScene->sceneRect().united(all.adjusted(-20, -20, 20, 20)));
    m_pScene->update(m_pScene->sceneRect());
}

// Colours, widths and switching marks of one element by the display mode;
// the same at a rebuild and after a switching command.
void CRegimShow::colourItem(QGraphicsItem* it)
{
    const RegimScene& s = *m_pScene;
    const int mode = m_iVid;
    switch (it->type()) {
    case RegimItem::Bus: {
        BussItem* b = static_cast<BussItem*>(it);
        // Modes 0 and 1 share their colours and marks; they differ in what the labels say.
        if (mode == 0 || mode == 1) {
            b->m_Color = LimitU(b->m_iIndex);
            b->m_bNoData = b->m_iIndex >= 0 && !s.nodeHasRegime(b->m_iIndex);
        } else if (mode == 2) {
            // In mode 2 a bus with a zero here keeps the colour it came with.
            if (b->m_iIndex >= 0 && s.m_NodeQg[b->m_iIndex] != 0)
                b->m_Color = cRed;
        } else if (mode == 3)
            b->m_Color = Raion(0, b->m_iIndex);
        break;
    }
    case RegimItem::Line: {
        VLKLs_Item* l = static_cast<VLKLs_Item*>(it);
        const int k = l->m_iIndex;
        if (mode == 0 || mode == 1) {
            l->m_Color = LineKz(k);
            l->m_bNoData = k >= 0 && !s.branchHasRegime(k);
            // recolour comes this way as well, so the switching mark follows the scene's state
            // right after a command.
            if (k >= 0)
                l->m_iOff = s.m_BranchOff[k];
        } else if (mode == 2) {
            // The width grows with the branch value: 150 gives 3. A line without a branch gets the
            // fixed 0.5.
            l->m_dWidth = k >= 0 ? 0.02 * s.m_BranchS[k] : 0.5;
        } else if (mode == 3)
            l->m_Color = Raion(1, k);
        break;
    }
    case RegimItem::Transf2: {
        Transf2s* t = static_cast<Transf2s*>(it);
        if (mode == 0 || mode == 1) {
            t->m_ColorVN = t->m_ColorNN = TrKz(t->m_iIndex);
            t->m_bNoData = t->m_iIndex >= 0 && !s.branchHasRegime(t->m_iIndex);
        } else if (mode == 3)
            t->m_ColorVN = t->m_ColorNN = Raion(2, t->m_iIndex);
        t->update(QRectF(0, 0, t->m_iWidth, t->m_iHeight));
        break;
    }
    case RegimItem::Transf3: {
        Transf3s* t = static_cast<Transf3s*>(it);
        // In modes 0 and 1 each of the three parts takes the colour and mark of its own branch. In
        // mode 3 the first branch decides the colour of all three.
        if (mode == 0 || mode == 1) {
            t->m_ColorVN = TrKz(t->m_iIndex);
            t->m_ColorSN = TrKz(t->m_iIndex2);
            t->m_ColorNN = TrKz(t->m_iIndex3);
            t->m_bNoDataVN = t->m_iIndex >= 0 && !s.branchHasRegime(t->m_iIndex);
            t->m_bNoDataSN = t->m_iIndex2 >= 0 && !s.branchHasRegime(t->m_iIndex2);
            t->m_bNoDataNN = t->m_iIndex3 >= 0 && !s.branchHasRegime(t->m_iIndex3);
        } else if (mode == 3)
            t->m_ColorVN = t->m_ColorSN = t->m_ColorNN = Raion(3, t->m_iIndex);
        t->update(QRectF(0, 0, t->m_iWidth, t->m_iHeight));
        break;
    }
    default:
        break;
    }
}

QColor CRegimShow::LimitU(int node)
{
    if (node < 0)
        return cWhite;
    const RegimScene& s = *m_pScene;
    const double U = s.m_NodeU[node];
    // Zero voltage is white in the angle view too, because this test comes before the choice of
    // view.
    if (U == 0)
        return cWhite;
    if (m_iVidNode == 1) {
        // The sign of the angle does not matter: -120 is yellow, 200 is red. Exactly 90 is still
        // green and exactly 180 still yellow.
        const double A = std::fabs(s.m_NodeAngle[node]);
        if (A > 180)
            return cRed;
        if (A > 90)
            return cYellow;
        return cGreen;
    }
    const int c = s.voltageClass(s.m_NodeUnom[node]);
    // LimitTable has columns 0 to 13. A class from 14 up has no bounds to compare with, and
    // reading on would leave the table.
    if (c >= 14)
        return cGreen;
    if (U < LimitTable[0][c])
        return cCyan;
    if (U < LimitTable[1][c])
        return cBlue;
    if (U > LimitTable[3][c])
        return cRed;
    if (U > LimitTable[2][c])
        return cYellow;
    return cGreen;
}

QColor CRegimShow::LineKz(int k)
{
    if (k < 0)
        return cWhite;
    const RegimScene& s = *m_pScene;
    switch (m_iVidVLKL) {
    case 0:
        // A line switched off is white in the load view whatever its stored load; the other two
        // views do not look at the switch.
        if (s.m_BranchOff[k] == 1)
            return cWhite;
        return band(s.m_BranchKz[k], 0.2, 0.7, 0.7, 1.0);
    case 1:
        return band(s.m_BranchDU[k], 0.5, 1.0, 2.5, 5.0);
    case 2:
        // The shown figure is the product of the two arrays. A drop of 2 and a factor of 0.2 give
        // 0.4, which lies between 0.2 and 0.5 and is grey.
        return band(s.m_BranchDU[k] * s.m_BranchDP[k], 0.05, 0.2, 0.5, 1.0);
    default:
        return cGrey;
    }
}

QColor CRegimShow::TrKz(int k)
{
    if (k < 0)
        return cWhite;
    const RegimScene& s = *m_pScene;
    switch (m_iVidVLKL) {
    case 0:
        return band(s.m_BranchKz[k], 0.2, 0.7, 0.7, 1.0);
    case 1:
        return band(s.m_BranchDU[k], 0.2, 1.0, 1.0, 2.5);
    case 2:
        // The value is the divisor below, so zero is caught first. It gets a colour of its own,
        // distinct from the white that band gives for a zero result.
        if (s.m_BranchS[k] == 0)
            return cNearBlack;
        // With 0.25 over 50000 the result is 0.5, the start of yellow.
        return band(100000.0 * s.m_BranchDP[k] / s.m_BranchS[k], 0.1, 0.3, 0.5, 1.0);
    default:
        return cGrey;
    }
}

QColor CRegimShow::Raion(int kind, int index)
{
    if (index < 0)
        return cWhite;
    const RegimScene& s = *m_pScene;
    // Kind 0 reads the node array; kinds 1, 2 and 3 all read the branch array, so the index passed
    // in must belong to the right one.
    const QString r = kind == 0 ? s.m_NodeRaion[index] : s.m_BranchRaion[index];
    const auto it = s.m_RaionIndex.constFind(r);
    // A district without an entry, or with a number past the end of the colour list, is white.
    if (it == s.m_RaionIndex.constEnd() || it.value() >= s.m_RaionColor.size())
        return cWhite;
    return s.m_RaionColor[it.value()];
}

void CRegimShow::addLabel(const QString& text, const QColor& color, const QPointF& at, bool turned)
{
    TextMS* t = new TextMS();
    t->m_Lines = QStringList{text};
    t->m_Color = color;
    t->setPos(at);
    if (turned)
        t->setRotation(90);
    // The scene owns the label from here. m_Labels keeps the pointer as well, so that the next
    // ViewComboChanged can delete the labels without touching the elements.
    m_pScene->addItem(t);
    m_Labels.append(t);
}

void CRegimShow::ShowBusInfo(const BussItem& b)
{
    const int node = b.m_iIndex;
    // A negative parameter means that labels are off, which is how slot_Scale_Matrix hides them at
    // the small scales.
    if (node < 0 || m_iNodeParam < 0)
        return;
    const RegimScene& s = *m_pScene;
    // Mode 2 shows names, which do not depend on the regime, so a bus without values keeps its
    // label there.
    if (m_iVid != 2 && !s.nodeHasRegime(node))
        return;
    QString text;
    if (m_iVid == 2) {
        // Cut first and trimmed afterwards, so spaces left at the cut go too and the text may be
        // shorter than 24 characters.
        text = s.m_NodeName[node].left(24).trimmed();
    } else {
        const bool w = m_iVid == 1;
        switch (m_iNodeParam) {
        case 0:
            text = "U=" + num(std::fabs(s.m_NodeU[node]), 1) + "Угол=" + num(s.m_NodeAngle[node], 1);
            break;
        case 1:
        case 2: {
            const bool gen = m_iNodeParam == 2;
            const double P = gen ? s.m_ShowPg[node] : s.m_ShowPn[node];
            const double Q = gen ? s.m_ShowQg[node] : s.m_ShowQn[node];
            // The label is left out just when both parts are zero; a single nonzero part still
            // shows the pair.
            if (P == 0 && Q == 0)
                return;
            const QString tag = gen ? "г= " : "н= ";
            // For 12.4 and -3.6 on the generation side this gives "Wг= 12 -J 4" in the energy view
            // and "Sг= 12.40 -J 3.60" in the power view.
            text = w ? "W" + tag + num(P, 0) + signPart(Q, 0) : "S" + tag + num(P, 2) + signPart(Q, 2);
            break;
        }
        case 3: {
            const double P = s.m_ShowPxx[node], Q = s.m_ShowQxx[node];
            if (P == 0 && Q == 0)
                return;
            text = w ? "Wxx= " + num(P, 0) + " +J " + num(Q, 0) : "Pxx= " + num(P, 2) + " +J " + num(Q, 1);
            break;
        }
        default:
            return;
        }
    }
    addLabel(text, cNodeLabel, QPointF(b.m_dLabelX, b.m_dLabelY), b.m_Hide == "01");
}

// Lines and transformers label their flow, current and losses alike; only
// the voltage-drop wording differs. A null text means no label.
QString CRegimShow::branchRegimeText(int k, const QString& duTag) const
{
    const RegimScene& s = *m_pScene;
    const bool w = m_iVid == 1;
    switch (m_iLineParam) {
    case 0:
        // The active part loses its sign and the reactive part keeps it. In the power view -25.5
        // and -4.26 give "P=25.50 -J 4.3".
        return w ? "W=" + num(std::fabs(s.m_ShowP[k]), 0) + signPart(s.m_ShowQ[k], 0)
                 : "P=" + num(std::fabs(s.m_ShowP[k]), 2) + signPart(s.m_ShowQ[k], 1);
    case 1:
        return "Ток=" + num(std::fabs(s.m_BranchI[k]), 0) + " Кз=" + num(s.m_BranchKz[k], 2);
    case 2:
        return w ? "dW=" + num(std::fabs(s.m_ShowDP[k]), 0) + signPart(s.m_ShowDQ[k], 0)
                 : "dP=" + num(std::fabs(s.m_ShowDP[k]), 2) + signPart(s.m_ShowDQ[k], 0);
    case 3:
        return duTag + num(s.m_BranchDU[k], 1);
    default:
        return QString();
    }
}

void CRegimShow::addBranchLabel(int k, const QString& text, const QColor& color)
{
    if (text.isNull())
        return;
    const RegimScene& s = *m_pScene;
    if (m_iVid != 2 && !s.branchHasRegime(k))
        return;
    addLabel(text, color, QPointF(s.m_BranchLabelX[k], s.m_BranchLabelY[k]), s.m_BranchLabelRot[k] == 1);
}

void CRegimShow::ShowLineInfo(int k)
{
    // Has to come before the call: its arguments already index the branch arrays with k, before
    // addBranchLabel tests anything.
    if (k < 0 || m_iLineParam < 0)
        return;
    const RegimScene& s = *m_pScene;
    addBranchLabel(k,
                   m_iVid == 2 ? s.m_BranchName[k].left(24).trimmed() + s.m_BranchInfo[k] + ", L= " +
                                     num(s.m_BranchL[k], 2)
                               : branchRegimeText(k, "dU "),
                   cLineLabel);
}

void CRegimShow::ShowTRInfo(int k)
{
    if (k < 0 || m_iLineParam < 0)
        return;
    const RegimScene& s = *m_pScene;
    // The name is cut to 18 characters here, against 24 for a line, and the ratio is written with
    // four decimals.
    addBranchLabel(k,
                   m_iVid == 2 ? s.m_BranchName[k].left(18).trimmed() + s.m_BranchInfo[k] + ", Kт= " +
                                     num(s.m_BranchKT[k], 4)
                               : branchRegimeText(k, "dU= "),
                   cTrLabel);
}

void CRegimShow::sceneScaleChanged(QString scale)
{
    // The number before the percent sign divided by 100: "200%" gives 2.0.
    m_iScale = scale.left(scale.indexOf(tr("%"))).toDouble() / 100.0;
    slot_Scale_Matrix();
}

void CRegimShow::slot_Scale_minus()
{
    if (m_iScaleIndex < 1)
        return;
    --m_iScaleIndex;
    m_iScale /= 2;
    // The change of index fires sceneScaleChanged, which reads m_iScale anew from the text and
    // applies it. Neighbouring entries differ by a factor of two, so the halving above agrees with
    // it; a new entry in the combo has to keep that step.
    sceneScaleCombo->setCurrentIndex(m_iScaleIndex);
}

void CRegimShow::slot_Scale_plus()
{
    // Index 4 is the last of the five scales, 400%.
    if (m_iScaleIndex >= 4)
        return;
    ++m_iScaleIndex;
    m_iScale *= 2;
    sceneScaleCombo->setCurrentIndex(m_iScaleIndex);
}

void CRegimShow::slot_Scale_Matrix()
{
    m_iScaleIndex = sceneScaleCombo->currentIndex();
    Scale_minus->setEnabled(m_iScaleIndex != 0);
    Scale_plus->setEnabled(m_iScaleIndex != 4);
    if (m_iScaleIndex <= 1) {
        // Labels go at 25% and 50%. On a step from 50% to 25% both parameters are already -1; the
        // test then keeps the saved choice from being overwritten with -1 and spares a rebuild.
        if (m_iNodeParam >= 0 && m_iLineParam >= 0) {
            m_iSaveNodeParam = m_iNodeParam;
            m_iSaveLineParam = m_iLineParam;
            m_bParamSaved = 1;
            m_iNodeParam = m_iLineParam = -1;
            ViewComboChanged(m_iVid);
        }
    } else if (m_bParamSaved == 1) {
        // Cleared so that the saved choice is brought back once. A later step from 100% to 200%
        // changes the transform without a rebuild.
        m_bParamSaved = 0;
        m_iNodeParam = m_iSaveNodeParam;
        m_iLineParam = m_iSaveLineParam;
        ViewComboChanged(m_iVid);
    }
    const QTransform old = m_pView->transform();
    // Built from the identity, so the scale is absolute: 200% followed by 50% gives 0.5 and not
    // 1.0. The shift of the old transform is carried over.
    QTransform t;
    t.translate(old.dx(), old.dy());
    t.scale(m_iScale, m_iScale);
    m_pView->setTransform(t);
}

void CRegimShow::NodeViewComboChanged(int mode)
{
    // LimitU reads this choice when the rebuild colours the buses; m_iVidVLKL below plays the same
    // part for LineKz and TrKz.
    m_iVidNode = mode;
    ViewComboChanged(m_iVid);
}

void CRegimShow::LineViewComboChanged(int mode)
{
    m_iVidVLKL = mode;
    ViewComboChanged(m_iVid);
}

void CRegimShow::bkGroundButtonTriggered()
{
    const QColor c =
        Dialogs::seam().color(m_pView->backgroundBrush().color(), QStringLiteral("Цвет фона"), this);
    slot_colorBkgSelected(c);
}

void CRegimShow::slot_colorBkgSelected(QColor colorBkg)
{
    // An invalid colour, which Qt's colour dialog gives on Cancel, leaves the background as it is.
    if (!colorBkg.isValid())
        return;
    m_pView->setBackgroundBrush(colorBkg);
}

void CRegimShow::FindButtonTriggered()
{
    const QString text = FindLine->text();
    if (text.isEmpty())
        return;
    const RegimScene& s = *m_pScene;
    for (int i = 0; i < s.m_FindItems.size(); ++i) {
        // A part of the name is enough and case matters; the first usable match in list order
        // wins. value() gives an empty name past the end of the list, so a shorter list is no
        // error.
        if (!s.m_FindNames.value(i).contains(text))
            continue;
        QGraphicsItem* it = s.m_FindItems[i];
        // Past the end of the list this is 0, which fits no kind, and the search goes on. Kind and
        // item type must agree before the cast.
        const int kind = s.m_FindKinds.value(i);
        // The mark shows on an element without regime values too.
        if (kind == 1 && it->type() == RegimItem::Bus) {
            static_cast<BussItem*>(it)->m_Color = cRed;
            static_cast<BussItem*>(it)->m_bNoData = false;
        } else if (kind == 4 && it->type() == RegimItem::Line) {
            static_cast<VLKLs_Item*>(it)->m_Color = cRed;
            static_cast<VLKLs_Item*>(it)->m_bNoData = false;
        } else if (kind == 2 && it->type() == RegimItem::Transf2) {
            static_cast<Transf2s*>(it)->m_ColorVN = cRed;
            static_cast<Transf2s*>(it)->m_bNoData = false;
        } else if (kind == 3 && it->type() == RegimItem::Transf3) {
            static_cast<Transf3s*>(it)->m_ColorVN = cRed;
            static_cast<Transf3s*>(it)->m_bNoDataVN = false;
        } else
            continue;
        // The red mark lasts until the element is coloured again by a rebuild or a switching
        // command.
        m_pView->centerOn(findPoint(it));
        it->update();
        return;
    }
}

// A line item stands at the origin; the middle of its path is where it is.
QPointF CRegimShow::findPoint(const QGraphicsItem* it)
{
    if (it->type() == RegimItem::Line) {
        const VLKLs_Item* l = static_cast<const VLKLs_Item*>(it);
        return l->mapToScene(l->path().pointAtPercent(0.5));
    }
    return it->pos();
}

void CRegimShow::ViewButtonTriggered()
{
    m_pParamShow->move(500, 200);
    m_pParamShow->show();
}

void CRegimShow::slot_ParamView(int NodeParam, int LineParam)
{
    m_iNodeParam = NodeParam;
    m_iLineParam = LineParam;
    m_pParamShow->hide();
    ViewComboChanged(m_iVid);
}

void CRegimShow::slot_EditGraph()
{
    if (MsgBox("Перейти в режим редактирования?", "Подтверждение действия"))
        return;
    // The open editor may keep its unsaved work; this window stays then.
    bool opened = true;
    // The slot is called by name, so this class knows the main window as a plain QWidget. The
    // names here and in slot_Region must match its slots exactly, as the compiler does not check
    // them.
    if (m_pParent)
        QMetaObject::invokeMethod(m_pParent, "slot_Graph_Edit", Q_RETURN_ARG(bool, opened));
    // Without a main window the initial true stands and the window closes.
    if (opened)
        close();
}

void CRegimShow::slot_Region()
{
    if (m_pParent)
        QMetaObject::invokeMethod(m_pParent, "slot_RegionDlg");
}

void CRegimShow::slot_RunUR()
{
    CalcBusy busy(this);
    // The regime it writes is drawn below, not by a follow in between.
    Building building(*this);
    m_pSplash->m_pLabel->setText("Расчет УР");
    m_pSplash->show();
    QCoreApplication::processEvents();
    C_URtask* task = new C_URtask();
    // Has to be in the task before mainUR starts.
    task->offList = m_pScene->m_OffList;
    int result = 0;
    QVector<Dialogs::Box> held;
    {
        // The block ends the holding back: once boxes is destroyed, messages such as the warning
        // below reach the user directly. The list is copied out because it goes with the object.
        HeldBoxes boxes;
        // Mode 2 writes "regim.xml", so the rebuild below shows this very regime.
        result = task->mainUR(2, "");
        if (result == 0)
            boxes.showHeld();
        held = boxes.held;
    }
    // A failed run wrote no regime: what the one drawn told stays told.
    if (result == 0) {
        // With both keys empty the rebuild tells the note of the new regime even if it repeats the
        // last one, and noteLostData starts a new baseline.
        m_RegimTold.clear();
        m_DataRegime.clear();
    }
    // A regime written within the file's time resolution at the same size
    // would pass for the one drawn.
    m_pScene->forgetBuild();
    // Setting a combo to the index it already has sends no signal, so view 0 is rebuilt by a
    // direct call. From any other view the change of index does it.
    if (m_iVid == 0)
        ViewComboChanged(0);
    else
        m_pVidCombo->setCurrentIndex(0);
    m_pSplash->hide();
    if (result != 0) {
        // An empty or earlier list would pass for this calculation's.
        m_pShowReport->hide();
        QStringList text{"Расчет УР не выполнен (подробности в task.log)"};
        for (const Dialogs::Box& b : qAsConst(held))
            text << b.text;
        // Takes the log lines after the line that marks the start. If there is none, indexOf gives
        // -1, the sum is 0 and the whole log is used. General headings and texts already in the
        // list are left out.
        for (const QString& e : task->taskLog.mid(task->taskLog.indexOf(QRegularExpression("^Старт расчета.*")) + 1))
            if (!e.startsWith("Расчет установившегося режима") && !e.startsWith("*** Ошибка расчета")
                && !e.startsWith("Завершение работы") && !text.contains(e))
                text << e;
        const int shown = 12;
        // The heading counts among the twelve: 20 lines become the first 12 and a line of dots.
        if (text.size() > shown)
            text = text.mid(0, shown) << "...";
        Dialogs::warning(text.join('\n'), "Предупреждение", this);
        task->deleteLater();
        return;
    }
    QAbstractItemModel* old = m_pShowReport->ShowView->model();
    m_pShowReport->ShowView->setModel(new QStringListModel(task->shortReport, m_pShowReport));
    // A view does not delete the model it is given up for, so it is deleted here, after the new
    // one is in place. On the first run the pointer may be null, which delete accepts.
    delete old;
    m_pShowReport->setWindowTitle("Отчет УР");
    m_pShowReport->show();
    // The list model holds its own copy of the report, so the task can go.
    task->deleteLater();
}

void CRegimShow::slot_LineMenu(QPointF pos, QString name)
{
    // Kept for slot_LineExec, since the menu's signal carries the chosen command but not the
    // element.
    m_CurName = name;
    // The menu has no parent, so the position must be given in screen coordinates.
    m_pMenuLine->move(qRound(pos.x()), qRound(pos.y()) - 25);
    m_pMenuLine->show();
}

void CRegimShow::slot_TrMenu(QPointF pos, QString name)
{
    m_CurName = name;
    m_pMenuTr->move(qRound(pos.x()) + 25, qRound(pos.y()) - 25);
    m_pMenuTr->show();
}

void CRegimShow::slot_LineExec(int k)
{
    m_pMenuLine->hide();
    // Any code other than 0 and 1 closes the menu and changes nothing.
    if (k == 0)
        m_pScene->slot_LineDisconnect(m_CurName);
    else if (k == 1)
        m_pScene->slot_LineConnect(m_CurName);
    else
        return;
    recolour(m_CurName);
}

void CRegimShow::slot_TrExec(int k)
{
    m_pMenuTr->hide();
    if (k == 0)
        m_pScene->slot_TrDisconnect(m_CurName);
    else if (k == 1)
        m_pScene->slot_TrConnect(m_CurName);
    else
        return;
    // Runs after the scene has changed the state, because colourItem reads the colour from the
    // scene's arrays.
    recolour(m_CurName);
}

// A switched element takes the colour its new state gives at once, not
// only at the next rebuild.
void CRegimShow::recolour(const QString& key)
{
    for (QGraphicsItem* it : qAsConst(m_pScene->m_FindItems)) {
        const int t = it->type();
        // Any other item type yields a null key, which the test below rejects even when the key
        // looked for is empty.
        const QString itemKey = t == RegimItem::Line      ? static_cast<VLKLs_Item*>(it)->m_Key
                                : t == RegimItem::Transf2 ? static_cast<Transf2s*>(it)->m_Key
                                : t == RegimItem::Transf3 ? static_cast<Transf3s*>(it)->m_Key
                                                          : QString();
        if (!itemKey.isNull() && itemKey == key) {
            // The loop goes on after a match, so every line or transformer item with this key is
            // coloured.
            colourItem(it);
            it->update();
        }
    }
}

void CRegimShow::slot_NavigateButton()
{
    // Without a width there is no picture; the navigator helper opens none.
    openNavigator(m_pScene, m_pScene->m_iRight, m_pScene->m_iBottom, this, SLOT(slot_Navigate(QPointF)));
}

void CRegimShow::slot_Navigate(QPointF p)
{
    // Without a positive navigator width the view stays where it is.
    if (NaviW <= 0)
        return;
    followNavigator(m_pView, m_pScene->m_iRight, p);
}
