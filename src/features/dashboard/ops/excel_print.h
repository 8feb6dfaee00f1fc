#pragma once

#include "core/planilha/workbook.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

// A sheet laid out as a printed table on A4 portrait pages (4-point margins): the title row on
// #E0E0E0 in bold 7-point text, repeated on every page, the body in 7-point text wrapping inside
// its cell, thin black borders, 5-point padding. Row heights are measured once when the layout
// is built (in a worker thread); a page is painted only when asked for, so a sheet of thousands
// of pages costs no more than the pages actually shown or printed.
class ExcelPrintLayout {
public:
    static constexpr double kPageWidth = 595.28; // A4 in points
    static constexpr double kPageHeight = 841.89;
    static constexpr double kMargin = 4;
    static constexpr double kPadding = 5;
    static constexpr double kFontSize = 7;

    // Lays out a copy of the sheet's texts (titles cleaned, body cells transformed by column and
    // sheet name). Safe to call from a worker thread.
    static std::shared_ptr<const ExcelPrintLayout>
    build(const Sheet &sheet, const QString &sheetName,
          const QTimeZone &local = QTimeZone::systemTimeZone());

    [[nodiscard]] int pageCount() const { return static_cast<int>(_pages.size()); }
    [[nodiscard]] const std::vector<double> &columnWidths() const { return _widths; }
    [[nodiscard]] double tableWidth() const;
    [[nodiscard]] const QStringList &titles() const { return _titles; }

    // Paints page `page` (from 0) with the painter in points, the page's top-left at (0, 0).
    void paintPage(QPainter &painter, int page) const;
    // Prints pages [from, to] (from 0, inclusive) to a printer set up for A4 with the margins;
    // answers false when the printer could not start.
    bool print(QPrinter &printer, int from = 0, int to = -1) const;

    [[nodiscard]] static QFont bodyFont();
    [[nodiscard]] static QFont titleFont();

private:
    struct Page {
        int firstRow; // index into _rows
        int endRow;
    };
    void paintRow(QPainter &painter, const QStringList &cells, double y, double height,
                  bool title) const;

    QStringList _titles;
    std::vector<QStringList> _rows;
    std::vector<double> _widths;
    std::vector<double> _heights;
    double _titleHeight = 0;
    std::vector<Page> _pages;
};
