/*
 * Reads the regime, the diagram and the network tables from the working directory, joins them by
 * node number and branch id into index-parallel arrays, and draws the diagram's elements as scene
 * items holding indexes into those arrays. readAndDraw runs the whole path: it compares file
 * versions, reads what changed on side threads, shows what the readers had to tell, then either
 * relinks the items drawn before or draws anew, and fills in the regime last. The version
 * bookkeeping and m_OffList outlive each build, so a message is told once per version and
 * switched-off branches stay marked.
 */
#include "regimscene.h"

#include "badcells.h"
#include "dialogs.h"
#include "filenews.h"
#include "readmodel.h"
#include "readregim.h"
#include "sxemafile.h"
#include "sxemaitems.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMutex>
#include <QPainterPath>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace {
// A whole cell of the drawing settings or a colour part; what is no whole
// number is 0.
int toInt(const QString& s)
{
    int v = 0;
    wholeCell(s, v);
    return qBound(-sxWholeLimit, v, sxWholeLimit);
}

double real(const QStringList& row, int col)
{
    return sxReal(row, col);
}

int whole(const QStringList& row, int col)
{
    return sxWhole(row, col);
}

template <class T, class Src>
QVector<T> copyOf(const Src& v)
{
    return QVector<T>(v.begin(), v.end());
}

// One file read on a thread of its own while the caller reads another: the
// readers share nothing and show no box when asked not to.
template <class T>
class ReadBeside {
public:
    // make runs on the new thread and returns a bare pointer from new, which m_Value takes over.
    // Whatever it points to must outlive the thread: readAndDraw captures a path by value, or a
    // diagram declared earlier than the thread.
    template <class Make>
    explicit ReadBeside(Make make)
        : m_Thread([this, make] {
              try {
                  m_Value.reset(make());
              } catch (...) {
                  // An exception leaving a thread's function would end the program, so it is kept
                  // here and thrown again by take() on the caller's thread.
                  m_Failure = std::current_exception();
              }
          })
    {
    }
    // Covers the ways out that never reach take(), such as an exception from another reader:
    // destroying a thread that is still joinable ends the program.
    ~ReadBeside()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }
    std::unique_ptr<T> take()
    {
        // Once the thread is joined both fields are settled and can be read without a lock. Call
        // take() once only: a second join on the same thread throws.
        m_Thread.join();
        if (m_Failure)
            std::rethrow_exception(m_Failure);
        return std::move(m_Value);
    }

private:
    std::unique_ptr<T> m_Value;
    std::exception_ptr m_Failure;
    // Declared last so that it is built last: the thread starts in the constructor and writes the
    // two fields above, which must exist by then.
    std::thread m_Thread;
};

// The boxes of a reader on another thread, held until the caller shows
// them from its own thread in the order they came. The readers only warn;
// a question would take its default answer.
class HoldBoxes : public Dialogs::Over {
public:
    // The seam as it was; then the held boxes that keep lets through, in
    // order.
    void showHeld(const std::function<bool(const Dialogs::Box&)>& keep)
    {
        // The seam is given back first, so boxes raised from now on are no longer held here. The
        // list is swapped out under the lock and shown after its release, so no box stands on the
        // screen while the lock is taken.
        uninstall();
        QVector<Dialogs::Box> held;
        {
            QMutexLocker lock(&m_Lock);
            held.swap(m_Held);
        }
        for (const Dialogs::Box& b : qAsConst(held))
            if (keep(b))
                below().box(b);
    }
    int box(const Dialogs::Box& b) override
    {
        // Runs on the reader's thread and must not wait for the user, so it stores the box and
        // answers at once. A box without a default button is answered with Ok if it has one, else
        // with NoButton.
        QMutexLocker lock(&m_Lock);
        m_Held << b;
        if (b.defaultButton != Dialogs::NoButton)
            return b.defaultButton;
        return (b.buttons & Dialogs::Ok) ? int(Dialogs::Ok) : int(Dialogs::NoButton);
    }

private:
    QMutex m_Lock;
    QVector<Dialogs::Box> m_Held;
};

// A path of the working directory as a name in it.
QString inWorkDir(const QString& path)
{
    return path.startsWith(Velmor_PATH) ? path.mid(Velmor_PATH.size()) : path;
}

// The window's slot of a menu request, found once per build: a connection
// by name would parse both signatures for every item.
QMetaMethod slotOf(const QObject* receiver, const char* signature)
{
    // The signature must be in the toolkit's normalized form, without spaces or argument names. A
    // null receiver or an unknown signature gives an invalid method, which drawElements tests
    // before it connects.
    const int i = receiver ? receiver->metaObject()->indexOfSlot(signature) : -1;
    return i < 0 ? QMetaMethod() : receiver->metaObject()->method(i);
}
}

RegimScene::RegimScene(QObject* parent, QObject*) : QGraphicsScene(parent)
{
    static const int rgb[13][3] = {{192, 192, 192}, {102, 255, 102}, {0, 102, 51}, {102, 0, 204},
                                   {255, 178, 102}, {153, 76, 0},    {0, 128, 255}, {204, 204, 0},
                                   {255, 0, 0},     {0, 255, 0},     {0, 0, 255},   {0, 0, 0},
                                   {255, 153, 204}};
    // Upper bounds of the classes, exclusive and in rising order, as voltageClass takes the first
    // one above the voltage. There is one bound more than there are colours, and a further class
    // beyond the last bound; classColor clamps the index for both.
    static const double bound[14] = {1, 4, 8, 12, 18, 25, 50, 80, 130, 170, 250, 360, 600, 950};
    for (int i = 0; i < 13; ++i)
        m_ClassColor[i] = QColor(rgb[i][0], rgb[i][1], rgb[i][2]);
    for (int i = 0; i < 14; ++i)
        m_ClassBound[i] = bound[i];
    m_pParent = parent;
    // The toolkit deepens its index by place with the number of items and
    // lists a long line in every leaf it crosses: a fixed depth keeps the
    // first painting of a large diagram linear, as in the editor.
    setBspTreeDepth(8);
    readSettings();
}

// Rows go into m_ColorU and m_SLine by position, and that position is the class number
// voltageClass gives: the first row serves class 0. The first cell only names the row in messages,
// so moving a row changes the class it serves.
void RegimScene::readSettings()
{
    const QString table = QStringLiteral("sxtool");
    // The version is taken before the file is read: a write during the read then makes the noted
    // version differ from the file's, and changedFiles names the file again.
    const QString version = noteRead(table + ".xml");
    const QStringList attrs = {"unom", "color", "s_line"};
    const ShablonTable rows = ReadShablonXML(table, attrs, "sxtool");
    m_ColorU.clear();
    m_SLine.clear();
    NumberCells cells(table + ".xml");
    for (const QStringList& r : rows) {
        m_ColorU.append(getColorFromRgbString(r.value(1)));
        cells.row("класс " + r.value(0));
        // A width beyond the limit is reported as refused but still stored, cut to the limit, so
        // that m_SLine stays in step with m_ColorU.
        const int w = cells.whole(r, 2, attrs);
        if (std::abs(w) > sxWholeLimit)
            cells.refuse(attrs[2], r.value(2), QStringLiteral("Слишком большое число"));
        m_SLine.append(qBound(-sxWholeLimit, w, sxWholeLimit));
    }
    // A line width that is no number is 0: the user should know why.
    if (toTell(table + ".xml", version) && !cells.clean())
        Dialogs::warning(badNumbersText(cells.bad(), QStringLiteral("Такие размеры взяты равными 0"), false));
}

