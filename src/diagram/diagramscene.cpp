#include "diagramscene.h"

#include "cparam.h"
#include "dotsignal.h"
#include "dialogs.h"
#include "filenews.h"
#include "vocabulary.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QTextCursor>

#include <algorithm>

namespace {

const double kuBounds[] = {1, 4, 8, 12, 18, 25, 50, 80, 130, 170, 250, 360, 600, 950};

// From this many items on, a removal goes without the scene's index.
const int bulkRemoval = 64;

const int bspDepth = 8;

// Sizes for a class the drawing settings have no row for.
enum DefaultSize : int { defWBus = 60, defHBus = 6, defSLine = 1, defWTr2 = 20, defHTr2 = 40,
                         defWTr3 = 40 };

} // namespace

// ---------------------------------------------------------------- settings

const QStringList& SxToolSettings::attrs()
{
    static const QStringList a = {"unom", "color", "w_bus", "h_bus", "s_line",
                                  "w_tr2", "h_tr2", "w_tr3"};
    return a;
}

SxToolSettings SxToolSettings::read()
{
    SxToolSettings s;
    const ShablonTable rows = ReadShablonXML("sxtool", attrs(), "sxtool");
    NumberCells cells("sxtool.xml");
    for (const QStringList& r : rows) {
        bool err = false;
        s.color << DiagramScene::getColorFromRgbString(cell(r, 1), &err);
        cells.row("класс " + cell(r, 0));
        // Sizes in scene units: what is no whole number is named and draws
        // nothing (0), and none may outgrow the diagram.
        auto size = [&](int col) {
            const int v = cells.whole(r, col, attrs());
            if (std::abs(v) > sxWholeLimit)
                cells.refuse(attrs()[col], cell(r, col), QStringLiteral("Слишком большое число"));
            return qBound(-sxWholeLimit, v, sxWholeLimit);
        };
        s.wBus << size(2);
        s.hBus << size(3);
        s.sLine << size(4);
        s.wTr2 << size(5);
        s.hTr2 << size(6);
        s.wTr3 << size(7);
    }
    if (!cells.clean())
        Dialogs::warning(badNumbersText(cells.bad(), QStringLiteral("Такие размеры взяты равными 0"), false));
    return s;
}

// ---------------------------------------------------------------- construction

DiagramScene::DiagramScene(QObject* parent) : QGraphicsScene(parent), m_pParent(parent)
{
    qRegisterMetaType<QGraphicsItem*>("QGraphicsItem*");
    // The toolkit deepens its index by place with the number of items, and
    // a long line is listed in every leaf it crosses: at 30,000 nodes the
    // first painting spent seconds building the index. A fixed depth keeps
    // that linear and a lookup still sees only a few hundred items.
    setBspTreeDepth(bspDepth);

    m_pParamUCH = new CparamUCH;
    m_pParamUCH->setWindowFlags(Qt::Popup);
    connect(m_pParamUCH->findChild<QObject*>("OKButton"), SIGNAL(clicked()), m_pParamUCH,
            SLOT(Param_OK()));
    // A catalogue read only in part is named by the store; the panels then
    // apply none of its entries.
    TableRead katStatus = TableRead::Ok;
    const ShablonTable katLin = ReadShablonXML("kat_lin", attrLin, "Wire", &katStatus);
    m_pParamUCH->setKat(katLin, katStatus == TableRead::Damaged ? "kat_lin.xml" : QString());
    m_pParamUCH->hide();
    connect(m_pParamUCH, &CparamUCH::signalOKParamButton, this, &DiagramScene::slot_ParamUCH);
    connect(m_pParamUCH, &CparamUCH::signalParamApplied, this, &DiagramScene::slot_ParamApplied);

    m_pParamTR2 = new CparamTR2;
    m_pParamTR2->setWindowFlags(Qt::Popup);
    connect(m_pParamTR2->findChild<QObject*>("OKButton"), SIGNAL(clicked()), m_pParamTR2,
            SLOT(Param_OK()));
    const ShablonTable katTR2 = ReadShablonXML("kat_tr", attrTR, "Obm_tr", &katStatus);
    m_pParamTR2->setKat(katTR2, katStatus == TableRead::Damaged ? "kat_tr.xml" : QString());
    m_pParamTR2->hide();
    connect(m_pParamTR2, &CparamTR2::signalOKParamButton, this, &DiagramScene::slot_ParamUCH);
    connect(m_pParamTR2, &CparamTR2::signalAT2changed, this, &DiagramScene::slot_ATchanged);
    connect(m_pParamTR2, &CparamTR2::signalParamApplied, this, &DiagramScene::slot_ParamApplied);

    m_pParamTR3 = new CparamTR3;
    m_pParamTR3->setWindowFlags(Qt::Popup);
    connect(m_pParamTR3->findChild<QObject*>("OKButton"), SIGNAL(clicked()), m_pParamTR3,
            SLOT(Param_OK()));
    const ShablonTable katTR3 = ReadShablonXML("kat_tr", attrTR, "Obm_tr", &katStatus);
    m_pParamTR3->setKat(katTR3, katStatus == TableRead::Damaged ? "kat_tr.xml" : QString());
    m_pParamTR3->hide();
    connect(m_pParamTR3, &CparamTR3::signalOKParamButton, this, &DiagramScene::slot_ParamUCH);
    connect(m_pParamTR3, &CparamTR3::signalATchanged, this, &DiagramScene::slot_AT3changed);
    connect(m_pParamTR3, &CparamTR3::signalParamApplied, this, &DiagramScene::slot_ParamApplied);
    // The panels offer the catalogues as they are now, not as they were
    // when the editor opened.
    FileNews::followHere(parent, {Velmor_PATH + "kat_lin.xml", Velmor_PATH + "kat_tr.xml"});
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        TableRead status = TableRead::Ok;
        if (path == FileNews::key(Velmor_PATH + "kat_lin.xml")) {
            const ShablonTable kat = ReadShablonXML("kat_lin", attrLin, "Wire", &status);
            m_pParamUCH->setKat(kat, status == TableRead::Damaged ? "kat_lin.xml" : QString());
        } else if (path == FileNews::key(Velmor_PATH + "kat_tr.xml")) {
            const ShablonTable kat = ReadShablonXML("kat_tr", attrTR, "Obm_tr", &status);
            const QString damaged = status == TableRead::Damaged ? "kat_tr.xml" : QString();
            m_pParamTR2->setKat(kat, damaged);
            m_pParamTR3->setKat(kat, damaged);
        }
    });

    useSettings(SxToolSettings::read());
}

