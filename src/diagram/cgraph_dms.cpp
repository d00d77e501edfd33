/*
 * Runs the diagram editor window: toolbar signals become calls on a DiagramScene, and the window
 * tracks how far the scene has moved from the files on disk. Opening builds the scene with
 * CalcModel, then records a baseline of node rows, branch rows, background, a shot of the items
 * and a digest of the diagram file. Unsaved edits are the difference between the scene and that
 * baseline. SaveGraphToXML writes the scene out and renews the baseline, while followFiles merges
 * what other writers put on disk into both. The baseline must therefore be replaced only together
 * with a successful save or take-in.
 */
#include "cgraph_dms.h"

#include "busy.h"
#include "cmenus.h"
#include "cnavigate.h"
#include "diagramhistory.h"
#include "diagramscene.h"
#include "dialogs.h"
#include "keptreads.h"
#include "nettables.h"
#include "vocabulary.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QScrollBar>
#include <QTimer>
#include <QIntValidator>
#include <QtMath>
#include <functional>

namespace {

// The zoom code depends on this list: neighbours differ by a factor of about two, which
// slot_Scale_minus and slot_Scale_plus assume, and the last index, 5, is written out in
// slot_Scale_plus and slot_Scale_Matrix. Index 3 is 100%, the starting zoom. sceneScaleChanged
// parses the text itself, so an entry must be a number followed by a percent sign.
const QStringList zoomList = {"12%", "25%", "50%", "100%", "200%", "400%"};

const QString lookOnlyText = QStringLiteral(
    "Файл Sxema_base.xml прочитан не полностью. Схема открыта только для просмотра: "
    "сохранение заменило бы весь файл прочитанной частью");

// An empty result means the file could not be opened or read to its end. The digest serves to
// notice changed content: followFiles compares it with the stored one, so a rewrite with identical
// bytes does not count as a new diagram.
QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return QByteArray();
    return h.result();
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Pop-up positions pass
// through here, and screen coordinates can be negative when one monitor lies left of another.
int roundHalfUp(double v)
{
    return int(qFloor(v + 0.5));
}

} // namespace

// The order is shared with comboClr: the constructor fills its eight rows from here and
// textColorChanged turns the selected row back into a colour. An index outside the list, such as
// -1 from a combo box without a selection, gives black.
QColor CGraph_DMS::paletteColor(int i)
{
    static const QList<QColor> colors = {Qt::black, Qt::white,  Qt::red,   Qt::blue,
                                         Qt::yellow, Qt::gray, Qt::green, Qt::magenta};
    return i >= 0 && i < colors.size() ? colors[i] : QColor(Qt::black);
}