// Joins the count of announced writes with the file's time and size, for example 2|1000/512. The
// count catches a rewrite that leaves time and size alike, the stamp a write nobody announced. A
// missing file has an empty stamp, so a file that appears or vanishes changes its version too.
QString RegimScene::versionOf(const QString& name) const
{
    return QString::number(m_News.value(name)) + "|" + fileStamp(Velmor_PATH + name);
}

// Records the version a read is about to see and returns it for toTell. m_ReadOrder keeps each
// name once, in the order of first reading, while m_ReadAt holds the latest version.
QString RegimScene::noteRead(const QString& name)
{
    if (!m_ReadAt.contains(name))
        m_ReadOrder << name;
    const QString version = versionOf(name);
    m_ReadAt.insert(name, version);
    return version;
}

// Asks and records in one step: the first call for a version gives true, a repeat gives false.
// Call it only where the message is then dealt with, since a call made just to look would silence
// the message for that version.
bool RegimScene::toTell(const QString& name, const QString& version)
{
    const auto it = m_Told.constFind(name);
    if (it != m_Told.constEnd() && it.value() == version)
        return false;
    m_Told.insert(name, version);
    return true;
}

// Expects a path in the form FileNews::key gives, not a bare name. A match raises the file's
// count, so its version no longer equals the noted one and changedFiles lists it. False means that
// the scene has read no such file.
bool RegimScene::noteNews(const QString& path)
{
    for (const QString& name : qAsConst(m_ReadOrder)) {
        if (FileNews::key(Velmor_PATH + name) == path) {
            ++m_News[name];
            return true;
        }
    }
    return false;
}

// A file stays in this list until it is read and noted again; asking does not clear it.
QStringList RegimScene::changedFiles() const
{
    QStringList out;
    for (const QString& name : m_ReadOrder)
        if (m_ReadAt.value(name) != versionOf(name))
            out << name;
    return out;
}

// Both readers note the new version themselves, so another call right after this one finds nothing
// to do.
void RegimScene::readSmallFiles()
{
    const QStringList changed = changedFiles();
    if (changed.contains(QStringLiteral("sxtool.xml")))
        readSettings();
    if (changed.contains(QStringLiteral("region.xml")))
        ReadRegionClr();
}

// The scene owns m_pModel, handed over in takeModel; the items are taken down before it goes.
RegimScene::~RegimScene()
{
    clear();
    delete m_pModel;
}

// Gives the index of the first bound above u, so a voltage equal to a bound falls in the next
// class: 110 stops at bound 130 and gives 8, while 4 passes bound 4 and gives 2. From 950 up the
// result is 14, one past the table, and the colour and width getters have to cope with it.
int RegimScene::voltageClass(double u) const
{
    for (int i = 0; i < 14; ++i)
        if (m_ClassBound[i] > u)
            return i;
    return 14;
}

// A class without its settings row (or beyond the fixed table) is drawn
// with the nearest fixed class colour and a thin pen rather than crashing.
QColor RegimScene::classColor(int cls) const
{
    // So 750, which is class 13, and anything of class 14 share the last colour, number 12.
    return m_ClassColor[qBound(0, cls, 12)];
}

QColor RegimScene::settingsColor(int cls) const
{
    return cls < m_ColorU.size() ? m_ColorU[cls] : classColor(cls);
}

int RegimScene::settingsWidth(int cls) const
{
    return cls < m_SLine.size() ? m_SLine[cls] : 1;
}

// Asks for the network tables to be read even when none of their files has changed.
void RegimScene::ShowModel(QString mode, QString name)
{
    m_ViewMode = mode;
    m_ViewName = name;
    readAndDraw(true);
}

// The regime, the diagram and the network tables are read side by side,
// each on a thread of its own: at 50,000 nodes each read takes a good part
// of the opening. What they tell the user is told from here, in the order
// of a read one after the other, over the picture drawn last: that one
// goes only once every file is read and told.
void RegimScene::readAndDraw(bool model, const std::function<void()>& dropOld)
{
    // Stays false until drawing or relinking is finished, so itemsCurrent answers no while boxes
    // are shown in between, and also after a reader has thrown.
    m_Built = false;
    const QStringList changed = changedFiles();
    for (const QString& f : m_ModelFiles)
        model = model || changed.contains(f);
    model = model || !m_pModel;
    readSmallFiles();
    const QString path = Velmor_PATH + "regim.xml";
    const bool exists = QFileInfo::exists(path);
    const QString regimVersion = noteRead(QStringLiteral("regim.xml"));
    const QString sxemaName = inWorkDir(sxemaPath());
    const QString sxemaVersion = noteRead(sxemaName);
    // The elements drawn stay when the diagram is the one they were drawn
    // from: at 50,000 nodes drawing them anew is most of a follow.
    const bool sameDiagram = m_pModel && !m_DrawnSxema.isEmpty() && m_DrawnSxema == sxemaVersion;
    // The network files and their versions, as the model's reader names them
    // once it has read them; until then the names it read last time.
    QHash<QString, QString> modelVersions;
    const QStringList before = m_ModelFiles.isEmpty() ? QStringList{"uzl.xml", "vtv.xml"} : m_ModelFiles;
    // Taken before the network reader starts, so that a file written while it is being read still
    // counts as changed afterwards.
    if (model)
        for (const QString& f : before)
            modelVersions.insert(f, versionOf(f));
    // The regime as read last, while its file is the one read: a follow of
    // the tables joins it to them anew without reading it again.
    std::unique_ptr<ReadBeside<ReadRegim>> regim;
    if (!m_LastRegim || m_LastRegimVersion != regimVersion)
        regim.reset(new ReadBeside<ReadRegim>([path] { return new ReadRegim(path); }));
    std::unique_ptr<ReadBeside<ReadSxem>> sxem;
    if (!sameDiagram)
        sxem.reset(new ReadBeside<ReadSxem>([] { return new ReadSxem(false); }));
    // Declared outside the block below: the thread that makes the paths reads the diagram through
    // a bare pointer and must be joined before sx goes.
    std::unique_ptr<ReadSxem> sx;
    // The lines' paths are made beside the network tables.
    std::unique_ptr<QVector<LinePath>> lines;
    std::unique_ptr<ReadModel> m;
    {
        // Declared before net and so destroyed after it: the reader may raise boxes until its
        // thread is joined. It is also created before that thread starts, so that even the first
        // box is held.
        std::unique_ptr<HoldBoxes> boxes;
        std::unique_ptr<ReadBeside<ReadModel>> net;
        if (model) {
            boxes.reset(new HoldBoxes);
            net.reset(new ReadBeside<ReadModel>([] { return new ReadModel(QString()); }));
        }
        std::unique_ptr<ReadBeside<QVector<LinePath>>> paths;
        if (sxem) {
            sx = sxem->take();
            const ReadSxem* diagram = sx.get();
            paths.reset(new ReadBeside<QVector<LinePath>>(
                [diagram] { return new QVector<LinePath>(linePaths(*diagram)); }));
        }
        if (model) {
            m = net->take();
            // What the network files say, once per version of each.
            QStringList told;
            for (const QString& f : m->files()) {
                // A file the model names for the first time has no version from before the read,
                // so it gets the one it has now.
                const QString v = modelVersions.contains(f) ? modelVersions.value(f) : versionOf(f);
                if (!m_ReadAt.contains(f))
                    m_ReadOrder << f;
                m_ReadAt.insert(f, v);
                if (toTell(f, v))
                    told << f;
            }
            m_ModelFiles = m->files();
            // A box naming a network file passes only when that file's version is new to the user;
            // a box naming none of them passes in any case. The first file name found in the text
            // decides.
            boxes->showHeld([&told, this](const Dialogs::Box& b) {
                for (const QString& f : qAsConst(m_ModelFiles))
                    if (b.text.contains(Velmor_PATH + f))
                        return told.contains(f);
                return true;
            });
            tellModel(*m, told);
        }
        if (paths)
            lines = paths->take();
    }
    // Its boxes come from this thread, once per version of the file.
    if (sx)
        tellSxema(*sx, sxemaVersion);
    if (regim) {
        m_LastRegim = std::shared_ptr<ReadRegim>(regim->take());
        m_LastRegimVersion = regimVersion;
    }
    // A share of its own keeps this regime alive through takeRegim, whatever happens to
    // m_LastRegim meanwhile.
    const std::shared_ptr<ReadRegim> r = m_LastRegim;
    if (dropOld)
        dropOld();
    // The new network must be in place before relinkElements looks up indexes in it and before
    // takeRegim fills arrays of its size.
    if (m)
        takeModel(m.release());
    m_RegimStamp = exists ? regimVersion : QString();
    if (!sx && !relinkElements(model)) {
        // An element found or lost its node: the diagram is drawn anew.
        sx.reset(new ReadSxem(false));
        tellSxema(*sx, sxemaVersion);
        lines.reset(new QVector<LinePath>(linePaths(*sx)));
    }
    if (sx) {
        // clear() deletes the items, so startDrawing has to follow at once and drop the lists that
        // still point at them.
        clear();
        startDrawing();
        drawTexts(*sx);
        drawElements(*sx, *lines);
        sx.reset();
    }
    // Comes last on either path, as it writes into arrays sized by takeModel; it also sets the
    // shown values back to the plain ones.
    takeRegim(*r, path, exists);
}