void DiagramScene::useSettings(const SxToolSettings& s)
{
    m_ColorU = s.color;
    m_WBus = s.wBus;
    m_HBus = s.hBus;
    m_SLine = s.sLine;
    m_WTr2 = s.wTr2;
    m_HTr2 = s.hTr2;
    m_WTr3 = s.wTr3;
}

void DiagramScene::takeInSettings()
{
    useSettings(SxToolSettings::read());
    // The elements drawn from the tables take the colours and widths of
    // their classes, as an opening draws them; the missing keep theirs.
    for (QGraphicsItem* it : qAsConst(m_FindItems)) {
        switch (it->type()) {
        case SxItem::Bus: {
            auto* bus = static_cast<BusItem*>(it);
            styleBus(bus, bus->m_iType, bus->m_dUnom);
            break;
        }
        case SxItem::Line: {
            auto* line = static_cast<VLKL_Item*>(it);
            styleLine(line, line->m_dUnom);
            break;
        }
        case SxItem::Transf2: styleTransf(static_cast<Transf2*>(it)); break;
        case SxItem::Transf3: styleTransf(static_cast<Transf3*>(it)); break;
        default: break;
        }
    }
}

DiagramScene::~DiagramScene()
{
    // A text losing its focus while the scene goes must not call back.
    for (DiagramTextItem* t : qAsConst(m_FreeTexts))
        disconnect(t, nullptr, this, nullptr);
    delete m_pParamUCH;
    delete m_pParamTR2;
    delete m_pParamTR3;
    delete m_pReadSxem;
    clearRegistry();
}

void DiagramScene::setMode(DiagramScene::Mode mode)
{
    m_Mode = mode;
}

int DiagramScene::_KU(float U)
{
    const double u = double(U);
    if (u < kuBounds[0])
        return 0;
    for (int k = 1; k <= 13; ++k) {
        if (kuBounds[k] > u)
            return k;
    }
    // 950 kV and above: the highest class there is.
    return 13;
}