// The mode string becomes m_iBuild on the scene before CalcModel runs; an unknown mode leaves the
// scene's own value and an empty title. A rejected model ends the construction early, so the
// baseline members stay unset in that case and the methods that use them test m_bRejected first.
CGraph_DMS::CGraph_DMS(QString mode, QWidget* mainWindow) : QWidget(nullptr)
{
    m_clrFind = QColor(255, 0, 0);
    // Creates the buttons, combo boxes and view used below, so nothing may touch them before this
    // call.
    setupUi(this);

    m_pScene = new DiagramScene(this);
    m_pView->setScene(m_pScene);

    connect(NavigateButton, &QToolButton::clicked, this, &CGraph_DMS::slot_NavigateButton);
    connect(SaveXmLButton, &QToolButton::clicked, this, &CGraph_DMS::slot_SaveGraph);
    connect(UndoButton, &QToolButton::clicked, this, &CGraph_DMS::slot_Undo);
    connect(RedoButton, &QToolButton::clicked, this, &CGraph_DMS::slot_Redo);
    connect(PointerButton, &QToolButton::clicked, this, &CGraph_DMS::pointerClicked);
    connect(TextPointerButton, &QToolButton::clicked, this, &CGraph_DMS::TextpointerClicked);
    connect(m_pFindButton, &QToolButton::clicked, this, &CGraph_DMS::FindButtonTriggered);
    connect(ViewParam, &QCheckBox::clicked, this, &CGraph_DMS::slot_ParamShow);
    connect(RefreshButton, &QToolButton::clicked, this, &CGraph_DMS::slot_RefreshText);
    connect(toFrontButton, &QToolButton::clicked, this, &CGraph_DMS::bringToFront);
    connect(sendBackButton, &QToolButton::clicked, this, &CGraph_DMS::sendToBack);
    connect(RotateButton, &QToolButton::clicked, this, &CGraph_DMS::slot_RotateF);
    connect(AddNode, &QToolButton::clicked, this, &CGraph_DMS::slot_NodeAdd);
    connect(AddButton, &QToolButton::clicked, this, &CGraph_DMS::slot_RegimAdd);
    connect(DelEmpty, &QToolButton::clicked, this, &CGraph_DMS::slot_DelEmpty);
    connect(DeleteButton, &QToolButton::clicked, this, &CGraph_DMS::deleteItem);
    connect(SizeButton, &QToolButton::clicked, this, &CGraph_DMS::SizeClicked);
    connect(Scale_minus, &QToolButton::clicked, this, &CGraph_DMS::slot_Scale_minus);
    connect(Scale_plus, &QToolButton::clicked, this, &CGraph_DMS::slot_Scale_plus);
    connect(bkGroundButton, &QToolButton::clicked, this, &CGraph_DMS::bkGroundButtonTriggered);
    connect(boldAction, &QToolButton::clicked, this, &CGraph_DMS::handleFontChange);
    connect(italicAction, &QToolButton::clicked, this, &CGraph_DMS::handleFontChange);
    connect(underlineAction, &QToolButton::clicked, this, &CGraph_DMS::handleFontChange);

    // The combo boxes are filled and preset before their signals are connected, so that filling
    // them does not call the zoom, colour and font handlers.
    sceneScaleCombo->addItems(zoomList);
    sceneScaleCombo->setCurrentIndex(3);
    m_iScaleIndex = 3;
    for (int i = 0; i < 8; ++i) {
        comboClr->addItem("A");
        comboClr->setItemData(i, paletteColor(i), Qt::BackgroundRole);
    }
    comboClr->setCurrentIndex(0);
    for (int s = 8; s <= 26; s += 2)
        fontSizeCombo->addItem(QString::number(s));
    // Bounds a size typed by hand, which need not be one of the even sizes from 8 to 26 listed
    // above. Half-typed text can still reach handleFontChange, which skips a size that is not
    // above zero.
    fontSizeCombo->setValidator(new QIntValidator(2, 64, this));

    connect(sceneScaleCombo, &QComboBox::currentTextChanged, this,
            &CGraph_DMS::sceneScaleChanged);
    connect(comboClr, &QComboBox::currentTextChanged, this, &CGraph_DMS::textColorChanged);
    connect(fontCombo, &QFontComboBox::currentFontChanged, this,
            &CGraph_DMS::currentFontChanged);
    connect(fontSizeCombo, &QComboBox::currentTextChanged, this, &CGraph_DMS::fontSizeChanged);

    // Created without a parent, as is m_pMenuBranch, so the destructor has to delete both. The
    // pop-up's buttons call its own slots, and its signalNodeMenu brings the chosen action back as
    // a number for slot_NodeExec.
    m_pMenuNode = new CmenuNode;
    m_pMenuNode->setWindowFlags(Qt::Popup);
    connect(m_pMenuNode->NewLineButton, &QPushButton::clicked, m_pMenuNode,
            &CmenuNode::Slot_NewLine);
    connect(m_pMenuNode->AddLineButton, &QPushButton::clicked, m_pMenuNode,
            &CmenuNode::Slot_AddLine);
    connect(m_pMenuNode->AddTpButton, &QPushButton::clicked, m_pMenuNode, &CmenuNode::Slot_AddTP);
    connect(m_pMenuNode->AddT3Button, &QPushButton::clicked, m_pMenuNode,
            &CmenuNode::Slot_AddTP3);
    m_pMenuNode->hide();
    connect(m_pMenuNode, &CmenuNode::signalNodeMenu, this, &CGraph_DMS::slot_NodeExec);

    m_pMenuBranch = new CmenuBranch;
    m_pMenuBranch->setWindowFlags(Qt::Popup);
    connect(m_pMenuBranch->DelButton, &QPushButton::clicked, m_pMenuBranch,
            &CmenuBranch::DelPoint_OK);
    connect(m_pMenuBranch->AddButton, &QPushButton::clicked, m_pMenuBranch,
            &CmenuBranch::AddPoint_OK);
    connect(m_pMenuBranch->ParamButton, &QPushButton::clicked, m_pMenuBranch,
            &CmenuBranch::Param_OK);
    m_pMenuBranch->hide();
    connect(m_pMenuBranch, &CmenuBranch::signalBranchMenu, this, &CGraph_DMS::slot_BranchExec);

    m_pMainWnd = mainWindow;
    if (mode == "Edit") {
        m_pScene->m_iBuild = 0;
        setWindowTitle("Режим редактирования схемы.");
        AddButton->setEnabled(false);
    } else if (mode == "Create") {
        m_pScene->m_iBuild = 1;
        setWindowTitle(
            "Режим создания новой схемы. Нажимайте на кнопку + , чтобы вывести новые объекты");
    } else if (mode == "Update") {
        m_pScene->m_iBuild = 2;
        setWindowTitle("Режим обновления схемы. Нажимайте на кнопку + , чтобы вывести "
                       "отсутствующие объекты");
    } else {
        setWindowTitle(QString());
    }

    SaveXmLButton->setEnabled(true);
    // CalcModel returns true for a refusal. The inner block ends BusyScope before the code below
    // can show its warning.
    bool rejected = false;
    {
        // Reading and drawing a large network takes its time.
        BusyScope busy;
        rejected = m_pScene->CalcModel();
    }
    if (rejected) {
        // Tables that name missing nodes: nothing may replace the diagram
        // or the tables from a model that was never built.
        m_bRejected = true;
        for (QWidget* w : std::initializer_list<QWidget*>{SaveXmLButton, AddNode, AddButton,
                                                           DeleteButton, DelEmpty})
            w->setEnabled(false);
        // Nothing after this point runs for a rejected model: no baseline is taken and the undo
        // and redo signals stay unconnected.
        return;
    }
    // The stored diagram is drawn in the modes other than a new drawing.
    if (const ReadSxem* read = m_pScene->m_pReadSxem; read && m_pScene->m_iBuild != 1) {
        // Rows of the stored diagram that could not be used are held back here, and withUnread
        // appends them again on saving, so that a save does not erase them from the file.
        m_Unread = read->unread;
        if (read->status == SxemaRead::Damaged) {
            // Checked by SaveGraphToXML as well as by the disabled buttons, since a save can also
            // be started from mayGiveWay. hasUnsavedChanges reports nothing in this state, because
            // nothing could be written.
            m_bLookOnly = true;
            for (QWidget* w : std::initializer_list<QWidget*>{SaveXmLButton, AddNode, AddButton,
                                                               DeleteButton, DelEmpty})
                w->setEnabled(false);
            Dialogs::warning(lookOnlyText);
        }
    }
    placeOnScreen(this, QSize(1750, 850), QPoint(2, 10));
    // setChecked does not emit clicked, so slot_ParamShow is not run by this line.
    ViewParam->setChecked(true);
    m_pView->setBackgroundBrush(m_pScene->m_clrBack);
    NavigateButton->setEnabled(m_pScene->m_iRight >= 1550);
    UnomCombo->addItems(U_view);
    UnomCombo->setCurrentIndex(6);
    connect(m_pScene, &DiagramScene::UndoChanged, this, &CGraph_DMS::slot_UndoChanged);
    connect(m_pScene, &DiagramScene::RedoChanged, this, &CGraph_DMS::slot_RedoChanged);
    // Right after the opening nothing has changed: the rows wait until
    // something asks for them.
    m_SavedBack = m_pView->backgroundBrush().color();
    // Just the shot is taken, and m_bSavedRecord stays false. savedRecord builds the full record
    // from the shot and m_SavedBack when a comparison first needs it.
    m_pScene->takeShot(m_SavedShot);
    m_bSavedShot = true;
    // The tables are implicitly shared with the scene until one side changes, so this baseline
    // costs little even for a large network.
    m_SavedVtv = m_pScene->m_Vtv;
    m_SavedUzl = m_pScene->m_Uzl;
    m_SxemaDigest = fileDigest(sxemaPath());
}

// The scene is a child of this widget too, but deleting it here ends it while the other members
// still exist. Qt takes a deleted child off its parent's list, so it is not deleted a second time.
CGraph_DMS::~CGraph_DMS()
{
    delete m_pScene;
    m_pScene = nullptr;
    delete m_pMenuNode;
    delete m_pMenuBranch;
}

// ---------------------------------------------------------------- pop-ups

void CGraph_DMS::slot_NodeMenu(QPointF pos, QString name, QGraphicsItem* item)
{
    // The menu reports back just an action number, so the node it was opened on has to be left in
    // the scene before the menu is shown.
    m_pScene->m_NodeKey = name;
    m_pScene->m_pNodeItem = item;
    // The pop-up is a top-level window, so move() works in screen coordinates and pos has to be
    // given in them.
    m_pMenuNode->move(roundHalfUp(pos.x()) + 20, roundHalfUp(pos.y()) - 40);
    m_pMenuNode->show();
}

// The numbers are those sent by signalNodeMenu; one outside 0 to 3 merely closes the pop-up.
// Hiding it keeps its fields, so NodeEdit and the spin boxes can still be read afterwards.
void CGraph_DMS::slot_NodeExec(int n)
{
    m_pMenuNode->hide();
    switch (n) {
    case 0: m_pScene->AddLine(m_pMenuNode->NodeEdit->text()); break;
    case 1: m_pScene->AddLineBus(); break;
    case 2: m_pScene->AddTP(m_pMenuNode->spinUNN->value()); break;
    case 3: m_pScene->AddTP3(m_pMenuNode->spinUSN->value(), m_pMenuNode->spinUNN->value()); break;
    default: break;
    }
}

void CGraph_DMS::slot_BranchMenu(QPointF pos, QString name, QGraphicsItem* item)
{
    m_pScene->m_pBranchItem = item;
    m_pScene->m_BranchKey = name;
    // Kept because the parameter action comes later, through slot_BranchExec, which receives no
    // position of its own.
    m_dMenuX = pos.x();
    m_dMenuY = pos.y();
    m_pMenuBranch->move(roundHalfUp(pos.x()) + 20, roundHalfUp(pos.y()) - 20);
    m_pMenuBranch->show();
}

void CGraph_DMS::slot_BranchExec(int n)
{
    m_pMenuBranch->hide();
    switch (n) {
    case 0: m_pScene->AddBranchPoints(); break;
    case 1: m_pScene->DelBranchPoints(); break;
    case 2:
        // The shift of 20 is added before rounding: a menu opened at (100.5, 200) passes the point
        // (121, 220).
        m_pScene->ParamUCH(4, QPoint(roundHalfUp(m_dMenuX + 20), roundHalfUp(m_dMenuY + 20)));
        break;
    default: break;
    }
}