// Keeps the drawn items and points them at the new network by their keys. The checks all come
// before the first change, so a false answer leaves the items as they were and the caller can draw
// anew. Without a new network the old indexes still hold and only the look is restored.
bool RegimScene::relinkElements(bool modelTaken)
{
    if (modelTaken) {
        // m_Unmatched holds the rows left undrawn for want of a node or branch, with u or l before
        // the key: u105 is a bus with key 105. Once such a key is found in the network, it needs
        // an item that does not exist yet.
        for (const QString& key : qAsConst(m_Unmatched))
            if (key.startsWith('u') ? m_NodeIndex.contains(key.mid(1)) : m_BranchIndex.contains(key.mid(1)))
                return false;
        // Buses and lines are drawn only with a match, so losing it calls for a new drawing.
        // Transformers are drawn either way and simply get index -1 further down.
        for (QGraphicsItem* it : qAsConst(m_FindItems)) {
            if (it->type() == RegimItem::Bus && !m_NodeIndex.contains(static_cast<BussItem*>(it)->m_Key))
                return false;
            if (it->type() == RegimItem::Line && !m_BranchIndex.contains(static_cast<VLKLs_Item*>(it)->m_Key))
                return false;
        }
        auto branchOf = [this](const QString& key) { return m_BranchIndex.value(key, -1); };
        // m_FindNames runs parallel to m_FindItems, so the same i renews both the item's index and
        // the name it is found by.
        for (int i = 0; i < m_FindItems.size(); ++i) {
            QGraphicsItem* it = m_FindItems[i];
            switch (it->type()) {
            case RegimItem::Bus: {
                BussItem* b = static_cast<BussItem*>(it);
                b->m_iIndex = m_NodeIndex.value(b->m_Key);
                b->m_dUnom = m_NodeUnom[b->m_iIndex];
                m_FindNames[i] = m_NodeName[b->m_iIndex];
                break;
            }
            case RegimItem::Line: {
                VLKLs_Item* l = static_cast<VLKLs_Item*>(it);
                l->m_iIndex = m_BranchIndex.value(l->m_Key);
                l->m_dUnom = m_BranchUnom[l->m_iIndex];
                m_FindNames[i] = m_BranchName[l->m_iIndex];
                break;
            }
            case RegimItem::Transf2: {
                Transf2s* t = static_cast<Transf2s*>(it);
                t->m_iIndex = branchOf(t->m_Key);
                m_FindNames[i] = t->m_iIndex >= 0 ? m_BranchName[t->m_iIndex] : QString();
                break;
            }
            case RegimItem::Transf3: {
                Transf3s* t = static_cast<Transf3s*>(it);
                t->m_iIndex = branchOf(t->m_Key);
                t->m_iIndex2 = branchOf(t->m_Key2);
                t->m_iIndex3 = branchOf(t->m_Key3);
                m_FindNames[i] = t->m_iIndex >= 0 ? m_BranchName[t->m_iIndex] : QString();
                break;
            }
            default:
                break;
            }
        }
        // takeModel has zeroed the label arrays, so the places noted at drawing are entered again
        // under the new indexes. A label whose branch is unknown stays in the list for a later
        // network.
        for (const BranchLabel& b : qAsConst(m_BranchLabels)) {
            const int k = branchOf(b.key);
            if (k < 0)
                continue;
            m_BranchLabelX[k] = b.at.x();
            m_BranchLabelY[k] = b.at.y();
            m_BranchLabelRot[k] = b.hide == "01" ? 1 : 0;
        }
    }
    restoreLook();
    m_Built = true;
    return true;
}

// Cells of the network tables that are no number are drawn as 0.
void RegimScene::tellModel(const ReadModel& m, const QStringList& told)
{
    QVector<BadNumber> bad, other;
    // Cells of a file whose version was told before are left out, so a follow of one table does
    // not repeat the faults of another.
    for (const BadNumber& b : m.badNumbers)
        if (told.contains(b.file))
            bad << b;
    for (const BadNumber& b : m.otherAttributes)
        if (told.contains(b.file))
            other << b;
    const QString text = tellOtherAttributes(
        other, bad.isEmpty() ? QString() : tellBadCells(bad, QStringLiteral("Такие значения взяты равными 0")));
    if (!text.isEmpty())
        Dialogs::warning(text);
}

void RegimScene::tellSxema(const ReadSxem& sx, const QString& version)
{
    // toTell runs before the check for faults, so a diagram with nothing to report is marked as
    // told as well.
    if (!toTell(inWorkDir(sxemaPath()), version))
        return;
    if (sx.status == SxemaRead::Damaged || !sx.bad.isEmpty() || !sx.otherAttributes.isEmpty())
        sx.warn();
}