QColor DiagramScene::getColorFromRgbString(const QString& text, bool* error)
{
    if (text == "transparent") {
        if (error)
            *error = false;
        return QColor(0, 0, 0, 0);
    }
    QString t = text;
    t.remove("rgb").remove("(").remove(")").remove(" ");
    const QStringList parts = t.split(",", Qt::KeepEmptyParts);
    if (parts.size() != 3) {
        if (error)
            *error = true;
        return QColor(0, 0, 0);
    }
    // A part that is no whole number is 0, as the diagram's own
    // "RGB(0,0,0)" background relies on.
    int c[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        wholeCell(parts[i], c[i]);
    if (error)
        *error = false;
    return QColor(c[0], c[1], c[2], 255);
}

bool DiagramScene::isItemChange(int type) const
{
    for (QGraphicsItem* it : selectedItems()) {
        if (it->type() == type)
            return true;
    }
    return false;
}

int DiagramScene::sizeAt(const QList<int>& list, int k) const
{
    if (k >= 0 && k < list.size())
        return list[k];
    // A class beyond the table takes the highest row given.
    if (!list.isEmpty())
        return list.last();
    if (&list == &m_WBus)
        return defWBus;
    if (&list == &m_HBus)
        return defHBus;
    if (&list == &m_SLine)
        return defSLine;
    if (&list == &m_WTr2)
        return defWTr2;
    if (&list == &m_HTr2)
        return defHTr2;
    return defWTr3;
}

QColor DiagramScene::colorAt(int k) const
{
    if (k >= 0 && k < m_ColorU.size())
        return m_ColorU[k];
    if (!m_ColorU.isEmpty())
        return m_ColorU.last();
    return QColor(Qt::gray);
}

// ---------------------------------------------------------------- registry

void DiagramScene::OBJECT_INF(QString name, int kind, QString key, QStringList keys,
                              QGraphicsItem* item)
{
    auto* rec = new SORTED_OBJECT_INF;
    rec->name = name;
    rec->kind = kind;
    rec->key = key;
    rec->keys = keys;
    rec->item = item;
    m_Objects.append(rec);
    if (item)
        m_RecordOfItem.insert(item, rec);
    if (kind == 4)
        m_LineRecords[key].append(rec);
    if (kind == 2 || kind == 3)
        ++m_SymbolKeys[key];
}

SORTED_OBJECT_INF* DiagramScene::recordOf(QGraphicsItem* item) const
{
    return m_RecordOfItem.value(item, nullptr);
}

void DiagramScene::clearRegistry()
{
    qDeleteAll(m_Objects);
    m_Objects.clear();
    m_RecordOfItem.clear();
    m_LineRecords.clear();
    m_BusOfKey.clear();
    m_SymbolKeys.clear();
}

void DiagramScene::removeElements(const QList<QGraphicsItem*>& items)
{
    if (items.isEmpty())
        return;
    // Sorted by address, for lookups without a set of their own.
    QVector<QGraphicsItem*> order(items.begin(), items.end());
    std::sort(order.begin(), order.end(), std::less<QGraphicsItem*>());
    const auto going = [&order](QGraphicsItem* it) {
        return std::binary_search(order.cbegin(), order.cend(), it, std::less<QGraphicsItem*>());
    };
    QVector<SORTED_OBJECT_INF*> records;
    records.reserve(items.size());
    for (QGraphicsItem* item : items) {
        if (m_pNodeItem == item)
            m_pNodeItem = nullptr;
        if (m_pBranchItem == item)
            m_pBranchItem = nullptr;
        if (m_pTransItem == item)
            m_pTransItem = nullptr;
        if (m_pTextItem == item)
            m_pTextItem = nullptr;
        const int type = item->type();
        // Labels are neither in the registry nor in the history's rows.
        if (type == SxItem::Label) {
            auto* label = static_cast<TextParam*>(item);
            auto it = m_LabelsOfName.find(label->m_Name);
            if (it != m_LabelsOfName.end()) {
                it->removeOne(label);
                if (it->isEmpty())
                    m_LabelsOfName.erase(it);
            }
            continue;
        }
        if (SORTED_OBJECT_INF* rec = m_RecordOfItem.take(item)) {
            records.append(rec);
            if ((rec->kind == 2 || rec->kind == 3) && --m_SymbolKeys[rec->key] <= 0)
                m_SymbolKeys.remove(rec->key);
            if (rec->kind == 4) {
                auto it = m_LineRecords.find(rec->key);
                if (it != m_LineRecords.end()) {
                    it->removeOne(rec);
                    if (it->isEmpty())
                        m_LineRecords.erase(it);
                }
            }
        }
        forgetRecorded(item);
        if (type == SxItem::Bus) {
            auto* bus = static_cast<BusItem*>(item);
            auto it = m_BusOfKey.find(bus->m_Key);
            if (it != m_BusOfKey.end() && it.value() == bus)
                m_BusOfKey.erase(it);
        } else if (type == SxItem::Text) {
            m_FreeTexts.remove(static_cast<DiagramTextItem*>(item));
            // A text losing its focus on the way out must not remove itself again.
            disconnect(static_cast<DiagramTextItem*>(item), nullptr, this, nullptr);
        }
    }
    if (!records.isEmpty()) {
        std::sort(records.begin(), records.end(), std::less<SORTED_OBJECT_INF*>());
        QVector<SORTED_OBJECT_INF*> kept;
        kept.reserve(m_Objects.size());
        for (SORTED_OBJECT_INF* rec : qAsConst(m_Objects)) {
            if (!std::binary_search(records.cbegin(), records.cend(), rec, std::less<SORTED_OBJECT_INF*>()))
                kept.append(rec);
        }
        m_Objects = kept;
        qDeleteAll(records);
    }
    QVector<QGraphicsItem*> findItems;
    QStringList findNames;
    QVector<int> findKinds;
    for (int i = 0; i < m_FindItems.size(); ++i) {
        if (going(m_FindItems[i]))
            continue;
        findItems.append(m_FindItems[i]);
        findNames.append(m_FindNames.value(i));
        findKinds.append(m_FindKinds.value(i));
    }
    m_FindItems = findItems;
    m_FindNames = findNames;
    m_FindKinds = findKinds;
    // The toolkit's scene takes each removed item out of its list of
    // top-level items, of its index by place (where a long line sits in
    // many leaves) and, without that index, of a list it keeps in address
    // order: removing many items one by one grew with the square of the
    // diagram. So a large removal runs without the index by place, the
    // leaving items stacked below all others in address order, which puts
    // them at the front of both remaining lists in the order they are
    // removed. The index is rebuilt afterwards.
    const bool bulk = order.size() >= bulkRemoval && itemIndexMethod() == BspTreeIndex;
    // Everything leaves: the toolkit's clearing takes it all at once. The
    // items are counted in no order, which costs no sorting.
    if (bulk && !m_pStacking && this->items(Qt::SortOrder(-1)).size() == order.size()) {
        clear();
        m_bBusMaxValid = false;
        return;
    }
    if (bulk) {
        double z = -1e15;
        for (QGraphicsItem* item : qAsConst(order)) {
            if (!item->parentItem())
                item->setZValue(z++);
        }
        setItemIndexMethod(NoIndex);
        this->items(QRectF()); // the top-level list follows the new stacking
    }
    for (QGraphicsItem* item : qAsConst(order)) {
        removeItem(item);
        if (m_pStacking)
            m_pStacking->removed << item;
        else
            delete item;
    }
    if (bulk) {
        setItemIndexMethod(BspTreeIndex);
        // A new index deepens with the items again: keep the fixed depth.
        setBspTreeDepth(bspDepth);
    }
    m_bBusMaxValid = false;
}

void DiagramScene::addBranchId(const QString& key)
{
    if (m_BranchIdSet.contains(key))
        return;
    m_BranchIdSet.insert(key);
    m_BranchId.append(key);
}

void DiagramScene::setBranchIds(const QStringList& ids)
{
    m_BranchId = ids;
    m_BranchIdSet = QSet<QString>(ids.begin(), ids.end());
}

void DiagramScene::noteBus(const QPointF& pos)
{
    if (!m_bBusMaxValid)
        return;
    if (!m_bAnyBus) {
        m_BusMax = pos;
        m_bAnyBus = true;
        return;
    }
    m_BusMax.setX(qMax(m_BusMax.x(), pos.x()));
    m_BusMax.setY(qMax(m_BusMax.y(), pos.y()));
}

void DiagramScene::connectPopup(QObject* item, const char* signal, const char* slot)
{
    if (!m_pParent)
        return;
    // Opening a large diagram connects tens of thousands of items: reading
    // the signatures for each took a quarter of the opening. They are read
    // once per kind of item and receiver; the connection is the same.
    const QMetaObject* from = item->metaObject();
    const QMetaObject* to = m_pParent->metaObject();
    auto it = std::find_if(m_PopupLinks.cbegin(), m_PopupLinks.cend(), [&](const PopupLink& l) {
        return l.from == from && l.to == to && qstrcmp(l.signal, signal) == 0
               && qstrcmp(l.slot, slot) == 0;
    });
    if (it == m_PopupLinks.cend()) {
        PopupLink l{from, to, signal, slot, -1, -1};
        // SIGNAL(...) and SLOT(...) lead with a code digit.
        l.slotIndex = to->indexOfSlot(QMetaObject::normalizedSignature(slot + 1).constData());
        l.signalIndex = from->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData());
        if (l.signalIndex >= 0 && l.slotIndex >= 0
            && !QMetaObject::checkConnectArgs(from->method(l.signalIndex), to->method(l.slotIndex)))
            l.slotIndex = -1;
        m_PopupLinks.append(l);
        it = m_PopupLinks.cend() - 1;
    }
    if (it->slotIndex < 0)
        return;
    if (it->signalIndex < 0) {
        // Let the toolkit say what is wrong with the signal.
        connect(item, signal, m_pParent, slot, Qt::QueuedConnection);
        return;
    }
    QMetaObject::connect(item, it->signalIndex, m_pParent, it->slotIndex, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- placing

void DiagramScene::TextAdd(QPointF pos, int kind, QString hide, QString text, QString key,
                           QColor color)
{
    if (hide == "2")
        return;
    auto* t = new TextParam;
    t->m_Lines << (text.isEmpty() ? QStringLiteral("параметр") : text);
    t->m_Color = (hide == "1" || hide == "11") ? TextParam::hiddenColor() : color;
    static const char* prefixes[] = {"Node", "Text", "TR2_", "TR3_", "Line"};
    t->m_Name = QString::fromLatin1(kind >= 0 && kind <= 4 ? prefixes[kind] : "") + key;
    t->m_iKind = kind;
    t->m_Hide = hide;
    if (hide == "01" || hide == "11")
        t->setRotation(90);
    t->setPos(pos);
    addItem(t);
    m_LabelsOfName[t->m_Name].append(t);
}

// What a bus and a line show of their rows, drawn or changed where they stand.
void DiagramScene::styleBus(BusItem* bus, int type, double unom)
{
    const QColor color = colorAt(_KU(float(unom)));
    if (bus->m_Color == color && bus->m_dUnom == unom && bus->m_iType == type)
        return;
    bus->m_Color = color;
    bus->m_dUnom = unom;
    bus->m_iType = type;
    bus->update();
}

void DiagramScene::styleTransf(Transf2* tr)
{
    tr->m_ColorVN = colorAt(_KU(float(tr->m_dUvn)));
    tr->m_ColorNN = colorAt(_KU(float(tr->m_dUnn)));
    tr->update();
}

void DiagramScene::styleTransf(Transf3* tr)
{
    tr->m_ColorVN = colorAt(_KU(float(tr->m_dUvn)));
    tr->m_ColorSN = colorAt(_KU(float(tr->m_dUsn)));
    tr->m_ColorNN = colorAt(_KU(float(tr->m_dUnn)));
    tr->update();
}

void DiagramScene::styleLine(VLKL_Item* line, double unom)
{
    const int k = _KU(float(unom));
    const QColor color = colorAt(k);
    const double width = sizeAt(m_SLine, k);
    if (line->m_Color == color && line->m_dWidth == width && line->m_dUnom == unom)
        return;
    line->m_Color = color;
    line->m_dWidth = width;
    line->m_dUnom = unom;
    line->update();
}

void DiagramScene::BusAdd(QPointF pos, int w, int h, int type, double unom, QString key,
                          QString name, QStringList lines, QString hide, QPointF textPos)
{
    auto* bus = new BusItem;
    bus->setRect(0, 0, w, h);
    bus->setPos(pos);
    bus->m_Key = key;
    bus->m_iWidth = w;
    bus->m_iHeight = h;
    styleBus(bus, type, unom);
    bus->m_iIndex = m_Objects.size();
    connectPopup(bus, SIGNAL(NodeMenu(QPointF, QString, QGraphicsItem*)),
                 SLOT(slot_NodeMenu(QPointF, QString, QGraphicsItem*)));
    addItem(bus);
    OBJECT_INF(name, 0, key, lines, bus);
    m_FindNames << name;
    m_FindKinds << 1;
    m_FindItems << bus;
    m_BusOfKey.insert(key, bus);
    noteBus(pos);
    if (hide != "2") {
        QPointF tp = textPos;
        if (tp == QPointF(0, 0))
            tp = labelPlace(0, pos);
        TextAdd(tp, 0, hide, name, key, QColor(204, 204, 0));
    }
    if (!m_NodeIndex.contains(key)) {
        m_NodeNum.append(key);
        m_NodeIndex[key] = m_Uzl.size();
    }
}

void DiagramScene::TRAdd(QPointF pos, int w, int h, double uvn, double unn, QString key,
                         QString name, int rotate, int kind, QString hide, QPointF textPos)
{
    auto* tr = new Transf2;
    tr->setPos(pos);
    tr->m_iWidth = w;
    tr->m_iHeight = h;
    tr->m_Key = key;
    tr->m_dUvn = uvn;
    tr->m_dUnn = unn;
    styleTransf(tr);
    tr->setZValue(1100);
    tr->setTransformOriginPoint(w / 2.0, h / 2.0);
    tr->setRotation(rotate);
    tr->m_iRotate = rotate;
    tr->m_iType = kind;
    addItem(tr);
    connectPopup(tr, SIGNAL(TransMenu(QPointF, QString, QGraphicsItem*)),
                 SLOT(slot_TransMenu(QPointF, QString, QGraphicsItem*)));
    OBJECT_INF(name, 2, key, m_NoKeys, tr);
    m_FindNames << name;
    m_FindKinds << 2;
    m_FindItems << tr;
    if (hide != "2") {
        QPointF tp = textPos;
        if (tp == QPointF(0, 0))
            tp = labelPlace(2, pos);
        TextAdd(tp, 2, hide, name, key, QColor(102, 255, 102));
    }
    addBranchId(key);
}

void DiagramScene::TR3Add(QPointF pos, int size, double uvn, double usn, double unn,
                          QString key1, QString key2, QString key3, QString name, int rotate,
                          int kind, QString hide, QPointF textPos)
{
    auto* tr = new Transf3;
    tr->setPos(pos);
    tr->m_iWidth = size;
    tr->m_iHeight = size;
    tr->m_Key = key1;
    tr->m_Key2 = key2;
    tr->m_Key3 = key3;
    tr->m_dUvn = uvn;
    tr->m_dUsn = usn;
    tr->m_dUnn = unn;
    styleTransf(tr);
    tr->setTransformOriginPoint(size / 2.0, size / 2.0);
    tr->setRotation(rotate);
    tr->m_iRotate = rotate;
    tr->m_iType = kind;
    tr->setZValue(1200);
    addItem(tr);
    connectPopup(tr, SIGNAL(TransMenu(QPointF, QString, QGraphicsItem*)),
                 SLOT(slot_TransMenu(QPointF, QString, QGraphicsItem*)));
    OBJECT_INF(name, 3, key1, QStringList(), tr);
    m_FindNames << name;
    m_FindKinds << 3;
    m_FindItems << tr;
    if (hide != "2") {
        QPointF tp = textPos;
        if (tp == QPointF(0, 0))
            tp = labelPlace(3, pos);
        TextAdd(tp, 3, hide, name, key1, QColor(102, 255, 102));
    }
    if (!m_BranchIdSet.contains(key1)) {
        addBranchId(key1);
        addBranchId(key2);
        addBranchId(key3);
    }
}

QPointF DiagramScene::labelPlace(int table, const QPointF& pos, const QPainterPath& path)
{
    switch (table) {
    case 0: return pos + QPointF(20, -15);
    case 2: return pos + QPointF(-20, 80);
    case 3: return pos + QPointF(-10, 80);
    default:
        // Beside the first stretch of a line; a line of one point has none.
        if (path.elementCount() < 2)
            return QPointF(0, 0);
        const QPointF a(path.elementAt(0).x, path.elementAt(0).y);
        const QPointF b(path.elementAt(1).x, path.elementAt(1).y);
        return (a + b) / 2 + QPointF(25, -25);
    }
}

void DiagramScene::LineAdd(QPainterPath path, double unom, QString key, QString keyNB,
                           QString name, QString hide, QPointF textPos)
{
    auto* line = new VLKL_Item;
    line->setPath(path);
    line->m_Key = key;
    line->m_KeyNB = keyNB;
    styleLine(line, unom);
    addItem(line);
    connectPopup(line, SIGNAL(BranchMenu(QPointF, QString, QGraphicsItem*)),
                 SLOT(slot_BranchMenu(QPointF, QString, QGraphicsItem*)));
    OBJECT_INF(name, 4, key, m_NoKeys, line);
    m_FindNames << name;
    m_FindKinds << 4;
    m_FindItems << line;
    if (hide != "2") {
        QPointF tp = textPos;
        if (tp == QPointF(0, 0))
            tp = labelPlace(1, QPointF(), path);
        if (tp != QPointF(0, 0))
            TextAdd(tp, 4, hide, name, key, QColor(255, 178, 102));
    }
    addBranchId(key);
}

// ---------------------------------------------------------------- mouse and keys

namespace {

// The label shown on top at a scene point, with its state before an event.
struct LabelState {
    TextParam* label = nullptr;
    QString hide;
    explicit LabelState(QGraphicsScene* s, const QPointF& p)
    {
        QGraphicsItem* it = s->itemAt(p, QTransform());
        if (it && it->type() == SxItem::Label) {
            label = static_cast<TextParam*>(it);
            hide = label->m_Hide;
        }
    }
    bool changed() const { return label && label->m_Hide != hide; }
};

} // namespace

void DiagramScene::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        // A label hidden or shown by the right button is a step of its own.
        const LabelState label(this, e->scenePos());
        QGraphicsScene::mousePressEvent(e);
        if (label.changed())
            SaveGraf();
        return;
    }
    m_bLeftDown = true;
    m_bMoved = false;
    m_iKeyStep = -1;
    m_LastPos = e->scenePos();
    if (m_Mode == TextMode) {
        auto* t = new DiagramTextItem;
        m_pTextItem = t;
        t->setFont(m_Font);
        t->setTextInteractionFlags(Qt::TextEditorInteraction);
        t->setZValue(1000);
        connect(t, &DiagramTextItem::lostFocus, this, &DiagramScene::editorLostFocus);
        connect(t, &DiagramTextItem::selectedChange, this, &DiagramScene::itemSelected);
        addItem(t);
        m_FreeTexts.insert(t);
        t->setDefaultTextColor(m_TextColor);
        t->setPos(e->scenePos());
    } else if (m_Mode == PointerMode) {
        if (!itemAt(e->scenePos(), QTransform())) {
            m_Mode = IdleMode;
            clearSelection();
        }
    } else if (m_Mode == IdleMode && startsMove(itemAt(e->scenePos(), QTransform()))) {
        // The mode left by a click on empty space would hand this drag to the
        // toolkit: the bus would leave its line ends and no step be recorded.
        m_Mode = PointerMode;
    }
    QGraphicsScene::mousePressEvent(e);
    // The toolkit focuses the first text anywhere under the press, also one
    // beneath the bus clicked: its keys would then edit that text.
    QGraphicsItem* focused = focusItem();
    if (m_Mode != TextMode && focused && focused->type() == SxItem::Text
        && itemAt(e->scenePos(), QTransform()) != focused)
        setFocusItem(nullptr, Qt::MouseFocusReason);
}

void DiagramScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e)
{
    // A label turned by a double click is a step of its own.
    const LabelState label(this, e->scenePos());
    QGraphicsScene::mouseDoubleClickEvent(e);
    if (label.changed())
        SaveGraf();
}

bool DiagramScene::startsMove(const QGraphicsItem* item)
{
    if (!item)
        return false;
    switch (item->type()) {
    case SxItem::Bus: {
        // A press on a grip resizes the bus instead.
        const int grip = static_cast<const BusItem*>(item)->m_iResize;
        return grip != 2 && grip != 4;
    }
    case SxItem::Transf2:
    case SxItem::Transf3:
    case SxItem::Text:
    case SxItem::Label:
        return true;
    default:
        return false;
    }
}

void DiagramScene::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    // A point handle that took the press drags its point, not the selection.
    const bool handle = dynamic_cast<DotSignal*>(mouseGrabberItem()) != nullptr;
    if (!(m_bLeftDown && m_Mode == PointerMode) || handle) {
        // A bus pulled by its edge changes its size: a step as a move is.
        if (const auto* bus = dynamic_cast<BusItem*>(mouseGrabberItem()))
            if (m_bLeftDown && (bus->m_iResize == 2 || bus->m_iResize == 4))
                m_bMoved = true;
        QGraphicsScene::mouseMoveEvent(e);
        return;
    }
    m_bMoved = true;
    const QPointF d = e->scenePos() - m_LastPos;
    m_LastPos = e->scenePos();
    moveSelection(selectedItems(), d);
}

