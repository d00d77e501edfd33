#pragma once
// The loss archive browser: pick a method and a year, tick periods, then show
// their summed report, export it as a workbook, or prune the archive.

#include "arxivreport.h"
#include "ui_cdlgarxiv.h"

#include <QByteArray>
#include <QDialog>
#include <QSet>
#include <QVector>
#include <functional>

class CDlgArxiv : public QDialog, public Ui_CDlgArxiv {
    Q_OBJECT
public:
    // parent: the main window.
    explicit CDlgArxiv(QWidget* parent);
    ~CDlgArxiv() override;

    const QVector<RaionPot>& records() const { return m_Arxiv; }
    // The archive as it is now; periods still held stay ticked.
    void followArchive();
    const ShablonTable& workTable() const { return m_Table; }
    // What a tick or the current row stands on: a readable record's year,
    // period and method; an unreadable one's kept text (see lineKey).
    static QByteArray readableKey(int year, int period, int type);
    // The identity of what a row of the period table stands for.
    QByteArray lineKey(int row) const;
    QSet<QByteArray> tickedKeys() const;

public slots:
    void slot_showArxiv();
    void slot_showExcel();
    bool slot_delRow();
    void slot_EraseArxiv();
    void slot_MetodComboChanged(int row);

private:
    void LoadArxiv();
    void ReadArxiv();
    // What the user marked, by identity: the ticked rows, the current row
    // and its column.
    struct Marks {
        QSet<QByteArray> ticked;
        QByteArray current;
        int column = 0;
    };
    Marks takeMarks() const;
    // Fills the period table for the list and puts the marks back on the
    // rows of their records.
    void refill(const Marks& marks);
    // Rewrites the archive from the list; false (file as it was) on failure.
    bool SaveDelArxiv(const Marks& marks);

    QString arxivPath() const;
    void clearMarks();
    // Marks the records of the ticked rows: the readable ones of a ticked
    // period of the filter, and each ticked unreadable one. Only the periods
    // of readable records go into periodText. Returns their count.
    int selectRecords(QString* periodText = nullptr);
    // Sums the selection into m_Table; the period text and n come back.
    bool prepareReport(QString& periodText, int& n);
    // Removes the chosen records (given each with its identity) from the
    // archive as it is on disk now; true when the file was rewritten.
    bool removeRecords(const std::function<bool(const RaionPot&, const QByteArray&)>& chosen);
    // A year the year box can be set to.
    bool yearShown(int year) const;

    // A row of the period table: the readable records of a period of the
    // filter (record -1), or one unreadable record, beside the period it
    // fits or, fitting none (period -1), under the thirteen.
    struct Line {
        int period;
        int record;
    };

    QWidget* m_pParent = nullptr;
    ShablonTable m_Table;
    int m_Year = 0;
    int m_Metod = 0;
    QVector<RaionPot> m_Arxiv;
    QVector<QByteArray> m_Keys; // identity of each record of m_Arxiv
    QVector<Line> m_Lines;
};