// Takes ownership of the model and deletes the one before. The tables are copied row by row, so
// node i or branch j means the same row in each of the arrays. Items drawn earlier still carry
// indexes of the old network and must be relinked or drawn anew before they are used.
void RegimScene::takeModel(ReadModel* model)
{
    m_Built = false;
    delete m_pModel;
    m_pModel = model;
    const ReadModel& m = *m_pModel;
    m_nNodes = m.nUzl;
    m_nBranches = m.nVtv;
    const QVector<double> zb(m_nBranches, 0.0);
    const QVector<int> zi(m_nBranches, 0);
    m_NodeUnom = copyOf<double>(m.Unom);
    m_NodeName = copyOf<QString>(m.name);
    m_NodeRaion = copyOf<QString>(m.raion);
    // Needs m_pModel, m_nNodes and m_nBranches as set above, since it sizes and fills its arrays
    // from them.
    resetRegimeValues();
    // This wipes the switching marks too; markOffList brings them back from m_OffList when the
    // items are drawn or relinked.
    m_BranchLabelRot = m_BranchOff = zi;
    m_BranchLabelX = m_BranchLabelY = zb;
    m_BranchId = copyOf<QString>(m.id);
    m_BranchName = copyOf<QString>(m.nameV);
    m_BranchInfo = copyOf<QString>(m.Info);
    m_BranchRaion = copyOf<QString>(m.raionV);
    m_BranchKT = copyOf<double>(m.TR1);
    m_BranchL = copyOf<double>(m.L);
    m_BranchS = copyOf<double>(m.S);
    m_NodeIndex.clear();
    m_BranchIndex.clear();
    // For a repeated number or id the later row replaces the earlier one in the index, so a lookup
    // finds the last.
    for (int i = 0; i < m_nNodes; ++i)
        m_NodeIndex.insert(m.numberText[size_t(i)], i);
    for (int j = 0; j < m_nBranches; ++j)
        m_BranchIndex.insert(m.id[size_t(j)], j);
    // Branches name their end nodes by integer number, while the diagram and the regime look nodes
    // up by text, hence this second index.
    QHash<int, int> ofNumber;
    for (int i = 0; i < m_nNodes; ++i)
        ofNumber.insert(m.number[size_t(i)], i);
    m_BranchNode1 = m_BranchNode2 = QVector<int>(m_nBranches, -1);
    m_BranchUnom = zb;
    for (int j = 0; j < m_nBranches; ++j) {
        m_BranchNode1[j] = ofNumber.value(m.NB[size_t(j)], -1);
        m_BranchNode2[j] = ofNumber.value(m.NE[size_t(j)], -1);
        // A line's class is its network's, whatever regime is shown.
        const int end = m_BranchNode1[j] >= 0 ? m_BranchNode1[j] : m_BranchNode2[j];
        if (end >= 0)
            m_BranchUnom[j] = m_NodeUnom[end];
    }
    m_NodeHasRegime = QVector<char>(m_nNodes, 0);
    m_BranchHasRegime = QVector<char>(m_nBranches, 0);
    ReadRegionClr();
}

// The values a regime gives, as the network has them before any: a regime
// read over another keeps nothing of it.
void RegimScene::resetRegimeValues()
{
    const ReadModel& m = *m_pModel;
    const QVector<double> zn(m_nNodes, 0.0), zb(m_nBranches, 0.0);
    // These start at 0, while the values below fall back to what the network tables hold.
    m_NodeAngle = m_NodePxx = m_NodeQxx = m_NodeWPxx = m_NodeWQxx = zn;
    m_NodeU = copyOf<double>(m.U);
    m_NodePn = copyOf<double>(m.Pn);
    m_NodePg = copyOf<double>(m.Pg);
    m_NodeQn = copyOf<double>(m.Qn);
    m_NodeQg = copyOf<double>(m.Qg);
    m_NodeWPn = copyOf<double>(m.WPn);
    m_NodeWQn = copyOf<double>(m.WQn);
    m_NodeWPg = copyOf<double>(m.WPg);
    m_NodeWQg = copyOf<double>(m.WQg);
    m_BranchP = m_BranchQ = m_BranchI = m_BranchDP = m_BranchDQ = m_BranchQvl = m_BranchDU = zb;
    m_BranchKz = m_BranchWdP = m_BranchWdQ = m_BranchWP = m_BranchWQ = zb;
}

// The position in the file links the two containers: m_RaionIndex maps a district number to its
// position and m_RaionColor holds the colour at it. A region without a number still takes up a
// position. If the file cannot be opened both stay empty; after an XML error the regions read so
// far remain.
void RegimScene::ReadRegionClr()
{
    const QString name = QStringLiteral("region.xml");
    noteRead(name);
    m_RaionColor.clear();
    m_RaionIndex.clear();
    QFile f(Velmor_PATH + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QXmlStreamReader xml(&f);
    int pos = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("region"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.hasAttribute("number"))
            m_RaionIndex.insert(a.value("number").toString().trimmed(), pos);
        if (a.hasAttribute("color")) {
            // A colour that is not written as three parts becomes grey, which tells it apart from
            // the white of a region that gives none.
            bool bad = false;
            const QColor c = getColorFromRgbString(a.value("color").toString(), &bad);
            m_RaionColor.append(bad ? QColor(128, 128, 128) : c);
        } else {
            // Keeps the colours in step with the positions of the districts.
            m_RaionColor.append(QColor(255, 255, 255));
        }
        ++pos;
    }
}

namespace {
QString kV(double unom)
{
    return QString::number(unom, 'g', 6) + " кВ";
}

const int shownExamples = 3;
} // namespace