void CGraph_DMS::slot_TransMenu(QPointF pos, QString name, QGraphicsItem* item)
{
    // Transformers have no pop-up of actions; their parameters open at once. The type is set to 0
    // first, so that an item of neither transformer class does not leave the type of the one
    // clicked before. A null item is stored and ends the call.
    m_pScene->m_BranchKey = name;
    m_pScene->m_iTrType = 0;
    m_pScene->m_pTransItem = item;
    m_dMenuX = pos.x();
    m_dMenuY = pos.y();
    const QPoint p(roundHalfUp(pos.x()) + 20, roundHalfUp(pos.y()) - 20);
    if (!item)
        return;
    if (item->type() == SxItem::Transf2) {
        m_pScene->m_iTrType = static_cast<Transf2*>(item)->m_iType;
        m_pScene->ParamUCH(2, p);
    } else if (item->type() == SxItem::Transf3) {
        m_pScene->m_iTrType = static_cast<Transf3*>(item)->m_iType;
        m_pScene->ParamTR3(item, p);
    }
}

// ---------------------------------------------------------------- editing

void CGraph_DMS::deleteItem()
{
    if (m_pScene->selectedItems().isEmpty())
        return;
    QString question = "Вы действительно хотите удалить выбранные объекты со схемы и из базы данных?";
    // Branches at a deleted bus go with it: the network must not keep a
    // branch without its node.
    // Planned once (a fifth of deleting everything at 30,000 nodes): no
    // other writer's rows are taken in while the question is open.
    DiagramScene::Deletion plan = m_pScene->planDeletion();
    // The question names the extra branches before the user agrees, since they were not part of
    // the selection.
    if (plan.withBuses > 0)
        question += "\nВместе с выбранными узлами будут удалены ветви: " + QString::number(plan.withBuses);
    // MsgBox gives true when the user declines, so a true answer leaves the method. slot_DelEmpty
    // and slot_RotateF read it the same way.
    if (MsgBox(question, "Предупреждение"))
        return;
    // The very plan the question was counted from is carried out, so what is deleted matches what
    // the user confirmed. It is moved and must not be used afterwards.
    m_pScene->DelItems(std::move(plan));
}

void CGraph_DMS::slot_DelEmpty()
{
    if (MsgBox("Вы действительно хотите удалить неиспользуемые объекты со схемы?",
               "Предупреждение"))
        return;
    m_pScene->DelEmpty();
}

void CGraph_DMS::pointerClicked()
{
    // A click that unchecks the button changes no mode. When it does switch, setChecked on the
    // other button emits no clicked signal, so the two handlers do not call each other.
    if (!PointerButton->isChecked())
        return;
    m_pScene->setMode(DiagramScene::PointerMode);
    TextPointerButton->setChecked(false);
}

void CGraph_DMS::TextpointerClicked()
{
    if (!TextPointerButton->isChecked())
        return;
    m_pScene->setMode(DiagramScene::TextMode);
    PointerButton->setChecked(false);
}

void CGraph_DMS::SizeClicked()
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (QGraphicsItem* it : m_pScene->items()) {
        if (it->type() != SxItem::Bus)
            continue;
        const QPointF p = it->scenePos();
        minX = qMin(minX, p.x());
        minY = qMin(minY, p.y());
        maxX = qMax(maxX, p.x());
        maxY = qMax(maxY, p.y());
    }
    m_pScene->setSceneRect(minX - 100, minY - 50, maxX + 200, maxY + 100);
}

void CGraph_DMS::bringToFront()
{
    const QList<QGraphicsItem*> sel = m_pScene->selectedItems();
    if (sel.isEmpty())
        return;
    // One item is moved even when several are selected, and Qt gives selectedItems() in no
    // particular order.
    QGraphicsItem* item = sel.first();
    double z = 0;
    // The result ends 0.1 above the highest overlapping item at zero or more: neighbours at 0 and
    // 0.3 give 0.1 and then 0.4. The item's own earlier value plays no part, so without such
    // neighbours it goes to 0.
    for (QGraphicsItem* other : item->collidingItems(Qt::IntersectsItemShape)) {
        if (other->zValue() >= z)
            z = other->zValue() + 0.1;
    }
    item->setZValue(z);
}

void CGraph_DMS::sendToBack()
{
    const QList<QGraphicsItem*> sel = m_pScene->selectedItems();
    if (sel.isEmpty())
        return;
    QGraphicsItem* item = sel.first();
    double z = 0;
    // The mirror of bringToFront: neighbours at 0 and -0.3 give -0.1 and then -0.4. Overlapping
    // items above zero are ignored, as the search starts at 0.
    for (QGraphicsItem* other : item->collidingItems(Qt::IntersectsItemShape)) {
        if (other->zValue() <= z)
            z = other->zValue() - 0.1;
    }
    item->setZValue(z);
}

void CGraph_DMS::slot_RotateF()
{
    const QList<QGraphicsItem*> sel = m_pScene->selectedItems();
    if (sel.isEmpty())
        return;
    // A single item turns without a question; the confirmation is for a group.
    if (sel.size() > 1 && MsgBox("Вы хотите повернуть несколько объектов?", "Подтверждение действия"))
        return;
    for (QGraphicsItem* it : sel) {
        switch (it->type()) {
        case SxItem::Transf2: {
            auto* t = static_cast<Transf2*>(it);
            // The counter keeps growing and just the angle handed to Qt is reduced: after 270 the
            // next turn stores 360 and draws at 0. Transf3 and text items follow the same rule.
            t->m_iRotate += 90;
            t->setRotation(t->m_iRotate % 360);
            break;
        }
        case SxItem::Transf3: {
            auto* t = static_cast<Transf3*>(it);
            t->m_iRotate += 90;
            t->setRotation(t->m_iRotate % 360);
            break;
        }
        case SxItem::Text: {
            auto* t = static_cast<DiagramTextItem*>(it);
            t->m_iRotate += 90;
            t->setRotation(t->m_iRotate % 360);
            break;
        }
        case SxItem::Bus: {
            auto* b = static_cast<BusItem*>(it);
            // A bus is turned by exchanging its sides, not by setRotation, so its rectangle stays
            // parallel to the axes and keeps its corner at the item's position. A second turn
            // restores the first shape.
            std::swap(b->m_iWidth, b->m_iHeight);
            b->setRect(0, 0, b->m_iWidth, b->m_iHeight);
            b->update();
            break;
        }
        default:
            break;
        }
    }
}

void CGraph_DMS::slot_NodeAdd()
{
    // The voltage choice travels as its position in U_view, so the order of that list matters to
    // AddNewBus, not the text shown.
    m_pScene->AddNewBus(UnomCombo->currentIndex());
}

void CGraph_DMS::slot_RegimAdd()
{
    m_pScene->AddPST();
}

// ---------------------------------------------------------------- text and zoom

void CGraph_DMS::currentFontChanged(QFont)
{
    handleFontChange();
}

void CGraph_DMS::fontSizeChanged(QString)
{
    handleFontChange();
}

// The family, size and style controls all end here, and the font is built anew from their combined
// state. Changing one therefore keeps the others.
void CGraph_DMS::handleFontChange()
{
    QFont f = fontCombo->currentFont();
    const int size = fontSizeCombo->currentText().toInt();
    // Empty or non-numeric text converts to 0; the size that comes with the chosen family is then
    // left alone.
    if (size > 0)
        f.setPointSize(size);
    // On Qt 5's weight scale 75 is bold and 50 is normal.
    f.setWeight(boldAction->isChecked() ? 75 : 50);
    f.setItalic(italicAction->isChecked());
    f.setUnderline(underlineAction->isChecked());
    m_pScene->setFont(f);
}

