#pragma once
// Read-only twins of the diagram editor's items for the regime diagram.
// They carry the index of their node or branch in the regime scene's
// vectors; the only interaction is a right press that asks the regime
// window for a switching menu.

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QObject>
#include <QPen>
#include <QPointF>
#include <QStringList>

namespace RegimItem {
enum : int {
    Transf2 = QGraphicsItem::UserType + 11,
    Transf3 = QGraphicsItem::UserType + 12,
    Text = QGraphicsItem::UserType + 13,
    Bus = QGraphicsItem::UserType + 14,
    Line = QGraphicsItem::UserType + 15
};
}

class BussItem : public QObject, public QGraphicsRectItem {
    Q_OBJECT
public:
    explicit BussItem(QObject* parent = nullptr);
    int type() const override { return RegimItem::Bus; }

    int m_iType = 1;   // 1 bar; below 1 a circle; negative: no menu request
    int m_iWidth = 20;
    int m_iHeight = 5;
    int m_iIndex = -1;
    QColor m_Color;
    QString m_Key;
    double m_dUnom = 0;
    double m_dLabelX = 0;
    double m_dLabelY = 0;
    QString m_Hide = QStringLiteral("0");
    bool m_bNoData = false; // drawn as having no regime values

signals:
    void BusMenu(QPointF pos, QString key);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;
};

class VLKLs_Item : public QObject, public QGraphicsPathItem {
    Q_OBJECT
public:
    VLKLs_Item();
    int type() const override { return RegimItem::Line; }
    QPainterPath shape() const override;

    QColor m_Color;
    int m_iIndex = -1;
    int m_iOff = 0;
    double m_dUnom = 0;
    double m_dWidth = 1.0;
    QString m_Hide = QStringLiteral("0");
    QString m_Key;
    bool m_bNoData = false;

signals:
    void LineMenu(QPointF pos, QString key);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;
};

class Transf2s : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    Transf2s();
    int type() const override { return RegimItem::Transf2; }
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

    int m_iWidth = 20;
    int m_iHeight = 40;
    int m_iIndex = -1;
    int m_iOff = 0;
    int m_iType = 0;   // 0 transformer, otherwise autotransformer
    double m_dUvn = 0;
    double m_dUnn = 0;
    QColor m_ColorVN;
    QColor m_ColorNN;
    QString m_Key;
    QString m_Hide = QStringLiteral("0");
    bool m_bNoData = false;

signals:
    void TrMenu(QPointF pos, QString key);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
};

class Transf3s : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    Transf3s();
    int type() const override { return RegimItem::Transf3; }
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

    int m_iWidth = 10;
    int m_iHeight = 10;
    int m_iType = 0;   // 0 three-winding, 1 split winding, 2 autotransformer
    int m_iIndex = -1;
    int m_iIndex2 = -1;
    int m_iIndex3 = -1;
    int m_iOff = 0;
    double m_dUvn = 0;
    double m_dUsn = 0;
    double m_dUnn = 0;
    QColor m_ColorVN;
    QColor m_ColorSN;
    QColor m_ColorNN;
    QString m_Key;     // high-voltage winding branch
    QString m_Key2, m_Key3; // the middle- and low-voltage windings
    QString m_Hide = QStringLiteral("0");
    bool m_bNoDataVN = false, m_bNoDataSN = false, m_bNoDataNN = false;

signals:
    void TrMenu(QPointF pos, QString key);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
};

// The look of an element without regime values: a thin grey dotted outline
// and no fill, which no colouring mode uses for anything else.
QPen noDataPen();

class RegimTextItem : public QGraphicsTextItem {
public:
    RegimTextItem();
    int type() const override { return RegimItem::Text; }
};

// A box of label lines next to an element; its size is known only after
// its first paint, which measures the text.
class TextMS : public QGraphicsItem {
public:
    TextMS();
    ~TextMS() override;
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

    float m_fWidth = 100;
    float m_fLineHeight = 12;
    QStringList m_Lines;
    QColor m_Color;
    QFont m_Font;
};