// Joins the regime to the network by node number text and branch id, starting from the network's
// own values. Nodes are judged before branches, because a branch counts as having a regime only
// when its ends do. Then the note for the user is put together, and ShowW(0) refreshes the arrays
// that are shown.
void RegimScene::takeRegim(const ReadRegim& r, const QString& path, bool exists)
{
    if (m_pModel)
        resetRegimeValues();
    // 0: no regime node; 1: this network's; 2: another network's or one
    // without readable values.
    QVector<char> state(m_nNodes, 0);
    m_NodeHasRegime.fill(0);
    m_BranchHasRegime.fill(0);
    int nOther = 0;
    QStringList examples;
    for (int i = 0; i < r.id.size(); ++i) {
        const auto it = m_NodeIndex.constFind(r.id[i]);
        if (it == m_NodeIndex.constEnd())
            continue;
        const int k = it.value();
        // A node of another network would be drawn with that network's
        // values: the number alone does not make it this one.
        const bool same = ReadRegim::sameUnom(m_NodeUnom[k], r.unom.value(i))
                          && r.name.value(i).trimmed() == m_NodeName[k].trimmed();
        if (!same) {
            // A node the regime lists again as foreign is counted, and given as an example, only
            // once.
            if (state[k] != 2) {
                ++nOther;
                if (examples.size() < shownExamples)
                    examples << r.id[i] + " " + m_NodeName[k] + ": в режиме '" + r.name.value(i) + "', "
                                    + kV(r.unom.value(i));
            }
            state[k] = 2;
            continue;
        }
        // Cells it cannot read are named below; the node shows no values.
        if (!r.nodeOk(i)) {
            // State 2 rather than 0 keeps the node out of the count of those missing from the
            // regime.
            state[k] = 2;
            continue;
        }
        state[k] = 1;
        // value() gives 0 where a list is shorter than r.id, instead of reading past its end.
        m_NodeU[k] = r.u.value(i);
        m_NodeAngle[k] = r.s.value(i);
        m_NodePg[k] = r.pg.value(i);
        m_NodePn[k] = r.pl.value(i);
        m_NodeQg[k] = r.qg.value(i);
        m_NodeQn[k] = r.ql.value(i);
        m_NodePxx[k] = r.dPxx.value(i);
        m_NodeQxx[k] = r.dQxx.value(i);
        m_NodeWPxx[k] = r.WPxx.value(i);
        m_NodeWQxx[k] = r.WQxx.value(i);
    }
    for (int i = 0; i < r.idV.size(); ++i) {
        const auto it = m_BranchIndex.constFind(r.idV[i]);
        if (it == m_BranchIndex.constEnd())
            continue;
        const int k = it.value();
        // 2 marks a branch that is listed but unreadable, so the loop further down does not count
        // it as absent from the regime; the same loop then turns it into 0.
        m_BranchHasRegime[k] = r.lineOk(i) ? 1 : 2;
        if (!r.lineOk(i))
            continue;
        m_BranchP[k] = r.ptk1.value(i);
        m_BranchQ[k] = r.qtk1.value(i);
        m_BranchWP[k] = r.wptk.value(i);
        m_BranchWQ[k] = r.wqtk.value(i);
        m_BranchI[k] = r.tok1.value(i);
        m_BranchDP[k] = r.dp.value(i);
        m_BranchDQ[k] = r.dq.value(i);
        m_BranchWdP[k] = r.wdp.value(i);
        m_BranchWdQ[k] = r.wdq.value(i);
        m_BranchQvl[k] = r.qvl.value(i);
        m_BranchDU[k] = r.duvl.value(i);
        m_BranchKz[k] = r.kz.value(i);
    }
    // Values on a node whose regime is missing or foreign would be drawn as
    // computed ones, and so would the flows of its branches.
    int nMissing = 0;
    QStringList missing;
    for (int k = 0; k < m_nNodes; ++k) {
        if (state[k] == 0) {
            ++nMissing;
            if (missing.size() < shownExamples)
                missing << m_pModel->numberText[size_t(k)] + " " + m_NodeName[k];
        }
        // From here on it is a plain yes or no: foreign and unreadable nodes count as having no
        // regime, just like missing ones. The branch loop below relies on this being complete.
        m_NodeHasRegime[k] = state[k] == 1;
    }
    // A branch the regime does not list was added after the calculation.
    int nNoBranch = 0;
    QStringList noBranch;
    for (int j = 0; j < m_nBranches; ++j) {
        // Counted before the test below writes 0 for other reasons, or branches with a bad end
        // would be taken for unlisted ones.
        if (m_BranchHasRegime[j] == 0) {
            ++nNoBranch;
            if (noBranch.size() < shownExamples)
                noBranch << "ветвь " + m_BranchId[j] + " " + m_BranchName[j];
        }
        const int a = m_BranchNode1[j], b = m_BranchNode2[j];
        // A branch keeps its mark only with readable cells and a regime at both ends; an end that
        // is not in the node table, -1, does not count against it. If node 7 is foreign, each
        // branch ending there is marked as without a regime, however good its own cells are.
        if (m_BranchHasRegime[j] != 1 || (a >= 0 && !m_NodeHasRegime[a])
            || (b >= 0 && !m_NodeHasRegime[b]))
            m_BranchHasRegime[j] = 0;
    }
    QStringList note;
    // One reason is given, the gravest first: with the file missing or damaged, counts of
    // unmatched elements would only follow from that.
    if (!exists) {
        note << QStringLiteral("Нет файла режима regim.xml: режимные параметры не показаны");
    } else if (r.damaged) {
        note << "Файл поврежден -" + path
                    + QString("\nПоказано узлов: %1, ветвей: %2").arg(r.nNodes).arg(r.nLines);
    } else if (nMissing + nOther + nNoBranch > 0) {
        note << QString("Режим не соответствует сети схемы: узлов без режима - %1, отличающихся от "
                        "узлов сети - %2, ветвей без режима - %3")
                    .arg(nMissing)
                    .arg(nOther)
                    .arg(nNoBranch);
        // The limit holds for the joined list too, foreign nodes first: with two foreign and three
        // missing nodes the note names both foreign ones and one missing.
        note << (examples + missing + noBranch).mid(0, shownExamples);
    }
    m_RegimBad = exists ? r.bad + r.otherAttributes : QVector<BadNumber>();
    if (exists && !r.bad.isEmpty())
        note << badCellsText(r.bad, QStringLiteral("Элементы с такими ячейками показаны без данных"));
    if (exists && !r.otherAttributes.isEmpty())
        note << badNumbersText(r.otherAttributes, QStringLiteral("Эти атрибуты не прочитаны"));
    m_RegimNote = note.join('\n');
    ShowW(0);
}

// Chooses the set of values to show: mode 1 takes the W arrays, any other mode the plain ones. The
// m_Show arrays are copies, so this has to be called again whenever the values behind them change.
// Copies of a QVector share their data until one is written to, so switching costs little.
void RegimScene::ShowW(int mode)
{
    const bool w = mode == 1;
    m_ShowP = w ? m_BranchWP : m_BranchP;
    m_ShowQ = w ? m_BranchWQ : m_BranchQ;
    m_ShowDP = w ? m_BranchWdP : m_BranchDP;
    m_ShowDQ = w ? m_BranchWdQ : m_BranchDQ;
    m_ShowPxx = w ? m_NodeWPxx : m_NodePxx;
    m_ShowQxx = w ? m_NodeWQxx : m_NodeQxx;
    m_ShowPn = w ? m_NodeWPn : m_NodePn;
    m_ShowQn = w ? m_NodeWQn : m_NodeQn;
    m_ShowPg = w ? m_NodeWPg : m_NodePg;
    m_ShowQg = w ? m_NodeWQg : m_NodeQg;
}

// Reads three parts with or without the rgb( ) wrapper and spaces. Only a wrong number of parts is
// an error and gives black; parts out of range are cut and unreadable ones are 0. So "rgb(10, 300,
// x)" becomes 10, 255, 0 without an error.
QColor RegimScene::getColorFromRgbString(const QString& text, bool* error)
{
    QString t = text;
    t.remove("rgb(").remove(")").remove(" ");
    const QStringList parts = t.split(",");
    if (parts.size() != 3) {
        if (error)
            *error = true;
        return QColor(0, 0, 0);
    }
    if (error)
        *error = false;
    return QColor(qBound(0, toInt(parts[0]), 255), qBound(0, toInt(parts[1]), 255),
                  qBound(0, toInt(parts[2]), 255));
}

// A label the diagram gives no place (both cells 0, as automatic drawing
// and conversion write them) stands where the editor puts a new one.
static QPointF labelPoint(const QStringList& row, int xkt, int ykt, const QPointF& fallback)
{
    const QPointF p(real(row, xkt), real(row, ykt));
    return p == QPointF(0, 0) ? fallback : p;
}