void CGraph_DMS::textColorChanged(QString)
{
    m_pScene->setTextColor(paletteColor(comboClr->currentIndex()));
}

void CGraph_DMS::sceneScaleChanged(QString scale)
{
    // "50%" gives 0.5. Text without a percent sign is taken whole, because indexOf then returns -1
    // and left(-1) gives the entire string.
    m_iScale = scale.left(scale.indexOf('%')).toDouble() / 100.0;
    slot_Scale_Matrix();
}

void CGraph_DMS::slot_Scale_minus()
{
    if (m_iScaleIndex == 0)
        return;
    --m_iScaleIndex;
    m_iScale /= 2;
    // Changing the combo box is what redraws the view: its signal runs sceneScaleChanged, which
    // reads the factor from the text again. Going from 25% to the first entry, the halved 0.125 is
    // thus replaced by 0.12, so rounding does not build up over repeated steps.
    sceneScaleCombo->setCurrentIndex(m_iScaleIndex);
}

void CGraph_DMS::slot_Scale_plus()
{
    // 5 is the last index of zoomList; a longer list needs this limit and the one in
    // slot_Scale_Matrix changed with it.
    if (m_iScaleIndex == 5)
        return;
    ++m_iScaleIndex;
    m_iScale *= 2;
    sceneScaleCombo->setCurrentIndex(m_iScaleIndex);
}

void CGraph_DMS::slot_Scale_Matrix()
{
    m_iScaleIndex = sceneScaleCombo->currentIndex();
    Scale_minus->setEnabled(m_iScaleIndex != 0);
    Scale_plus->setEnabled(m_iScaleIndex != 5);
    const QTransform old = m_pView->transform();
    // scale() multiplies what is already in the transform, so the old factor is removed first and
    // just the shift is kept. Without this, choosing 50% after 200% would show 100%.
    m_pView->setTransform(QTransform::fromTranslate(old.dx(), old.dy()));
    m_pView->scale(m_iScale, m_iScale);
}

// ---------------------------------------------------------------- history

void CGraph_DMS::slot_UndoChanged(int n)
{
    // The count includes the present state, so a single entry leaves nothing to return to. The
    // redo list holds just states ahead, hence its limit of 1.
    UndoButton->setEnabled(n >= 2);
    // After the step is done: a step, an undo or a redo may drop the
    // last state holding a number of the editor's own.
    if (!m_LeftOutNodes.isEmpty() || !m_LeftOutBranches.isEmpty())
        QTimer::singleShot(0, this, [this] { takeInLeftOut(); });
}

void CGraph_DMS::slot_RedoChanged(int n)
{
    RedoButton->setEnabled(n >= 1);
}

void CGraph_DMS::slot_Undo()
{
    m_pScene->UndoGraf();
}

void CGraph_DMS::slot_Redo()
{
    m_pScene->RedoGraf();
}

// ---------------------------------------------------------------- search, colours, labels

void CGraph_DMS::FindButtonTriggered()
{
    const QString text = FindLine->text();
    if (text.isEmpty())
        return;
    // Names, items and kinds are parallel lists joined by index. The first usable match wins, and
    // contains() is a case-sensitive substring test, so "12" also stops at an earlier "112".
    for (int i = 0; i < m_pScene->m_FindNames.size(); ++i) {
        if (!m_pScene->m_FindNames[i].contains(text))
            continue;
        // value() yields a null item or kind 0 where a list is shorter than the names, and such an
        // entry is passed over.
        QGraphicsItem* it = m_pScene->m_FindItems.value(i);
        const int kind = m_pScene->m_FindKinds.value(i);
        if (!it)
            continue;
        // The stored kind has to agree with the item's real type before the cast. On a mismatch
        // nothing is coloured and the search goes on to the next name.
        bool found = true;
        if (kind == 1 && it->type() == SxItem::Bus)
            static_cast<BusItem*>(it)->m_Color = m_clrFind;
        else if (kind == 2 && it->type() == SxItem::Transf2)
            static_cast<Transf2*>(it)->m_ColorVN = m_clrFind;
        else if (kind == 3 && it->type() == SxItem::Transf3)
            static_cast<Transf3*>(it)->m_ColorVN = m_clrFind;
        else if (kind == 4 && it->type() == SxItem::Line)
            static_cast<VLKL_Item*>(it)->m_Color = m_clrFind;
        else
            found = false;
        if (!found)
            continue;
        // Selected as a click selects it, so that the editing buttons and
        // keys act on what was found.
        m_pScene->clearSelection();
        it->setSelected(true);
        if (m_pScene->m_Mode != DiagramScene::TextMode)
            m_pScene->m_Mode = DiagramScene::PointerMode;
        m_pView->setFocus(Qt::OtherFocusReason);
        // A line item stays at the origin; its path is where it is seen.
        m_pView->centerOn(kind == 4 ? it->sceneBoundingRect().center() : it->scenePos());
        it->update();
        update();
        return;
    }
}

void CGraph_DMS::bkGroundButtonTriggered()
{
    const QColor c = Dialogs::seam().color(m_pView->backgroundBrush().color(), QString(), this);
    slot_colorBkgSelected(c);
}

