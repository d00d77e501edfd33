#pragma once
// Our only door to XLSX workbooks: XlsxWriter builds a new workbook,
// XlsxReader reads cell values back. Rows and columns count from 1.
// The zip and spreadsheet libraries stay inside xlsxbook.cpp.

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

struct XlsxFormat {
    enum HAlign { HNone, Left, Center, Right };
    enum VAlign { VNone, Top, VCenter, Bottom };
    enum Border { NoBorder, Thin, Medium, Thick };
    bool bold = false;
    double fontSize = 0;   // points; 0 keeps the workbook's default
    QString fontName;      // empty keeps the default
    QColor fontColor;      // invalid keeps the default
    HAlign align = HNone;
    VAlign vAlign = VNone;
    bool wrap = false;
    enum Side { LeftSide = 1, RightSide = 2, TopSide = 4, BottomSide = 8, AllSides = 15 };
    Border border = NoBorder; // style of the sides named in borderSides
    int borderSides = AllSides;
    QColor fill;           // solid fill when valid
    QString numFormat;     // e.g. "0.000"; empty: General
};

class XlsxWriter {
public:
    XlsxWriter();
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Index of the new sheet, or -1 when the name is not allowed (empty,
    // longer than 31 characters, one of []:*?/\ or already taken).
    int addSheet(const QString& name);
    int sheetCount() const;
    // The sheet shown when the workbook is opened (the first by default).
    void setActiveSheet(int sheet);
    // Handle for the write calls; -1 is the default format.
    int addFormat(const XlsxFormat& f);
    // Width in characters of the default font.
    bool setColumnWidth(int sheet, int col, double width, int format = -1);
    bool setRowHeight(int sheet, int row, double points, int format = -1);
    bool writeText(int sheet, int row, int col, const QString& text, int format = -1);
    bool writeNumber(int sheet, int row, int col, double value, int format = -1);
    bool mergeCells(int sheet, int firstRow, int firstCol, int lastRow, int lastCol,
                    const QString& text, int format = -1);

    // Writes the workbook to path through a safe replace: on failure the old
    // file stays as it was. A failed cell write above also fails the save.
    // The writer is finished afterwards.
    bool save(const QString& path);
    QString errorString() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct XlsxCell {
    QString text;        // numbers as text: whole numbers in plain digits
    bool isNumber = false;
    double number = 0;
};

struct XlsxSheet {
    QString name;
    int maxRow = 0;
    int maxCol = 0;
    QHash<quint64, XlsxCell> cells; // key: row << 32 | col

    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    // "" for an empty or absent cell.
    QString text(int row, int col) const;
    const XlsxCell* cell(int row, int col) const;
};

class XlsxReader {
public:
    XlsxReader();
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    // False when the file is not a workbook we can read.
    bool open(const QString& path);
    QString errorString() const;
    QStringList sheetNames() const;
    int activeSheet() const;
    int sheetIndex(const QString& name) const; // -1 when absent
    // Reads the cell values of one sheet; false when it cannot be read.
    bool readSheet(int index, XlsxSheet& out);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Text of a number cell: whole numbers without exponent or fraction.
QString xlsxNumberText(double value);