// The empty string for a missing file cannot be mistaken for a stamp, since a stamp always
// contains the slash.
QString RegimScene::fileStamp(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QString();
    return QString::number(file.lastModified().toMSecsSinceEpoch()) + "/" + QString::number(file.size());
}

// Tells whether the items still match the regime, diagram and network files they were made from.
// Changed settings or district colours do not count here, as readSmallFiles takes those in without
// a new drawing.
bool RegimScene::itemsCurrent() const
{
    if (!m_Built)
        return false;
    const QStringList changed = changedFiles();
    for (const QString& f : changed)
        if (f == QLatin1String("regim.xml") || f == inWorkDir(sxemaPath()) || m_ModelFiles.contains(f))
            return false;
    return true;
}

// Derives the marks by branch index from the ids in m_OffList, which is the lasting record. An id
// the network lacks marks nothing but stays in the list, so the mark returns if the branch does.
void RegimScene::markOffList()
{
    const QSet<QString> off(m_OffList.begin(), m_OffList.end());
    for (int j = 0; j < m_nBranches; ++j)
        m_BranchOff[j] = off.contains(m_BranchId[j]) ? 1 : 0;
}

// The drawnLook overloads give an item the look of a fresh drawing and clear its no-data marks.
// They read fields of the item itself, which must be set before the call: m_iIndex here, and for a
// line m_dUnom as well.
void RegimScene::drawnLook(BussItem* b) const
{
    b->m_Color = settingsColor(voltageClass(m_NodeUnom[b->m_iIndex]));
    b->m_bNoData = false;
}

void RegimScene::drawnLook(VLKLs_Item* l) const
{
    const int c = voltageClass(l->m_dUnom);
    l->m_Color = settingsColor(c);
    l->m_dWidth = settingsWidth(c);
    l->m_iOff = m_BranchOff[l->m_iIndex];
    l->m_bNoData = false;
}

// The switching state comes from the ids and not from m_BranchOff, as a transformer may be drawn
// without a branch and then has index -1. Colours follow the voltages given in the diagram and the
// fixed class table, not the settings.
void RegimScene::drawnLook(Transf2s* t, const QSet<QString>& off) const
{
    t->m_ColorVN = classColor(voltageClass(t->m_dUvn));
    t->m_ColorNN = classColor(voltageClass(t->m_dUnn));
    t->m_iOff = off.contains(t->m_Key) ? 1 : 0;
    t->m_bNoData = false;
}

void RegimScene::drawnLook(Transf3s* t, const QSet<QString>& off) const
{
    t->m_ColorVN = classColor(voltageClass(t->m_dUvn));
    t->m_ColorSN = classColor(voltageClass(t->m_dUsn));
    t->m_ColorNN = classColor(voltageClass(t->m_dUnn));
    // The first key alone decides the switching state of the whole symbol; the other two keys are
    // not looked up here.
    t->m_iOff = off.contains(t->m_Key) ? 1 : 0;
    t->m_bNoDataVN = t->m_bNoDataSN = t->m_bNoDataNN = false;
}

// Undoes what a view has done to the items without building them again. The marks are renewed
// first, because lines take their switching state from m_BranchOff.
void RegimScene::restoreLook()
{
    markOffList();
    const QSet<QString> off(m_OffList.begin(), m_OffList.end());
    for (QGraphicsItem* it : qAsConst(m_FindItems)) {
        switch (it->type()) {
        case RegimItem::Bus: drawnLook(static_cast<BussItem*>(it)); break;
        case RegimItem::Line: drawnLook(static_cast<VLKLs_Item*>(it)); break;
        case RegimItem::Transf2: drawnLook(static_cast<Transf2s*>(it), off); break;
        case RegimItem::Transf3: drawnLook(static_cast<Transf3s*>(it), off); break;
        default: break;
        }
    }
    // The user may have dragged or selected a free text; a build puts it back.
    clearSelection();
    // m_TextPlaces runs parallel to m_Texts; drawTexts fills both.
    for (int i = 0; i < m_Texts.size(); ++i)
        m_Texts[i]->setPos(m_TextPlaces[i]);
    setSceneRect(m_iLeft, m_iTop, m_iRight, m_iBottom);
}

// Reads the diagram on the calling thread and draws it with the network taken last. It deletes
// nothing: items already in the scene would stay there but drop out of the lists, so the scene
// should be cleared beforehand.
void RegimScene::AddGraph_()
{
    const QString version = noteRead(inWorkDir(sxemaPath()));
    const ReadSxem sx(false);
    tellSxema(sx, version);
    startDrawing();
    drawTexts(sx);
    drawElements(sx, linePaths(sx));
}

// Empties the lists without deleting the items, which is the work of clear(). m_DrawnSxema is set
// again only at the end of drawElements, so a drawing cut short is not taken for a finished one
// that readAndDraw may keep.
void RegimScene::startDrawing()
{
    m_DrawnSxema.clear();
    m_Unmatched.clear();
    m_BranchLabels.clear();
    m_Drawn.clear();
    m_FindItems.clear();
    m_FindNames.clear();
    m_FindKinds.clear();
    m_Texts.clear();
    m_TextPlaces.clear();
}

// Free texts need nothing of the network, and stack by their own z value
// whenever they are added.
void RegimScene::drawTexts(const ReadSxem& sx)
{
    // The first row on top, as in the editor.
    for (int row = sx.texts.size() - 1; row >= 0; --row) {
        const QStringList& r = sx.texts[row];
        RegimTextItem* t = new RegimTextItem();
        QFont font(r.value(SxTextCol::font), whole(r, SxTextCol::size));
        font.setWeight(0);
        font.setItalic(false);
        t->setFont(font);
        t->setRotation(whole(r, SxTextCol::rotate));
        // Applies where the HTML text set below gives no colour of its own.
        t->setDefaultTextColor(getColorFromRgbString(r.value(SxTextCol::color)));
        t->setPos(real(r, SxTextCol::x), real(r, SxTextCol::y));
        t->setHtml(r.value(SxTextCol::name));
        addItem(t);
        m_Drawn.append(t);
        m_Texts.append(t);
        m_TextPlaces.append(t->pos());
    }
}

// Runs on a thread beside the network reader, so it touches nothing but sx and its own result. A
// row that draws no line still gets an entry, because drawElements looks the paths up by row
// number.
QVector<RegimScene::LinePath> RegimScene::linePaths(const ReadSxem& sx)
{
    QVector<LinePath> out(sx.lines.size());
    for (int row = 0; row < sx.lines.size(); ++row) {
        const QVector<QPointF> pts = sxPathPoints(sx.lines[row].value(SxLineCol::points));
        // Fewer than two points draw no line.
        if (pts.size() < 2)
            continue;
        LinePath& p = out[row];
        p.drawn = true;
        // The middle of the first segment, not of the whole line: for points (0,0), (100,0),
        // (100,80) it is (50,0), and a label without a place of its own then goes to (75,-25).
        p.middle = (pts[0] + pts[1]) / 2;
        p.path = QPainterPath(pts[0]);
        for (int i = 1; i < pts.size(); ++i)
            p.path.lineTo(pts[i]);
    }
    return out;
}

