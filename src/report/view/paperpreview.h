#pragma once
// The print preview: the pages of a printout one below the other, painted
// only as they come into view, while the rest of a long page is laid out
// meanwhile. From here the user turns the paper, zooms and prints.

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPrinter>

class PaperBook;
class QAction;
class QLabel;
class QScrollBar;
class QSpinBox;
class QTimer;

class PaperPreview : public QDialog {
    Q_OBJECT
public:
    PaperPreview(PaperBook& book, bool landscape, QWidget* parent = nullptr);
    ~PaperPreview() override;

    // A page as the preview shows it: the whole sheet of paper, at `zoom`
    // times the printer's own pixels.
    static QImage pageImage(PaperBook& book, const QPrinter& printer, int index, qreal zoom);

    QPrinter& printer() { return m_Printer; }
    // The page in view, from 1.
    int currentPage() const;
    void showPage(int page);

private:
    void setPaper();
    void layMore();
    void updatePages();
    void setZoom(qreal zoom);
    void refit();
    void fitWidth();
    void fitPage();
    void print();
    QSizeF sheetSize() const;
    int pageStep() const;
    void paintPages(QPainter& p);
    void rangeChanged();

    PaperBook& m_Book;
    QPrinter m_Printer{QPrinter::ScreenResolution};
    class View;
    View* m_View = nullptr;
    QSpinBox* m_Page = nullptr;
    QLabel* m_Count = nullptr;
    QTimer* m_More = nullptr;
    qreal m_Zoom = 1;
    enum class Fit { None, Width, Page } m_Fit = Fit::Width;
    QHash<int, QImage> m_Images;
    QList<int> m_Recent;
};
