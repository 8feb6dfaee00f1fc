/*
 * Turns a spreadsheet sheet into a printable table and drives its printing. build() copies and
 * converts the texts, then derives column widths, row heights and page ranges in that order, since
 * wrapping depends on the widths and paging on the heights. paintPage() works from those stored
 * results in points, so the preview and the printer can share it by scaling their painters first.
 * ExcelPrintRun moves a cursor over a range of pages, from begin() through paintSome() to finish()
 * or cancel().
 */
#include "features/dashboard/ops/excel_print.h"

#include "core/planilha/excel_processamento.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

// Measuring and drawing share these flags; if they differed, a drawn text could need more lines
// than its row was given.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
// A column without a relative width in the sheet's table shares the page by its natural width,
// capped so that one long text cannot squeeze the others.
constexpr double kNaturalCap = 120;

// Wraps at blanks; a word wider than its cell is broken where it must (a narrow column would
// otherwise cut it).
int wrapFlags(const QFontMetricsF &fm, const QString &text, double width)
{
    // One word that is too wide decides the flags for the whole text, so the search stops at the
    // first.
    for (const QStringView word : QStringView(text).split(u' ', Qt::SkipEmptyParts)) {
        if (fm.horizontalAdvance(word.toString()) > width) {
            return kTextFlags | Qt::TextWrapAnywhere;
        }
    }
    return kTextFlags;
}

double wrappedHeight(const QFontMetricsF &fm, const QString &text, double width)
{
    if (text.isEmpty()) {
        // An empty cell still counts as one line, so a row of empty cells keeps a normal height.
        return fm.height();
    }
    // A text without a line break that fits the width is one line; the costlier layout below is
    // skipped for it.
    if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= width) {
        return fm.height();
    }
    // The height of 1e6 acts as no limit, so the returned rectangle is as tall as the wrapped
    // text.
    return fm.boundingRect(QRectF(0, 0, width, 1e6), wrapFlags(fm, text, width), text).height();
}

} // namespace

