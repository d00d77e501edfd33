#pragma once
// The loss archive browser: pick a method and a year, tick periods, then show
// their summed report, export it as a workbook, or prune the archive.

#include "arxivreport.h"
#include "ui_cdlgarxiv.h"

#include <QDialog>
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

public slots:
    void slot_showArxiv();
    void slot_showExcel();
    bool slot_delRow();
    void slot_EraseArxiv();
    void slot_MetodComboChanged(int row);

private:
    void LoadArxiv();
    void ReadArxiv();
    // Rewrites the archive from the list; false (file as it was) on failure.
    bool SaveDelArxiv();

    QString arxivPath() const;
    void clearMarks();
    // Marks the records of the ticked rows: the readable ones of a ticked
    // period of the filter, and each ticked unreadable one. Only the periods
    // of readable records go into periodText. Returns their count.
    int selectRecords(QString* periodText = nullptr);
    // Sums the selection into m_Table; the period text and n come back.
    bool prepareReport(QString& periodText, int& n);
    // Removes the chosen records from the archive as it is on disk now;
    // true when the file was rewritten.
    bool removeRecords(const std::function<bool(const RaionPot&)>& chosen);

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
    QVector<Line> m_Lines;
};
