#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class ExcelPrintLayout;
class QLabel;
class QPushButton;

// The print preview of a laid-out sheet: one A4 page at a time, painted when shown, with page
// navigation and "Imprimir", which opens the platform print dialog (printer, pages, copies, or
// a PDF file) and prints the chosen pages.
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

private:
    QCoro::Task<void> _imprimir();

    std::shared_ptr<const ExcelPrintLayout> _layout;
    QString _jobName;
    int _page = 0;
    QWidget *_view;
    QLabel *_pageLabel;
    QPushButton *_previous;
    QPushButton *_next;
};