void CGraph_DMS::slot_colorBkgSelected(QColor color)
{
    // Keeps the present background for an invalid colour, which is what Qt's colour dialog returns
    // when it is cancelled.
    if (!color.isValid())
        return;
    m_pView->setBackgroundBrush(color);
    m_BkColor = QString("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

void CGraph_DMS::slot_SaveGraph()
{
    SaveGraphToXML(QString());
}

namespace {

// Depends on its two arguments alone, so a record can be built long after the shot was taken.
// savedRecord relies on this to put off the work.
SxemaLin recordOf(const QColor& back, const RecordShot& shot)
{
    SxemaLin rec;
    rec.background = QString("rgb(%1,%2,%3)").arg(back.red()).arg(back.green()).arg(back.blue());
    writeRecord(rec, shot);
    return rec;
}

} // namespace

// Copies that still share their data have the same address and are equal without a look at the
// rows. Tables that were detached are compared in full.
static bool sameTable(const ShablonTable& a, const ShablonTable& b)
{
    return a.constData() == b.constData() || a == b;
}

SxemaLin CGraph_DMS::currentRecord() const
{
    RecordShot shot;
    m_pScene->takeShot(shot);
    return recordOf(m_pView->backgroundBrush().color(), shot);
}

// Fills a cache on first use, although the method is const. Whoever replaces m_SavedShot or
// m_SavedBack must also store the matching record or clear m_bSavedRecord, as takeInDiagram does;
// otherwise later comparisons use the old diagram.
const SxemaLin& CGraph_DMS::savedRecord() const
{
    if (!m_bSavedRecord) {
        m_SavedRecord = recordOf(m_SavedBack, m_SavedShot);
        m_bSavedRecord = true;
    }
    return m_SavedRecord;
}

// The argument is a copy, so the caller's record stays without these rows. Comparisons for unsaved
// changes use records that lack them, so rows held back at opening do not by themselves look like
// an edit.
SxemaLin CGraph_DMS::withUnread(SxemaLin rec) const
{
    // Even where the drawing placed an element anew: the row stays for the
    // user to mend, and is named again at the next opening.
    for (int t = 0; t < 5; ++t)
        tableOf(rec, t) += tableOf(m_Unread, t);
    return rec;
}

// The order carries the meaning: tables are prepared first because that can renumber rows, the
// diagram is then recorded with the final numbers, and the baseline moves only after the commit.
// An early return leaves the baseline as it was, so the edits still count as unsaved. That is how
// mayGiveWay notices a failed save.
void CGraph_DMS::SaveGraphToXML(QString)
{
    if (m_bRejected || m_bLookOnly)
        return;
    // The diagram and its tables are one state: all three files are
    // written, or none, and a failure names its file; "Данные сохранены"
    // only once every file is in place.
    const BusyScope busy;
    TableSetWriter set;
    // A change to the drawing alone writes just the diagram file; the node and branch tables take
    // part when the scene reports them changed.
    const bool tables = m_pScene->m_bChanged;
    QString renumbered;
    if (tables) {
        forgetOwnKeysGone();
        m_pScene->setAsideUndoneNumbers();
    }
    // The baseline tables are passed along so that the user's changes can be told apart from rows
    // others have written since. The renumbering message is collected here and shown after the
    // success message.
    if (tables && !m_pScene->SaveModel(set, m_SavedUzl, m_SavedVtv, &renumbered))
        return;
    // Taken after the tables: elements of renumbered rows carry the new numbers.
    RecordShot shot;
    m_pScene->takeShot(shot);
    const QColor back = m_pView->backgroundBrush().color();
    const SxemaLin rec = recordOf(back, shot);
    m_BkColor = rec.background;
    // The diagram is written to memory first, so a failure in writeSxema is reported before its
    // file joins the set.
    QByteArray sxema;
    QBuffer buf(&sxema);
    buf.open(QIODevice::WriteOnly);
    if (!writeSxema(&buf, withUnread(rec))) {
        Dialogs::warning("Невозможно создать файл -" + sxemaPath());
        return;
    }
    if (QIODevice* dev = set.addFile(sxemaPath(), sxemaPlacing()))
        dev->write(sxema);
    if (!set.commit())
        return;
    // Records the window's own write. When followFiles is later told that this file changed, the
    // digest matches and the diagram is not read again.
    m_SxemaDigest = fileDigest(sxemaPath());
    if (tables) {
        // The rows written are the file's now, whoever numbered them; the
        // take-in below forgets the keys no state holds any more.
        forgetWrittenKeys();
        // These must be set before takeInTables, which uses them as the common base of its merge.
        // The written keys must be forgotten before it too, or leaveOthersOwnKeys would drop the
        // rows just saved as clashing with the editor's own numbers.
        m_SavedVtv = m_pScene->m_Vtv;
        m_SavedUzl = m_pScene->m_Uzl;
        // The save put the editor's rows onto the files as they were: the
        // rows others wrote meanwhile are shown as written.
        takeInTables();
    }
    // Stored without the held-back rows, because hasUnsavedChanges compares it with a record that
    // lacks them as well.
    m_SavedRecord = rec;
    m_bSavedRecord = true;
    m_SavedShot = shot;
    m_SavedBack = back;
    m_bSavedShot = true;
    Dialogs::information("Данные сохранены");
    if (!renumbered.isEmpty())
        Dialogs::information(renumbered);
}

bool CGraph_DMS::takeInTables()
{
    ShablonTable uzl, vtv;
    // readNetTables returns the names of tables it could not read. Both must have been read before
    // either is merged; otherwise scene and baseline stay as they were.
    return DiagramScene::readNetTables(&uzl, &vtv, {}, {}, true).isEmpty() && takeInTables(uzl, vtv);
}

// Reduces the sets of numbers the editor gave out itself to those still found in the present
// tables or in an undo or redo state. If node 57 was added and then undone, the redo state can
// bring it back and 57 remains reserved. Once no state holds it, another writer's node 57 can be
// shown.
void CGraph_DMS::forgetOwnKeysGone()
{
    QSet<QString>& nodes = m_pScene->m_NumberedNodes;
    QSet<QString>& branches = m_pScene->m_NumberedBranches;
    if (nodes.isEmpty() && branches.isEmpty())
        return;
    QSet<QString> liveNodes, liveBranches;
    const auto seeUzl = [&](const ShablonTable& t) {
        for (const QStringList& r : t) {
            const QString k = nodeKey(cell(r, UzlCol::number));
            if (nodes.contains(k))
                liveNodes.insert(k);
        }
    };
    const auto seeVtv = [&](const ShablonTable& t) {
        for (const QStringList& r : t)
            if (branches.contains(cell(r, VtvCol::id)))
                liveBranches.insert(cell(r, VtvCol::id));
    };
    DiagramScene* s = m_pScene;
    seeUzl(s->m_Uzl);
    seeVtv(s->m_Vtv);
    for (const ShablonTable& t : qAsConst(s->m_UndoUzl))
        seeUzl(t);
    for (const ShablonTable& t : qAsConst(s->m_RedoTail.uzl))
        seeUzl(t);
    for (const ShablonTable& t : qAsConst(s->m_UndoVtv))
        seeVtv(t);
    for (const ShablonTable& t : qAsConst(s->m_RedoTail.vtv))
        seeVtv(t);
    // Assigned after the scans, since seeUzl and seeVtv test rows against these same sets by
    // reference.
    nodes = liveNodes;
    branches = liveBranches;
}

// Finds rows newly added to the file whose key also occurs, with different contents, on the screen
// or in the history, and marks those keys as the editor's own. With nodes 1 and 2 in the baseline
// and a new node 3 in the file, an undo state holding a different node 3 claims that key; an
// identical row does not. Otherwise an undo could bring back a row under a number that now belongs
// to someone else's node.
void CGraph_DMS::claimKeysHistoryHolds(const ShablonTable& uzl, const ShablonTable& vtv)
{
    using KeyOf = QString (*)(const QStringList&);
    const auto claim = [this](const ShablonTable& file, const ShablonTable& base, QSet<QString>& own,
                              const ShablonTable& screen, const QVector<ShablonTable>& undo,
                              const QVector<ShablonTable>& redo, int keyCol, KeyOf keyOf) {
        if (file.constData() == base.constData())
            return;
        // Rows the file holds that the editor's base has not: mostly the
        // base's rows in their places, and rows after them.
        int from = 0;
        const int common = qMin(file.size(), base.size());
        // Walks the common start, comparing raw cells first and computed keys just where those
        // differ. For a baseline of 1, 2, 3 and a file of 1, 2, 3, 7 it stops at index 3, and row
        // 7 alone is examined.
        while (from < common
               && (cellRef(file[from], keyCol) == cellRef(base[from], keyCol) || keyOf(file[from]) == keyOf(base[from])))
            ++from;
        QSet<QString> inBase;
        // The rows do not line up, so the search restarts at 0 and needs a set of the baseline
        // keys. A file of 1, 3, 7 against a baseline of 1, 2, 3 comes here, and 7 is again the one
        // new row.
        if (from < common) {
            from = 0;
            inBase.reserve(base.size());
            for (const QStringList& r : base)
                inBase.insert(keyOf(r));
        }
        // Maps a new key to its row in the file, so that its contents can be compared with the
        // history. Keys already marked as the editor's own need no second check.
        QHash<QString, int> added;
        for (int i = from; i < file.size(); ++i) {
            const QString k = keyOf(file[i]);
            if (!inBase.contains(k) && !own.contains(k))
                added.insert(k, i);
        }
        if (added.isEmpty())
            return;
        // States mostly share one table: each is looked at once.
        QSet<const QStringList*> seen;
        const auto see = [&](const ShablonTable& t) {
            if (t.isEmpty() || seen.contains(t.constData()))
                return;
            // The data address identifies a shared table. It stays valid during the search because
            // the scene keeps these tables alive and unchanged.
            seen.insert(t.constData());
            for (const QStringList& r : t) {
                const QString k = keyOf(r);
                const auto a = added.constFind(k);
                if (a != added.cend() && file[a.value()] != r)
                    own.insert(k);
            }
        };
        see(screen);
        for (const ShablonTable& t : undo)
            see(t);
        for (const ShablonTable& t : redo)
            see(t);
    };
    DiagramScene* s = m_pScene;
    claim(uzl, m_SavedUzl, s->m_NumberedNodes, s->m_Uzl, s->m_UndoUzl, s->m_RedoTail.uzl, UzlCol::number,
          [](const QStringList& r) { return nodeKey(cell(r, UzlCol::number)); });
    claim(vtv, m_SavedVtv, s->m_NumberedBranches, s->m_Vtv, s->m_UndoVtv, s->m_RedoTail.vtv, VtvCol::id,
          [](const QStringList& r) { return cell(r, VtvCol::id); });
}

// Takes out of the incoming tables the rows that clash with numbers the editor gave out, along
// with branches ending at such a node. If the editor added node 57 and the file now has its own 57
// and a branch from 50 to 57, both rows stay out and 57 is noted. takeInLeftOut reads the files
// again once such a key is free. Claiming and pruning come first, as the filter needs up-to-date
// sets.
void CGraph_DMS::leaveOthersOwnKeys(ShablonTable& uzl, ShablonTable& vtv)
{
    claimKeysHistoryHolds(uzl, vtv);
    forgetOwnKeysGone();
    m_LeftOutNodes.clear();
    m_LeftOutBranches.clear();
    const QSet<QString>& nodes = m_pScene->m_NumberedNodes;
    const QSet<QString>& branches = m_pScene->m_NumberedBranches;
    if (nodes.isEmpty() && branches.isEmpty())
        return;
    // Copies the table only after finding a first row to drop, so an untouched one stays shared
    // and compares quickly later. The test also records the left-out keys, so it has to be run on
    // the rows after the first hit as well. Rows before that hit already passed it.
    const auto leave = [](ShablonTable& t, const std::function<bool(const QStringList&)>& others) {
        for (int i = 0; i < t.size(); ++i)
            if (others(t.at(i))) {
                ShablonTable kept;
                kept.reserve(t.size());
                for (int j = 0; j < t.size(); ++j)
                    if (j < i || (j > i && !others(t.at(j))))
                        kept << t.at(j);
                t = kept;
                return;
            }
    };
    leave(uzl, [&](const QStringList& r) {
        const QString k = nodeKey(cell(r, UzlCol::number));
        if (!nodes.contains(k))
            return false;
        m_LeftOutNodes.insert(k);
        return true;
    });
    leave(vtv, [&](const QStringList& r) {
        const QString id = cell(r, VtvCol::id);
        const QString b = nodeKey(cell(r, VtvCol::NB)), e = nodeKey(cell(r, VtvCol::NE));
        if (branches.contains(id))
            m_LeftOutBranches.insert(id);
        // The ends are noted even when the id already decides the matter, because a branch may
        // wait for a node to be freed and not for its own id.
        for (const QString& k : {b, e})
            if (nodes.contains(k))
                m_LeftOutNodes.insert(k);
        return branches.contains(id) || nodes.contains(b) || nodes.contains(e);
    });
}

// Runs from the event loop after a history change. The files are read only if a waiting key has
// become free. Should that reading fail, the left-out sets remain and the next history change
// tries again; a successful take-in builds them anew, so further queued calls usually find nothing
// to do.
void CGraph_DMS::takeInLeftOut()
{
    if (m_LeftOutNodes.isEmpty() && m_LeftOutBranches.isEmpty())
        return;
    forgetOwnKeysGone();
    const QSet<QString>& nodes = m_pScene->m_NumberedNodes;
    const QSet<QString>& branches = m_pScene->m_NumberedBranches;
    bool freed = false;
    for (const QString& k : qAsConst(m_LeftOutNodes))
        freed = freed || !nodes.contains(k);
    for (const QString& k : qAsConst(m_LeftOutBranches))
        freed = freed || !branches.contains(k);
    if (freed)
        takeInTables();
}

// Looks at the present tables alone. A number that occurs just in an undo or redo state was not
// written and stays reserved for the editor.
void CGraph_DMS::forgetWrittenKeys()
{
    QSet<QString>& nodes = m_pScene->m_NumberedNodes;
    QSet<QString>& branches = m_pScene->m_NumberedBranches;
    if (!nodes.isEmpty())
        for (const QStringList& r : qAsConst(m_pScene->m_Uzl))
            nodes.remove(nodeKey(cell(r, UzlCol::number)));
    if (!branches.isEmpty())
        for (const QStringList& r : qAsConst(m_pScene->m_Vtv))
            branches.remove(cell(r, VtvCol::id));
}

// A merge of three versions: the baseline, the file and the scene. The scene takes in the file's
// changes first, then the baseline is rebuilt so that its difference from the scene is still
// exactly the user's own work. If takeInRows refuses, the baseline is left alone and false is
// returned.
bool CGraph_DMS::takeInTables(const ShablonTable& fileUzl, const ShablonTable& fileVtv)
{
    // Working copies, because rows are removed from them; followFiles may still hand the
    // unfiltered tables to the next opening.
    ShablonTable uzl = fileUzl, vtv = fileVtv;
    leaveOthersOwnKeys(uzl, vtv);
    if (uzl == m_SavedUzl && vtv == m_SavedVtv)
        return true;
    if (!m_pScene->takeInRows(m_SavedUzl, uzl, m_SavedVtv, vtv))
        return false;
    // What a save puts onto the files is still what the user changed, and
    // a row changed on both sides still asks.
    ShablonTable savedUzl = uzl, savedVtv = vtv;
    using KeyOf = QString (*)(const QStringList&);
    const auto keep = [](ShablonTable& saved, const ShablonTable& was, const ShablonTable& shown,
                         KeyOf keyOf) {
        // Nothing the file changed.
        if (sameTable(saved, was))
            return;
        // Rows of one key in one place in all three: compared place by place.
        bool placed = saved.size() == was.size() && shown.size() == was.size();
        // Checks whether the three tables hold the same keys at the same positions, which avoids
        // building the two hashes for a plain change of cell values.
        for (int i = 0; placed && i < was.size(); ++i) {
            const QString k = keyOf(was[i]);
            placed = keyOf(saved[i]) == k && keyOf(shown[i]) == k;
        }
        // Where screen and file differ, the old baseline row is kept. If a name was A, the user
        // made it B and the file now says C, the baseline stays A, so a save can see that both
        // sides changed it. Storing C would make the user's B look like an ordinary edit of C.
        if (placed) {
            for (int i = 0; i < saved.size(); ++i)
                if (shown[i] != saved[i])
                    saved[i] = was[i];
            return;
        }
        QHash<QString, int> shownAt, wasAt;
        for (int i = 0; i < shown.size(); ++i)
            shownAt.insert(keyOf(shown[i]), i);
        for (int i = 0; i < was.size(); ++i)
            wasAt.insert(keyOf(was[i]), i);
        for (QStringList& r : saved) {
            const QString k = keyOf(r);
            const int s = shownAt.value(k, -1), w = wasAt.value(k, -1);
            // Applies to rows present in all three versions. A row the user deleted keeps the
            // file's contents in the baseline and, being absent from the scene, still counts as
            // deleted. A row new in the file has no earlier version to keep.
            if (s >= 0 && w >= 0 && shown[s] != r)
                r = was[w];
        }
    };
    // In the order the editor holds its rows: the order alone is no change.
    const auto inShownOrder = [](ShablonTable& saved, const ShablonTable& shown, KeyOf keyOf) {
        bool inPlace = saved.size() == shown.size();
        for (int i = 0; inPlace && i < saved.size(); ++i)
            inPlace = keyOf(saved[i]) == keyOf(shown[i]);
        if (inPlace)
            return;
        // Rows follow the screen's order, and those the screen lacks go last: keys 1, 2, 3 against
        // a screen of 3, 1 become 3, 1, 2. hasUnsavedChanges compares whole tables including their
        // order, so a mere difference in order would otherwise look like an edit. The used flags
        // stop a repeated key from placing one row twice.
        QHash<QString, int> savedAt;
        for (int i = 0; i < saved.size(); ++i)
            savedAt.insert(keyOf(saved[i]), i);
        ShablonTable ordered;
        QVector<bool> used(saved.size(), false);
        for (const QStringList& r : shown) {
            const int i = savedAt.value(keyOf(r), -1);
            if (i >= 0 && !used[i]) {
                used[i] = true;
                ordered << saved[i];
            }
        }
        for (int i = 0; i < saved.size(); ++i)
            if (!used[i])
                ordered << saved[i];
        saved = ordered;
    };
    const KeyOf nodeOf = [](const QStringList& r) { return nodeKey(cell(r, UzlCol::number)); };
    const KeyOf branchOf = [](const QStringList& r) { return cell(r, VtvCol::id); };
    // The scene's tables are read after takeInRows and so already contain the file's changes.
    // Remaining differences from the file are the user's.
    keep(savedUzl, m_SavedUzl, m_pScene->m_Uzl, nodeOf);
    keep(savedVtv, m_SavedVtv, m_pScene->m_Vtv, branchOf);
    inShownOrder(savedUzl, m_pScene->m_Uzl, nodeOf);
    inShownOrder(savedVtv, m_pScene->m_Vtv, branchOf);
    // Replaced last, since both keep calls above still needed the old baseline.
    m_SavedUzl = savedUzl;
    m_SavedVtv = savedVtv;
    return true;
}

bool CGraph_DMS::takeInDiagram(std::unique_ptr<ReadSxem>& read, const QByteArray& digest)
{
    // What an opening tells of the file (damage, cells it cannot read, rows
    // it leaves out) is told by an opening.
    bool plain = read->status == SxemaRead::Ok && read->bad.isEmpty()
                 && read->otherAttributes.isEmpty();
    for (int t = 0; plain && t < 5; ++t)
        plain = tableOf(read->unread, t).isEmpty();
    // On false the caller still owns the diagram it read and can keep it for a new opening.
    if (!plain || !m_pScene->takeInDiagram(read.get()))
        return false;
    // The scene owns the object from here on; without the release it would be deleted twice.
    read.release();
    m_SxemaDigest = digest;
    // The new file has no held-back rows, as checked above. Rows from the earlier file must not be
    // written into it by the next save.
    m_Unread = SxemaLin();
    m_pView->setBackgroundBrush(m_pScene->m_clrBack);
    NavigateButton->setEnabled(m_pScene->m_iRight >= 1550);
    // The screen is the file now.
    m_SavedBack = m_pView->backgroundBrush().color();
    m_SavedShot = RecordShot();
    m_pScene->takeShot(m_SavedShot);
    m_bSavedShot = true;
    // The cached record describes the previous diagram; clearing the flag makes savedRecord build
    // it from the new shot.
    m_bSavedRecord = false;
    return true;
}

// Decides what to do when other writers changed the named files. TakenIn means the window now
// shows them, Reopen asks the caller to open the diagram anew, and Kept leaves the window with its
// edits. Names are struck from drawn as they can be handled in place, so a name left over forces a
// new opening. The user is asked only if edits would be lost.
CGraph_DMS::Follow CGraph_DMS::followFiles(const QStringList& names)
{
    m_pKept.reset();
    if (m_bRejected)
        return Follow::Reopen;
    // Rows of the tables, the diagram another writer saved and the drawing
    // settings are taken in; the catalogues are drawn anew.
    QStringList drawn = names;
    const bool uzlWritten = drawn.removeAll("uzl.xml") > 0;
    const bool vtvWritten = drawn.removeAll("vtv.xml") > 0;
    // Taken before the file is read, so a write that lands during the reading does not get a stamp
    // newer than the data.
    const KeptReads::Stamp sxemaStamp = KeptReads::stampOf(sxemaPath());
    const QByteArray digest = drawn.contains("Sxema_base.xml") ? fileDigest(sxemaPath()) : QByteArray();
    // The name is removed first and the digest compared second. In the opposite order an unchanged
    // digest would skip the removal, and the leftover name would force a new opening for the
    // editor's own save.
    const bool diagram = drawn.removeAll("Sxema_base.xml") > 0 && digest != m_SxemaDigest;
    // The drawing settings restyle the elements where they stand.
    const bool settings = drawn.removeAll("sxtool.xml") > 0;
    // Asked once: a large diagram takes a while to compare.
    int edits = -1;
    // edits holds -1 until the question is first asked and then 0 or 1, so the comparison runs at
    // most once and not at all if no branch needs it.
    const auto holdsEdits = [&] {
        if (edits < 0)
            edits = hasUnsavedChanges() ? 1 : 0;
        return edits == 1;
    };
    // The diagram goes where the editor holds nothing of its own: the
    // screen is then the file as last read or saved, and the history
    // starts from the new one, as an opening's does.
    const bool mine = diagram && (m_bLookOnly || m_pScene->m_iBuild != 0 || holdsEdits());
    // Requires that no other file changed and that a new diagram would not replace the editor's
    // own work. Table changes alone can be merged even while there are unsaved edits.
    if (drawn.isEmpty() && !mine) {
        // The files written, read at once: a table nobody wrote stands in
        // the file as last taken in. What cannot be taken in is kept for
        // the opening anew.
        ShablonTable uzl = m_SavedUzl, vtv = m_SavedVtv;
        // The table stamps, too, are taken ahead of the reading they describe.
        const KeptReads::Stamp uzlStamp = KeptReads::stampOf(Velmor_PATH + "uzl.xml");
        const KeptReads::Stamp vtvStamp = KeptReads::stampOf(Velmor_PATH + "vtv.xml");
        std::unique_ptr<ReadSxem> read;
        const QStringList unsaid = DiagramScene::readNetTables(
            uzlWritten ? &uzl : nullptr, vtvWritten ? &vtv : nullptr, [&] {
                if (diagram)
                    read = std::make_unique<ReadSxem>(false);
            }, {}, true);
        // The steps run in this order and stop at the first failure: both tables are merged before
        // the diagram is replaced. After a failure the code below keeps what was read and goes on
        // to a new opening.
        if (unsaid.isEmpty() && takeInTables(uzl, vtv) && (!diagram || takeInDiagram(read, digest))) {
            if (settings)
                m_pScene->takeInSettings();
            // Labels drawn again show as the others do.
            if (!ViewParam->isChecked())
                slot_ParamShow();
            return Follow::TakenIn;
        }
        m_pKept = std::make_shared<KeptReads>();
        // Just a table that was written and could be read is kept. takeInTables worked on copies,
        // so uzl and vtv still hold the file's rows, including those left out of the merge.
        if (uzlWritten && !unsaid.contains("uzl"))
            m_pKept->keepTable("uzl", uzl, uzlStamp);
        if (vtvWritten && !unsaid.contains("vtv"))
            m_pKept->keepTable("vtv", vtv, vtvStamp);
        m_pKept->keepDiagram(std::move(read), sxemaStamp);
    }
    // Reached when taking in was not possible. As the diagram is not mine, the editor holds no
    // edits, and reopening needs no question.
    if (diagram && !mine)
        return Follow::Reopen;
    if (!holdsEdits())
        return Follow::Reopen;
    Dialogs::Box b;
    b.icon = Dialogs::Icon::Question;
    b.title = QStringLiteral("Предупреждение");
    b.text = QStringLiteral("Файлы схемы изменены другим окном или командой: ") + names.join(", ")
             + QStringLiteral(".\nОткрыть схему заново из файлов?");
    b.buttons = Dialogs::Yes | Dialogs::No;
    b.defaultButton = Dialogs::No;
    b.parent = this;
    b.fontFamily = QStringLiteral("Arial");
    b.fontPointSize = 12;
    b.bold = true;
    // Agreeing to reopen is not enough: mayGiveWay then asks whether to save or drop the edits,
    // and cancelling there also keeps the window. The reads are discarded, since no opening will
    // follow to use them.
    if (Dialogs::seam().box(b) != Dialogs::Yes || !mayGiveWay()) {
        m_pKept.reset();
        return Follow::Kept;
    }
    return Follow::Reopen;
}

CGraph_DMS::View CGraph_DMS::view() const
{
    View v;
    v.scaleIndex = sceneScaleCombo->currentIndex();
    v.x = m_pView->horizontalScrollBar()->value();
    v.y = m_pView->verticalScrollBar()->value();
    return v;
}

void CGraph_DMS::setView(const View& v)
{
    // Zoom comes before the scroll bars, because it changes their ranges and setValue limits a
    // position to the current range. An index outside the list leaves the zoom alone.
    if (v.scaleIndex >= 0 && v.scaleIndex < sceneScaleCombo->count())
        sceneScaleCombo->setCurrentIndex(v.scaleIndex);
    m_pView->horizontalScrollBar()->setValue(v.x);
    m_pView->verticalScrollBar()->setValue(v.y);
}

// Goes from cheap to costly: state flags, tables, item shots and finally full records. A rejected
// or view-only diagram reports no changes, since it cannot be saved and should not hold up
// closing.
bool CGraph_DMS::hasUnsavedChanges() const
{
    if (m_bRejected || m_bLookOnly)
        return false;
    if (m_pScene->m_Vtv != m_SavedVtv || m_pScene->m_Uzl != m_SavedUzl)
        return true;
    RecordShot shot;
    m_pScene->takeShot(shot);
    const QColor back = m_pView->backgroundBrush().color();
    // The items as they stood when read or saved: no record to build.
    if (m_bSavedShot && back == m_SavedBack && sameShot(shot, m_SavedShot))
        return false;
    // Different shots can still produce the same record, so the contents that would be written
    // decide.
    const SxemaLin now = recordOf(back, shot);
    const SxemaLin& was = savedRecord();
    return now.background != was.background || now.nodes != was.nodes || now.lines != was.lines
           || now.transf != was.transf || now.transf3 != was.transf3 || now.texts != was.texts;
}

// Returns true if the window may be closed or replaced. drop is optional and is written only when
// the user chooses to discard, so the caller has to set it to false beforehand. An answer other
// than Yes or No counts as a refusal.
bool CGraph_DMS::mayGiveWay(bool* drop)
{
    if (!hasUnsavedChanges())
        return true;
    // In the look of the editor's other questions, in front and named:
    // it is asked for another command, not by its own closing.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    Dialogs::Box b = Dialogs::saveChangesBox(this, windowTitle());
    b.fontFamily = QStringLiteral("Arial");
    b.fontPointSize = 12;
    b.bold = true;
    const int answer = Dialogs::seam().box(b);
    if (answer == Dialogs::No) {
        if (drop)
            *drop = true;
        return true;
    }
    if (answer == Dialogs::Yes) {
        SaveGraphToXML(QString());
        // SaveGraphToXML returns no result, so success is judged by whether changes remain. After
        // a failed save the window stays open with its edits.
        if (!hasUnsavedChanges())
            return true;
    }
    show();
    raise();
    activateWindow();
    return false;
}

void CGraph_DMS::slot_ParamShow()
{
    const bool show = ViewParam->isChecked();
    for (QGraphicsItem* it : m_pScene->items()) {
        if (it->type() == SxItem::Label)
            it->setVisible(show);
    }
}

// Puts the parameter labels back at their standard offsets from the elements they describe. A
// label is matched by name, built from the prefix for the kind and the element's key: kind 0 with
// key 15 gives "Node15". Kind 1 has no label position and is left out.
void CGraph_DMS::slot_RefreshText()
{
    static const char* prefixes[] = {"Node", "", "TR2_", "TR3_", "Line"};
    // Grouped by name once, so that a label does not need a search through the whole object list.
    // A name may have several records, hence the list and the further check of the kind below.
    QHash<QString, QVector<SORTED_OBJECT_INF*>> owners;
    for (SORTED_OBJECT_INF* rec : qAsConst(m_pScene->m_Objects)) {
        if (rec->kind < 0 || rec->kind > 4 || rec->kind == 1)
            continue;
        owners[QString::fromLatin1(prefixes[rec->kind]) + rec->key].append(rec);
    }
    for (QGraphicsItem* it : m_pScene->items()) {
        if (it->type() != SxItem::Label)
            continue;
        auto* label = static_cast<TextParam*>(it);
        for (SORTED_OBJECT_INF* rec : owners.value(label->m_Name)) {
            if (rec->kind != label->m_iKind || !rec->item)
                continue;
            const QPointF p = rec->item->scenePos();
            switch (rec->kind) {
            case 0: label->setPos(p + QPointF(40, -30)); break;
            case 2: label->setPos(p + QPointF(-70, 30)); break;
            case 3: label->setPos(p + QPointF(-80, 40)); break;
            case 4: {
                if (rec->item->type() != SxItem::Line)
                    break;
                const QPainterPath path = static_cast<VLKL_Item*>(rec->item)->path();
                if (path.elementCount() < 2)
                    break;
                const QPointF a(path.elementAt(0).x, path.elementAt(0).y);
                const QPointF b(path.elementAt(1).x, path.elementAt(1).y);
                // The middle of the first segment, shifted: ends at (100, 100) and (300, 200) give
                // (200, 150) and then (225, 125). Path points serve as scene coordinates because a
                // line item stays at the origin. A path with fewer than two points leaves its
                // label where it is.
                label->setPos((a + b) / 2 + QPointF(25, -25));
                break;
            }
            default:
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- navigation

void CGraph_DMS::slot_NavigateButton()
{
    // Painting every element of a large diagram into the picture takes a
    // second or so.
    BusyScope busy;
    // The slot is named as text and looked up at run time, so renaming slot_Navigate or changing
    // its argument would still compile but break the connection.
    openNavigator(m_pScene, m_pScene->m_iRight, m_pScene->m_iBottom, this,
                  SLOT(slot_Navigate(QPointF)));
}

void CGraph_DMS::slot_Navigate(QPointF pos)
{
    // m_iRight is the same extent openNavigator was given, so the picked position is interpreted
    // against the width the picture was made for.
    followNavigator(m_pView, m_pScene->m_iRight, pos);
}
