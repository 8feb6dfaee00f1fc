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
    // Prints pages [from, to] (from 0, inclusive) to a printer set up for A4 with the margins,
    // all at once; answers false when the printer could not start. The window prints through
    // ExcelPrintRun instead, which lets the event loop run between pages.
    bool print(QPrinter &printer, int from = 0, int to = -1) const;

    [[nodiscard]] static QFont bodyFont();
    [[nodiscard]] static QFont titleFont();

private:
    friend class ExcelPrintRun;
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

// One print job of a layout, painted a few pages at a time so that the caller can return to the
// event loop between them (a sheet of 50 000 rows makes some 1 100 pages): begin(), then
// paintSome() until it answers false, then finish(); or cancel() at any point.
class ExcelPrintRun {
public:
    // Pages [from, to] (from 0, inclusive; to < 0: the last page) onto `printer`, which the run
    // sets up to print the full page (the layout draws its own margins).
    ExcelPrintRun(std::shared_ptr<const ExcelPrintLayout> layout, QPrinter &printer, int from = 0,
                  int to = -1);
    ~ExcelPrintRun();
    ExcelPrintRun(const ExcelPrintRun &) = delete;
    ExcelPrintRun &operator=(const ExcelPrintRun &) = delete;

    // Starts the job; false when the printer could not start.
    bool begin();
    // Paints pages for about `budgetMs` (at least one); answers whether pages remain.
    bool paintSome(int budgetMs);
    // Ends the job (the printer or the file receives it); false when the printer failed.
    bool finish();
    // Stops the job: the printer is asked to drop it, and a PDF file being written is removed.
    // Where a printer cannot drop a job, the pages painted so far are all it receives.
    void cancel();

    [[nodiscard]] int pagesDone() const { return _next - _from; }
    [[nodiscard]] int pageTotal() const { return _to - _from + 1; }

private:
    std::shared_ptr<const ExcelPrintLayout> _layout;
    QPrinter &_printer;
    std::unique_ptr<QPainter> _painter;
    int _from;
    int _to;
    int _next;
};