bool DiagramScene::moveSelection(const QList<QGraphicsItem*>& sel, const QPointF& d)
{
    bool moved = false;
    // Every line that a moved bus drags starts the step afresh, so that its
    // bend points follow when both of its buses move.
    for (QGraphicsItem* it : sel) {
        if (it->type() == SxItem::Line) {
            static_cast<VLKL_Item*>(it)->m_iEnds = 0;
        } else if (it->type() == SxItem::Bus) {
            if (SORTED_OBJECT_INF* rec = recordOf(it)) {
                for (const QString& id : qAsConst(rec->keys)) {
                    for (SORTED_OBJECT_INF* lr : m_LineRecords.value(id)) {
                        if (lr->item && lr->item->type() == SxItem::Line)
                            static_cast<VLKL_Item*>(lr->item)->m_iEnds = 0;
                    }
                }
            }
        }
    }
    for (QGraphicsItem* it : sel) {
        switch (it->type()) {
        case SxItem::Transf2:
        case SxItem::Transf3:
        case SxItem::Text:
        case SxItem::Label:
            it->moveBy(d.x(), d.y());
            moved = true;
            break;
        case SxItem::Bus: {
            auto* bus = static_cast<BusItem*>(it);
            SORTED_OBJECT_INF* rec = recordOf(bus);
            if (!rec)
                break;
            for (const QString& id : qAsConst(rec->keys)) {
                const QVector<SORTED_OBJECT_INF*> lines = m_LineRecords.value(id);
                for (SORTED_OBJECT_INF* lr : lines) {
                    if (lr->kind != 4 || !lr->item || lr->item->type() != SxItem::Line)
                        continue;
                    auto* line = static_cast<VLKL_Item*>(lr->item);
                    line->moveEnd(d, line->m_KeyNB == bus->m_Key ? 0 : 1);
                }
            }
            bus->moveBy(d.x(), d.y());
            m_bBusMaxValid = false;
            moved = true;
            break;
        }
        default:
            break;
        }
    }
    return moved;
}

void DiagramScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_bLeftDown = false;
        if (m_bMoved)
            SaveGraf();
    }
    if (m_Mode != TextMode)
        m_Mode = selectedItems().isEmpty() ? IdleMode : PointerMode;
    QGraphicsScene::mouseReleaseEvent(e);
}

void DiagramScene::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_D: moveSelectedItemsByKey(10, 0); break;
    case Qt::Key_A: moveSelectedItemsByKey(-10, 0); break;
    case Qt::Key_W: moveSelectedItemsByKey(0, -10); break;
    case Qt::Key_Z: moveSelectedItemsByKey(0, 10); break;
    default: break;
    }
    QGraphicsScene::keyPressEvent(e);
}

void DiagramScene::moveSelectedItemsByKey(int dx, int dy)
{
    // As a drag moves: a bus takes the ends of its lines along.
    const QList<QGraphicsItem*> sel = selectedItems();
    if (!moveSelection(sel, QPointF(dx, dy)))
        return;
    // Presses on one selection with nothing between them are one step, so
    // that a run of them does not use up the history.
    const QSet<QGraphicsItem*> moved(sel.cbegin(), sel.cend());
    if (m_iKeyStep > 0 && m_iKeyStep == m_iUndo && m_iUndo == m_UndoSxema.size()
        && moved == m_KeySelection) {
        refreshLastState();
        dropUndoneStep(m_iKeyFrom);
        return;
    }
    const int from = m_iUndo;
    if (!SaveGraf())
        return;
    m_iKeyFrom = from;
    m_iKeyStep = m_iUndo;
    m_KeySelection = moved;
}

