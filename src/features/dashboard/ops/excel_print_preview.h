#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class ExcelPrintLayout;
class QLabel;
class QPrinter;
class QPushButton;

// The print preview of a laid-out sheet: one A4 page at a time, painted when shown, with page
// navigation and "Imprimir", which opens the platform print dialog (printer, pages, copies, or
// a PDF file) and prints the chosen pages a few at a time, with a progress dialog that can cancel
// the job while the window stays responsive.
class ExcelPrintPreview : public QWidget {
    Q_OBJECT
public:
    // Opens the preview in a dialog over the window of `anchor`.
    static ExcelPrintPreview *open(QWidget *anchor, std::shared_ptr<const ExcelPrintLayout> layout,
                                   QString jobName);

    ExcelPrintPreview(std::shared_ptr<const ExcelPrintLayout> layout, QString jobName,
                      QWidget *parent = nullptr);

    [[nodiscard]] int page() const { return _page; }
    void setPage(int page);

    [[nodiscard]] bool isPrinting() const { return _printing; }

Q_SIGNALS:
    // A print job started (true) or ended, printed or not (false).
    void printingChanged(bool printing);

private:
    void _setPrinting(bool printing);
    QCoro::Task<void> _imprimir();
    QCoro::Task<void> _imprimirPaginas(std::shared_ptr<QPrinter> printer, int from, int to);

    std::shared_ptr<const ExcelPrintLayout> _layout;
    QString _jobName;
    int _page = 0;
    bool _printing = false;
    QWidget *_view;
    QLabel *_pageLabel;
    QPushButton *_previous;
    QPushButton *_next;
};