// Draws kind after kind, buses, lines and then transformers, and links each to the network by key.
// It needs a network taken, startDrawing called, and paths made from this same sx. Buses and lines
// without a match are left out and noted, transformers are drawn regardless.
void RegimScene::drawElements(const ReadSxem& sx, const QVector<LinePath>& paths)
{
    markOffList();
    const QSet<QString> off(m_OffList.begin(), m_OffList.end());
    m_clrBack = getColorFromRgbString(sx.sceneBackground);
    const QPen busPen(QBrush(m_ClassColor[0]), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A queued call of the window's slot: a connection to the slot itself
    // works out the types of its queued arguments anew for every item.
    QObject* const window = m_pParent;
    // The connections made with this are queued, so the direct call inside already runs from the
    // event loop, after the item's own handler has returned.
    auto menuOf = [window](const QMetaMethod& slot) {
        return [window, slot](QPointF pos, QString key) {
            slot.invoke(window, Qt::DirectConnection, Q_ARG(QPointF, pos), Q_ARG(QString, key));
        };
    };
    const QMetaMethod lineSlot = slotOf(window, "slot_LineMenu(QPointF,QString)");
    const QMetaMethod trSlot = slotOf(window, "slot_TrMenu(QPointF,QString)");
    const auto lineMenu = menuOf(lineSlot);
    const auto trMenu = menuOf(trSlot);
    m_FindItems.reserve(sx.nodes.size() + sx.lines.size() + sx.transf.size() + sx.transf3.size());
    // The diagram file lists the top of the stacking first: each kind is
    // drawn last row first, so that its first row ends on top. The find
    // lists keep the rows' order.
    int findFrom = m_FindItems.size();
    // Turns round only the part appended since the last call. It must run after each kind: two
    // kinds reversed together would swap places in the find lists.
    auto rowsInOrder = [this, &findFrom]() {
        std::reverse(m_FindItems.begin() + findFrom, m_FindItems.end());
        std::reverse(m_FindNames.begin() + findFrom, m_FindNames.end());
        std::reverse(m_FindKinds.begin() + findFrom, m_FindKinds.end());
        findFrom = m_FindItems.size();
    };

    QVector<QPointF> placed; // the buses drawn, last row first
    placed.reserve(sx.nodes.size());
    for (int row = sx.nodes.size() - 1; row >= 0; --row) {
        const QStringList& r = sx.nodes[row];
        const auto it = m_NodeIndex.constFind(nodeKey(r.value(SxNodeCol::key)));
        if (it == m_NodeIndex.constEnd()) {
            // Remembered for relinkElements, which asks for a new drawing once the node turns up
            // in the network.
            m_Unmatched.insert("u" + nodeKey(r.value(SxNodeCol::key)));
            continue;
        }
        const int k = it.value();
        const double x = real(r, SxNodeCol::x), y = real(r, SxNodeCol::y);
        const int w = whole(r, SxNodeCol::w), h = whole(r, SxNodeCol::h);
        BussItem* b = new BussItem(nullptr);
        b->setRect(0, 0, w, h);
        b->setPos(x, y);
        b->setPen(busPen);
        b->m_dUnom = m_NodeUnom[k];
        b->m_iIndex = k;
        drawnLook(b);
        b->m_Key = nodeKey(r.value(SxNodeCol::key));
        b->m_iType = 1;
        b->m_iWidth = w;
        b->m_iHeight = h;
        const QPointF label = labelPoint(r, SxNodeCol::xkt, SxNodeCol::ykt, QPointF(x + 20, y - 15));
        b->m_dLabelX = label.x();
        b->m_dLabelY = label.y();
        b->m_Hide = r.value(SxNodeCol::hide);
        addItem(b);
        m_Drawn.append(b);
        m_FindItems.append(b);
        m_FindNames.append(m_NodeName[k]);
        // Kinds in the find list: 1 is a bus, 2 and 3 are Transf2s and Transf3s, 4 is a line.
        m_FindKinds.append(1);
        placed.append(QPointF(x, y));
    }
    rowsInOrder();
    // The extent grows bus by bus in file order, each test against the
    // bound as it stands then: the order decides where an edge ends.
    for (int i = placed.size() - 1; i >= 0; --i) {
        // With the left bound at 0, buses at x -60 and then -120 leave it at -160, since -120 is
        // already inside; the other way round it would end at -220.
        const double x = placed[i].x(), y = placed[i].y();
        if (x < m_iLeft)
            m_iLeft = int(x - 100);
        if (y < m_iTop)
            m_iTop = int(y - 100);
        if (x > m_iRight)
            m_iRight = int(x + 120);
        if (y > m_iBottom)
            m_iBottom = int(y + 90);
    }

    // Notes the label under its key even when the branch is unknown, so that relinkElements can
    // place it once a later network has that branch. With a known branch the arrays are filled at
    // once; a hide cell of 01 sets the rotation mark.
    auto setLabel = [this](int k, const QPointF& p, const QString& hide, const QString& key) {
        m_BranchLabels.append({key, p, hide});
        if (k < 0)
            return;
        m_BranchLabelX[k] = p.x();
        m_BranchLabelY[k] = p.y();
        m_BranchLabelRot[k] = hide == "01" ? 1 : 0;
    };

    for (int row = sx.lines.size() - 1; row >= 0; --row) {
        const QStringList& r = sx.lines[row];
        const auto it = m_BranchIndex.constFind(r.value(SxLineCol::key));
        if (it == m_BranchIndex.constEnd()) {
            m_Unmatched.insert("l" + r.value(SxLineCol::key));
            continue;
        }
        const int k = it.value();
        const double u = m_BranchUnom[k];
        const LinePath& shape = paths[row];
        // Not entered in m_Unmatched: the row has its branch, and a new network would not give it
        // a path.
        if (!shape.drawn)
            continue;
        setLabel(k, labelPoint(r, SxLineCol::xkt, SxLineCol::ykt, shape.middle + QPointF(25, -25)),
                 r.value(SxLineCol::hide), r.value(SxLineCol::key));
        VLKLs_Item* l = new VLKLs_Item();
        l->setPath(shape.path);
        l->m_Key = r.value(SxLineCol::key);
        l->m_dUnom = u;
        l->m_iIndex = k;
        drawnLook(l);
        l->m_Hide = r.value(SxLineCol::hide);
        m_FindItems.append(l);
        m_FindNames.append(m_BranchName[k]);
        m_FindKinds.append(4);
        addItem(l);
        m_Drawn.append(l);
        if (lineSlot.isValid())
            connect(l, &VLKLs_Item::LineMenu, window, lineMenu, Qt::QueuedConnection);
    }
    rowsInOrder();

    auto branchOf = [this](const QString& key) {
        const auto it = m_BranchIndex.constFind(key);
        return it == m_BranchIndex.constEnd() ? -1 : it.value();
    };

    for (int row = sx.transf.size() - 1; row >= 0; --row) {
        const QStringList& r = sx.transf[row];
        const QString key = r.value(SxTransfCol::key);
        const int k = branchOf(key);
        const double x = real(r, SxTransfCol::x), y = real(r, SxTransfCol::y);
        setLabel(k, labelPoint(r, SxTransfCol::xkt, SxTransfCol::ykt, QPointF(x - 20, y + 80)),
                 r.value(SxTransfCol::hide), key);
        Transf2s* t = new Transf2s();
        const int w = whole(r, SxTransfCol::w), h = whole(r, SxTransfCol::h);
        t->setPos(x, y);
        t->m_dUvn = real(r, SxTransfCol::u_vn);
        t->m_dUnn = real(r, SxTransfCol::u_nn);
        t->m_iWidth = w;
        t->m_iHeight = h;
        t->m_iIndex = k;
        t->m_Key = key;
        drawnLook(t, off);
        t->m_iType = whole(r, SxTransfCol::type);
        // Makes the rotation turn about the middle of the symbol: one of 40 by 60 turns about
        // (20,30) rather than about its corner.
        t->setTransformOriginPoint(w / 2.0, h / 2.0);
        t->setRotation(whole(r, SxTransfCol::rotate));
        // Puts these above items with a lower z value whatever the order of adding; the Transf3s
        // items, at 1200, lie higher still.
        t->setZValue(1100);
        t->m_Hide = r.value(SxTransfCol::hide);
        m_FindItems.append(t);
        // Without a branch an empty name is entered, so that the three find lists stay in step.
        m_FindNames.append(k >= 0 ? m_BranchName[k] : QString());
        m_FindKinds.append(2);
        if (trSlot.isValid())
            connect(t, &Transf2s::TrMenu, window, trMenu, Qt::QueuedConnection);
        addItem(t);
        m_Drawn.append(t);
    }

    rowsInOrder();

    for (int row = sx.transf3.size() - 1; row >= 0; --row) {
        const QStringList& r = sx.transf3[row];
        const QString key = r.value(SxTransf3Col::key);
        // Each of the three keys is looked up on its own and may give -1 independently; the label
        // and the find name go by the first.
        const int k1 = branchOf(key);
        const int k2 = branchOf(r.value(SxTransf3Col::key2));
        const int k3 = branchOf(r.value(SxTransf3Col::key3));
        const double x = real(r, SxTransf3Col::x), y = real(r, SxTransf3Col::y);
        setLabel(k1, labelPoint(r, SxTransf3Col::xkt, SxTransf3Col::ykt, QPointF(x - 10, y + 80)),
                 r.value(SxTransf3Col::hide), key);
        Transf3s* t = new Transf3s();
        const int w = whole(r, SxTransf3Col::w), h = whole(r, SxTransf3Col::h);
        t->setPos(x, y);
        t->m_dUvn = real(r, SxTransf3Col::u_vn);
        t->m_dUsn = real(r, SxTransf3Col::u_sn);
        t->m_dUnn = real(r, SxTransf3Col::u_nn);
        t->m_iWidth = w;
        t->m_iHeight = h;
        t->m_iIndex = k1;
        t->m_iIndex2 = k2;
        t->m_iIndex3 = k3;
        t->m_iType = whole(r, SxTransf3Col::type);
        t->m_Key = key;
        t->m_Key2 = r.value(SxTransf3Col::key2);
        t->m_Key3 = r.value(SxTransf3Col::key3);
        drawnLook(t, off);
        t->setTransformOriginPoint(w / 2.0, h / 2.0);
        t->setRotation(whole(r, SxTransf3Col::rotate));
        t->setZValue(1200);
        t->m_Hide = r.value(SxTransf3Col::hide);
        m_FindItems.append(t);
        m_FindNames.append(k1 >= 0 ? m_BranchName[k1] : QString());
        m_FindKinds.append(3);
        if (trSlot.isValid())
            connect(t, &Transf3s::TrMenu, window, trMenu, Qt::QueuedConnection);
        addItem(t);
        m_Drawn.append(t);
    }
    rowsInOrder();
    setSceneRect(m_iLeft, m_iTop, m_iRight, m_iBottom);
    // This is the version noted before the diagram was read, not the one on disk now. readAndDraw
    // compares it with the current version to decide whether these items can stay.
    m_DrawnSxema = m_ReadAt.value(inWorkDir(sxemaPath()));
    m_Built = true;
}

// Gives the drawn items topmost first. Of items with equal z the one added later lies on top, so
// the list is reversed and then sorted by z with equal ones kept in order: A at 0, T at 1100 and B
// at 0, drawn in that order, come out as T, B, A.
QVector<QGraphicsItem*> RegimScene::drawnItems() const
{
    QVector<QGraphicsItem*> v(m_Drawn.crbegin(), m_Drawn.crend());
    std::stable_sort(v.begin(), v.end(),
                     [](const QGraphicsItem* a, const QGraphicsItem* b) { return a->zValue() > b->zValue(); });
    return v;
}

// Does not stop at the first hit, so a line drawn more than once under the same id is marked on
// each of its items.
void RegimScene::setLineOff(const QString& id, int off)
{
    for (QGraphicsItem* it : items()) {
        if (it->type() != RegimItem::Line)
            continue;
        VLKLs_Item* l = static_cast<VLKLs_Item*>(it);
        if (l->m_Key == id) {
            l->m_iOff = off;
            update();
        }
    }
}

// One id may belong to either kind of transformer, so both are searched; a Transf3s answers to its
// first key only.
void RegimScene::setTrOff(const QString& id, int off)
{
    for (QGraphicsItem* it : items()) {
        if (it->type() == RegimItem::Transf2) {
            Transf2s* t = static_cast<Transf2s*>(it);
            if (t->m_Key == id) {
                t->m_iOff = off;
                update();
            }
        } else if (it->type() == RegimItem::Transf3) {
            Transf3s* t = static_cast<Transf3s*>(it);
            if (t->m_Key == id) {
                t->m_iOff = off;
                update();
            }
        }
    }
}

// The marks of the branches follow the list at once, so the colour rules
// see a branch switched back on before the next build.
void RegimScene::markBranchOff(const QString& id, int off)
{
    // An id the network lacks changes nothing here, though the calling slot has already entered it
    // in m_OffList or taken it out.
    for (int j = 0; j < m_nBranches; ++j)
        if (m_BranchId[j] == id)
            m_BranchOff[j] = off;
}

// Updates three places that must agree: m_OffList, which outlasts a build, the mark of the branch,
// and the drawn item. The slots below follow the same three steps.
void RegimScene::slot_LineDisconnect(QString id)
{
    m_OffList.append(id);
    // Keeps each id in the list at most once, so that the single removeOne on connecting is
    // enough.
    m_OffList.removeDuplicates();
    markBranchOff(id, 1);
    setLineOff(id, 1);
}

void RegimScene::slot_LineConnect(QString id)
{
    m_OffList.removeOne(id);
    markBranchOff(id, 0);
    setLineOff(id, 0);
}

// Transformers share m_OffList with the lines, since the ids of both come from one branch table.
void RegimScene::slot_TrDisconnect(QString id)
{
    m_OffList.append(id);
    m_OffList.removeDuplicates();
    markBranchOff(id, 1);
    setTrOff(id, 1);
}

void RegimScene::slot_TrConnect(QString id)
{
    // Does nothing for an id that is not in the list; the marks are then simply set to 0 again.
    m_OffList.removeOne(id);
    markBranchOff(id, 0);
    setTrOff(id, 0);
}