void DiagramScene::setFont(const QFont& font)
{
    m_Font = font;
    if (!isItemChange(SxItem::Text))
        return;
    QGraphicsItem* first = selectedItems().first();
    if (first->type() == SxItem::Text)
        static_cast<DiagramTextItem*>(first)->setFont(font);
}

void DiagramScene::setTextColor(const QColor& color)
{
    m_TextColor = color;
    if (!isItemChange(SxItem::Text))
        return;
    QGraphicsItem* first = selectedItems().first();
    if (first->type() == SxItem::Text)
        static_cast<DiagramTextItem*>(first)->setDefaultTextColor(color);
}

void DiagramScene::editorLostFocus(DiagramTextItem* item)
{
    QTextCursor c = item->textCursor();
    c.clearSelection();
    item->setTextCursor(c);
    // An edited text is a step of its own, so that undoing a later step
    // keeps it; a text left as it was records nothing.
    const auto r = m_Recorded.constFind(item);
    const bool recorded = r != m_Recorded.constEnd();
    if (item->toPlainText().isEmpty()) {
        if (m_pTextItem == item)
            m_pTextItem = nullptr;
        forgetRecorded(item);
        m_FreeTexts.remove(item);
        removeItem(item);
        item->deleteLater();
        if (recorded)
            SaveGraf();
        return;
    }
    QStringList row;
    const int t = rowOf(item, &row);
    if (!recorded || r->table != t || r->row != row)
        SaveGraf();
}
