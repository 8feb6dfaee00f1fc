#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMetaType>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

// One month of a calendar, drawn as a grid of days (weeks start on Sunday), with the month
// and year above it and buttons to the previous and next month. Days outside [first, last]
// cannot be chosen. It shows a selection (one day, or a range from `start` to `end`) and
// reports each chosen day; what a choice means is up to its owner (a single-date picker takes
// the day, a range picker takes two).
//
// Keyboard: arrows move the focused day (across months), Page Up / Page Down change the month,
// Home / End go to the month's first / last day, Enter or Space choose the focused day. Its
// accessible description names the focused day.
class CalendarMonthView : public QWidget {
    Q_OBJECT
public:
    // `today` is marked with a ring (the caller reads it from its clock).
    CalendarMonthView(QDate first, QDate last, QDate today, QWidget *parent = nullptr);

    void setMonth(int year, int month);
    [[nodiscard]] QDate shownMonth() const { return _month; }
    void setSelection(std::optional<QDate> start, std::optional<QDate> end);
    void setFocusedDay(QDate day);
    [[nodiscard]] QDate focusedDay() const { return _focused; }
    [[nodiscard]] bool isSelectable(QDate day) const;
    // Where the cell of `day` is drawn (invalid when the day is not in the shown month).
    [[nodiscard]] QRect dayRect(QDate day) const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void dayChosen(QDate day);
    void monthChanged(QDate firstOfMonth);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] QRect gridRect() const;
    void describeFocused();
    [[nodiscard]] QDate dayAt(QPoint pos) const;
    void moveFocus(QDate day);

    QDate _first;
    QDate _last;
    QDate _month; // the first day of the shown month
    QDate _focused;
    QDate _today;
    std::optional<QDate> _start;
    std::optional<QDate> _end;
    QPushButton *_prev;
    QPushButton *_next;
    QLabel *_title;
};

// A range of whole days, first to last (inclusive).
struct DayRange {
    QDate first;
    QDate last;
    friend bool operator==(const DayRange &, const DayRange &) = default;
};
Q_DECLARE_METATYPE(DayRange)

// The period picker: an in-window dialog with a calendar on which a range is chosen with two
// clicks (the first day, then the last; a click before the first starts again there), the range
// highlighted, and "Cancelar" / "OK". OK with only a first day picks that one day.
class DateRangePicker : public QWidget {
    Q_OBJECT
public:
    // Opens the picker over the window of `anchor` and waits: the chosen range, or std::nullopt
    // when cancelled.
    static QCoro::Task<std::optional<DayRange>>
    pick(QWidget *anchor, std::optional<DayRange> initial, QDate first, QDate last, QDate today);
    // Opens the picker and answers it at once (tests drive it); await its host's result.
    static DateRangePicker *open(QWidget *anchor, std::optional<DayRange> initial, QDate first,
                                 QDate last, QDate today);

    [[nodiscard]] class OverlayDialog *host() const { return _host; }
    [[nodiscard]] CalendarMonthView *calendar() const { return _calendar; }
    [[nodiscard]] std::optional<QDate> start() const { return _start; }
    [[nodiscard]] std::optional<QDate> end() const { return _end; }
    [[nodiscard]] QPushButton *okButton() const { return _ok; }
    void choose(QDate day);
    void confirm();

private:
    DateRangePicker(std::optional<DayRange> initial, QDate first, QDate last, QDate today,
                    class OverlayDialog *host);
    void refresh();

    class OverlayDialog *_host;
    CalendarMonthView *_calendar;
    QLabel *_summary;
    QPushButton *_ok;
    std::optional<QDate> _start;
    std::optional<QDate> _end;
};