// The size is set in pixels because the painter is scaled to one unit per point: 7 pixels come out
// as 7 points on screen and on paper. A point size would be scaled by the device's resolution a
// second time. Without hinting, the widths measured here hold closely at other scales.
QFont ExcelPrintLayout::bodyFont()
{
    QFont f(QStringLiteral("Lexend"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(static_cast<int>(kFontSize));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont ExcelPrintLayout::titleFont()
{
    QFont f = bodyFont();
    f.setBold(true);
    return f;
}

// Row 0 of the sheet becomes the titles and the rows from 1 on the body. The layout is filled
// while still private to this call and handed out as const, so threads can share it afterwards.
std::shared_ptr<const ExcelPrintLayout>
ExcelPrintLayout::build(const Sheet &sheet, const QString &sheetName, const QTimeZone &local)
{
    auto layout = std::make_shared<ExcelPrintLayout>();
    const int cols = sheet.columnCount();
    for (int c = 0; c < cols; ++c) {
        layout->_titles.append(planilha::limparTitulo(sheet.text(c, 0)));
    }
    // For a sheet without rows the count would be -1, which as a size_t is a huge number; max()
    // turns it into 0.
    layout->_rows.reserve(static_cast<std::size_t>(std::max(0, sheet.rowCount() - 1)));
    for (int r = 1; r < sheet.rowCount(); ++r) {
        QStringList cells;
        cells.reserve(cols);
        for (int c = 0; c < cols; ++c) {
            cells.append(planilha::textoImpresso(sheetName, c, sheet.text(c, r), local));
        }
        layout->_rows.push_back(std::move(cells));
    }

    // Column widths: every column is a share of the usable width. Columns of the sheet's table
    // take their number; the others their natural width converted to the same unit.
    const QFontMetricsF body(bodyFont());
    const QFontMetricsF title(titleFont());
    const double usable = kPageWidth - 2 * kMargin;
    double tableSum = 0;
    for (int c = 0;; ++c) {
        const double w = planilha::larguraImpressao(sheetName, c);
        if (w <= 0) {
            break;
        }
        tableSum += w;
    }
    const double pointsPerUnit = usable / tableSum;
    std::vector<double> weights(static_cast<std::size_t>(cols), 0);
    for (int c = 0; c < cols; ++c) {
        const double w = planilha::larguraImpressao(sheetName, c);
        if (w > 0) {
            weights[static_cast<std::size_t>(c)] = w;
            continue;
        }
        double natural = title.horizontalAdvance(layout->_titles.at(c));
        for (const QStringList &row : layout->_rows) {
            natural = std::max(natural, body.horizontalAdvance(row.at(c)));
            // Once the cap is reached, further rows cannot change the result.
            if (natural >= kNaturalCap) {
                break;
            }
        }
        // A widest text of 60 points gives 70 with the padding; one of 115 gives 125 and is cut to
        // 120.
        natural = std::min(natural + 2 * kPadding, kNaturalCap);
        weights[static_cast<std::size_t>(c)] = natural / pointsPerUnit;
    }
    double sum = 0;
    for (double w : weights) {
        sum += w;
    }
    layout->_widths.resize(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        // The weights are scaled to fill the usable 587.28 points: two columns weighing 2 and 6
        // get 146.82 and 440.46.
        layout->_widths[static_cast<std::size_t>(c)] =
            sum > 0 ? usable * weights[static_cast<std::size_t>(c)] / sum : 0;
    }

    // Row heights, measured once.
    auto rowHeight = [&](const QStringList &cells, const QFontMetricsF &fm) {
        double h = fm.height();
        for (int c = 0; c < cells.size(); ++c) {
            // A column no wider than its padding would leave zero or a negative width to wrap in.
            const double inner =
                std::max(1.0, layout->_widths[static_cast<std::size_t>(c)] - 2 * kPadding);
            h = std::max(h, wrappedHeight(fm, cells.at(c), inner));
        }
        // Rounded up so that the text is not short of a fraction of a point: 9.2 of text plus 10
        // of padding gives 20.
        return std::ceil(h + 2 * kPadding);
    };
    layout->_titleHeight = rowHeight(layout->_titles, title);
    layout->_heights.reserve(layout->_rows.size());
    for (const QStringList &row : layout->_rows) {
        layout->_heights.push_back(rowHeight(row, body));
    }

    // Pages: the title row, then as many rows as fit; a row taller than a page gets one alone.
    const double usableHeight = kPageHeight - 2 * kMargin;
    const int n = static_cast<int>(layout->_rows.size());
    int start = 0;
    // The body runs at least once, so a sheet without body rows still gets one page, with the
    // title row alone.
    do {
        double y = layout->_titleHeight;
        int end = start;
        // The test `end == start` takes the first row whatever its height; without it a row taller
        // than the page would keep the loop from advancing. With a title and rows of 20 points, 40
        // rows fit: they end at 820 of 833.89, and a 41st would end at 840.
        while (end < n && (end == start ||
                           y + layout->_heights[static_cast<std::size_t>(end)] <= usableHeight)) {
            y += layout->_heights[static_cast<std::size_t>(end)];
            ++end;
        }
        layout->_pages.push_back(Page{start, end});
        start = end;
    } while (start < n);
    return layout;
}

double ExcelPrintLayout::tableWidth() const
{
    double w = 0;
    for (double c : _widths) {
        w += c;
    }
    return w;
}

// Uses the fonts, padding and wrap flags that build() measured with, so `height` must be the
// height stored for these same cells.
void ExcelPrintLayout::paintRow(QPainter &painter, const QStringList &cells, double y,
                                double height, bool title) const
{
    double x = kMargin;
    const QFont font = title ? titleFont() : bodyFont();
    const QFontMetricsF fm(font);
    painter.setFont(font);
    for (int c = 0; c < cells.size(); ++c) {
        const double w = _widths[static_cast<std::size_t>(c)];
        const QRectF cell(x, y, w, height);
        if (title) {
            painter.fillRect(cell, QColor(0xE0, 0xE0, 0xE0));
        }
        painter.setPen(QPen(Qt::black, 0.5));
        painter.drawRect(cell);
        painter.setPen(Qt::black);
        const QRectF inner = cell.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        painter.drawText(inner, wrapFlags(fm, cells.at(c), inner.width()), cells.at(c));
        x += w;
    }
}

// A page number out of range paints nothing. The painter's state is restored at the end, whatever
// the caller had set.
void ExcelPrintLayout::paintPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= pageCount()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const Page &p = _pages[static_cast<std::size_t>(page)];
    double y = kMargin;
    paintRow(painter, _titles, y, _titleHeight, true);
    y += _titleHeight;
    for (int r = p.firstRow; r < p.endRow; ++r) {
        const double h = _heights[static_cast<std::size_t>(r)];
        painter.save();
        // Keeps a row taller than the page out of the bottom margin. The save and restore around
        // it bring back the caller's clip.
        painter.setClipRect(QRectF(0, 0, kPageWidth, kPageHeight - kMargin));
        paintRow(painter, _rows[static_cast<std::size_t>(r)], y, h, false);
        painter.restore();
        y += h;
    }
    painter.restore();
}

// Also answers false when the job started but could not be ended properly.
bool ExcelPrintLayout::print(QPrinter &printer, int from, int to) const
{
    // The run keeps the layout alive through a shared pointer; this layout outlives the call.
    ExcelPrintRun run(std::shared_ptr<const ExcelPrintLayout>(this, [](const ExcelPrintLayout *) {}),
                      printer, from, to);
    if (!run.begin()) {
        return false;
    }
    while (run.paintSome(1000)) {
    }
    return run.finish();
}

// Brings the range inside the layout. With 5 pages, from 7 becomes 4, to -1 or 9 becomes 4, and
// from 3 with to 1 prints page 3 alone.
ExcelPrintRun::ExcelPrintRun(std::shared_ptr<const ExcelPrintLayout> layout, QPrinter &printer,
                             int from, int to)
    : _layout(std::move(layout)), _printer(printer)
{
    const int last = std::max(0, _layout->pageCount() - 1);
    _from = std::clamp(from, 0, last);
    _to = to < 0 || to > last ? last : std::max(to, _from);
    _next = _from;
}

// A painter still active here means that neither finish() nor cancel() ran, so the unfinished job
// is dropped.
ExcelPrintRun::~ExcelPrintRun()
{
    if (_painter && _painter->isActive()) {
        cancel();
    }
}

bool ExcelPrintRun::begin()
{
    // Must come before the painter starts: the origin is then the corner of the paper, not of the
    // printable area.
    _printer.setFullPage(true); // the layout draws its own margins
    _painter = std::make_unique<QPainter>();
    if (!_painter->begin(&_printer)) {
        _painter.reset();
        return false;
    }
    // One unit of the painter = one point of the page.
    const QRectF paper = _printer.paperRect(QPrinter::DevicePixel);
    // At 1200 dpi this is about 16.7 device pixels per point.
    const double scale = paper.width() / ExcelPrintLayout::kPageWidth;
    _painter->scale(scale, scale);
    return true;
}

// The budget is checked after a page is painted, so a page that takes longer is still completed
// and a budget of 0 paints one. Also answers false when no job is active.
bool ExcelPrintRun::paintSome(int budgetMs)
{
    if (!_painter || !_painter->isActive()) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    do {
        if (_next > _to) {
            return false;
        }
        // Starting the painter has already opened the first page; a newPage() before it would
        // print a blank sheet.
        if (_next > _from) {
            _printer.newPage();
        }
        _layout->paintPage(*_painter, _next);
        ++_next;
    } while (clock.elapsed() < budgetMs);
    return _next <= _to;
}

bool ExcelPrintRun::finish()
{
    if (!_painter) {
        return false;
    }
    const bool ok = _painter->end();
    _painter.reset();
    return ok;
}

// abort() comes before end(), because ending the painter would hand the job over. The PDF is
// removed last, once the painter no longer writes to it. A second call does nothing.
void ExcelPrintRun::cancel()
{
    if (!_painter) {
        return;
    }
    _printer.abort();
    _painter->end();
    _painter.reset();
    if (_printer.outputFormat() == QPrinter::PdfFormat && !_printer.outputFileName().isEmpty()) {
        QFile::remove(_printer.outputFileName());
    }
}
