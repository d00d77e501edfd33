#pragma once
// Elements of the one-line diagram: bus bars, two- and three-winding
// transformer symbols, line sections, their labels and free texts. Each
// class answers its own type number so that a walk over the scene's items
// can tell them apart before casting.

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTransform>

class DotSignal;


namespace SxItem {
enum : int {
    Transf2 = QGraphicsItem::UserType + 1,
    Transf3 = QGraphicsItem::UserType + 2,
    Text = QGraphicsItem::UserType + 3,
    Bus = QGraphicsItem::UserType + 4,
    Line = QGraphicsItem::UserType + 5,
    Label = QGraphicsItem::UserType + 6,
};
}

// Selection outline shared by the symbols and lines.
QPen selectionPen();

class BusItem : public QObject, public QGraphicsRectItem {
    Q_OBJECT
public:
    explicit BusItem(QGraphicsItem* parent = nullptr);
    int type() const override { return SxItem::Bus; }

    void setRect(const QRectF& r);
    void setRect(double x, double y, double w, double h) { setRect(QRectF(x, y, w, h)); }
    void resizeRight(const QPointF& p);
    void resizeBottom(const QPointF& p);

    int m_iType = 0;      // node type; negative: star point, drawn as a circle
    int m_iWidth = 20;
    int m_iHeight = 5;    // also the star point's diameter
    QColor m_Color;
    QString m_Key;        // node number
    double m_dUnom = 0;
    int m_iIndex = -1;    // registry position when placed
    int m_iResize = 0;    // 0 none, 2 bottom grip, 4 right grip, 5 star point
    QPointF m_ptMenu;
    bool m_bPressed = false;

signals:
    void clicked(BusItem* item);
    void NodeMenu(QPointF pos, QString name, QGraphicsItem* item);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;
};

class Transf2 : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    explicit Transf2(QGraphicsItem* parent = nullptr);
    int type() const override { return SxItem::Transf2; }
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

    int m_iWidth = 20;
    int m_iHeight = 40;
    int m_iType = 0;      // 0 transformer, otherwise autotransformer
    int m_iRotate = 0;    // degrees, not reduced
    double m_dUvn = 0;
    double m_dUnn = 0;
    QColor m_ColorVN;
    QColor m_ColorNN;
    QString m_Key;        // branch id
    QPointF m_ptMenu;

signals:
    void TransMenu(QPointF pos, QString name, QGraphicsItem* item);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
};

class Transf3 : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    explicit Transf3(QGraphicsItem* parent = nullptr);
    int type() const override { return SxItem::Transf3; }
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

    int m_iWidth = 10;
    int m_iHeight = 10;
    int m_iType = 1;      // 0 three-winding, 1 split winding, 2 autotransformer
    int m_iRotate = 0;
    double m_dUvn = 0;
    double m_dUsn = 0;
    double m_dUnn = 0;
    QColor m_ColorVN;
    QColor m_ColorSN;
    QColor m_ColorNN;
    QString m_Key;        // HV winding id
    QString m_Key2;       // MV winding id
    QString m_Key3;       // LV winding id
    QPointF m_ptMenu;

signals:
    void TransMenu(QPointF pos, QString name, QGraphicsItem* item);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
};

// Whether text painted in font under t on a raster device (a picture) would
// change no pixel: each of its glyphs rasterises to nothing.
bool glyphsVanish(const QFont& font, const QTransform& t, const QString& text);

// The label of an element, tied to it only by its name (kind prefix + key).
class TextParam : public QGraphicsItem {
public:
    explicit TextParam(QGraphicsItem* parent = nullptr);
    ~TextParam() override;
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;
    int type() const override { return SxItem::Label; }

    float m_fWidth = 100;
    float m_fLineHeight = 20;
    QString m_Name;
    int m_iKind = 0;      // 0 bus, 2 two-winding, 3 three-winding, 4 line
    QStringList m_Lines;
    QColor m_Color;
    QFont m_Font;
    QString m_Hide = QStringLiteral("0");

    // Grey for hidden labels, pale green for shown ones.
    static QColor hiddenColor() { return QColor(192, 192, 192); }
    static QColor shownColor() { return QColor(192, 255, 192); }
    // Draws every text even where its glyphs vanish: the plain way, to
    // compare pictures with.
    static bool s_bDrawVanishing;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;

private:
    bool m_bMeasured = false;
    QString m_MeasuredText;
    QFont m_MeasuredFont;
    float m_MeasuredWidth = 0;
    float m_MeasuredHeight = 0;
};

class DiagramTextItem : public QGraphicsTextItem {
    Q_OBJECT
public:
    explicit DiagramTextItem(QGraphicsItem* parent = nullptr);
    int type() const override { return SxItem::Text; }

    int m_iRotate = 0;

signals:
    void lostFocus(DiagramTextItem* item);
    void selectedChange(QGraphicsItem* item);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};

// The path of a new line between two bus points. Ends on one spot get a
// small loop between them, so that the line is seen and its points kept.
QPainterPath linePath(const QPointF& from, const QPointF& to);

class VLKL_Item : public QObject, public QGraphicsPathItem {
    Q_OBJECT
public:
    explicit VLKL_Item(QGraphicsItem* parent = nullptr);
    int type() const override { return SxItem::Line; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;
    QPainterPath shape() const override;

    // Moves the first (end <= 0) or last (end > 0) point; the second end
    // moved since the last reset carries the bend points along.
    void setEND(int dx, int dy, int end);
    // The same by an exact step, as the scene drags buses.
    void moveEnd(QPointF d, int end);
    void draw(QPainter* p, const QStyleOptionGraphicsItem* o);
    void updateDots();
    void releaseDots();

    QColor m_Color;
    double m_dUnom = 110.0;
    double m_dWidth = 1.0;
    QString m_Key;        // branch id
    QString m_KeyNB;      // start node number
    int m_iEnds = 0;
    QPointF m_ptMenu;
    QList<DotSignal*> m_Dots;

signals:
    void BranchMenu(QPointF pos, QString name, QGraphicsItem* item);

public slots:
    void slotMove(QGraphicsItem* signalOwner, double dx, double dy);
    void DeletePoints();
    void InsertNewPoints();

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;


private:
    void createDots();
    // The right-press point in the path's own coordinates.
    QPointF menuPoint() const;
};
