/*
 * Lets the user choose a span of days in an overlay dialog with a hand-painted month grid. pick()
 * opens the dialog through open() and awaits its result. The calendar reports a chosen day by
 * dayChosen, choose() turns such days into a start and an end, refresh() shows them, and confirm()
 * hands the DayRange to the host. CalendarMonthView keeps the shown month and the focused day in
 * step: setMonth() brings the focus into the month, moveFocus() brings the month to the focus, and
 * both are bounded by _first and _last.
 */
#include "core/widgets/date_range_picker.h"

#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCell = 40;
constexpr int kHeader = 44;   // month title and buttons
constexpr int kWeekdays = 28; // weekday initials
const QColor kRange(0x2C, 0x3E, 0x50, 30);

QLocale ptBR()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

} // namespace

// --- CalendarMonthView ------------------------------------------------------------------------

CalendarMonthView::CalendarMonthView(QDate first, QDate last, QDate today, QWidget *parent)
    : QWidget(parent), _first(first), _last(last), _today(today)
{
    setObjectName(QStringLiteral("CalendarMonthView"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Calendário"));
    _prev = ui::iconButton(QStringLiteral("chevron_left"), Colors::primary,
                           QStringLiteral("Mês anterior"), 36, this);
    _next = ui::iconButton(QStringLiteral("chevron_right"), Colors::primary,
                           QStringLiteral("Próximo mês"), 36, this);
    _prev->setFocusPolicy(Qt::NoFocus); // the grid takes the keys; Page Up / Down change months
    _next->setFocusPolicy(Qt::NoFocus);
    _title = ui::label(QString(), 16, QFont::DemiBold, Colors::primary, this);
    _title->setObjectName(QStringLiteral("CalendarMonthTitle"));
    _title->setAlignment(Qt::AlignCenter);
    // The buttons move the focused day and let the month follow. addMonths() shortens the day
    // where needed, so from 31 January the next step lands on the last day of February.
    connect(_prev, &QPushButton::clicked, this, [this] { moveFocus(_focused.addMonths(-1)); });
    connect(_next, &QPushButton::clicked, this, [this] { moveFocus(_focused.addMonths(1)); });
    // Without a valid today the calendar opens at _first. clamp() needs _first not to be later
    // than _last. The focus is set before setMonth(), which compares it with the month to show.
    _focused = std::clamp(_today.isValid() ? _today : _first, _first, _last);
    setMonth(_focused.year(), _focused.month());
    // setMonth() describes the day only when it has to move the focus, which already lies in this
    // month, so the first description is set here.
    describeFocused();
}

void CalendarMonthView::describeFocused()
{
    // The grid is drawn, not made of widgets: a screen reader learns the day the keys are on
    // from the calendar's description ("Dia em foco: quinta-feira, 3 de dezembro de 2026").
    const QString text = QStringLiteral("Dia em foco: ") +
                         ptBR().toString(_focused, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
    // A move stopped at a limit, such as Left on _first, leaves the day as it was, and the
    // description is then not set again.
    if (accessibleDescription() != text) {
        setAccessibleDescription(text);
    }
}

void CalendarMonthView::setMonth(int year, int month)
{
    QDate m(year, month, 1);
    const QDate lo(_first.year(), _first.month(), 1);
    const QDate hi(_last.year(), _last.month(), 1);
    // The limits are compared as first days of their months, so a month that is only partly
    // allowed can still be shown: with _first on 15 March, March is reachable.
    m = std::clamp(m, lo, hi);
    const bool changed = m != _month;
    _month = m;
    QString title = ptBR().toString(_month, QStringLiteral("MMMM 'de' yyyy"));
    if (!title.isEmpty()) {
        // Month names are lower case in Portuguese, so only the first letter is raised, as in
        // "Dezembro de 2026".
        title[0] = title[0].toUpper();
    }
    _title->setText(title);
    _prev->setEnabled(_month > lo);
    _next->setEnabled(_month < hi);
    // Keeps the day number when the month changes under the focus, cut to the month's length and
    // then to the limits: 31 becomes 30 in April. Coming from moveFocus() the focus is already in
    // the month, and this is skipped.
    if (_focused.year() != _month.year() || _focused.month() != _month.month()) {
        _focused = std::clamp(
            QDate(_month.year(), _month.month(), std::min(_focused.day(), _month.daysInMonth())),
            _first, _last);
        describeFocused();
    }
    update();
    // Sent last, so that a slot finds the month, the title and the focus already in agreement.
    if (changed) {
        Q_EMIT monthChanged(_month);
    }
}

void CalendarMonthView::setSelection(std::optional<QDate> start, std::optional<QDate> end)
{
    _start = start;
    _end = end;
    update();
}

void CalendarMonthView::setFocusedDay(QDate day)
{
    moveFocus(day);
}

bool CalendarMonthView::isSelectable(QDate day) const
{
    return day.isValid() && day >= _first && day <= _last;
}

QSize CalendarMonthView::sizeHint() const
{
    // Six rows cover the longest case: a month of 31 days that starts on a Saturday needs 6 + 31 =
    // 37 cells. The hint comes to 288 by 312.
    return {7 * kCell + 8, kHeader + kWeekdays + 6 * kCell};
}

QRect CalendarMonthView::gridRect() const
{
    const int w = 7 * kCell;
    return QRect((width() - w) / 2, kHeader + kWeekdays, w, 6 * kCell);
}

QRect CalendarMonthView::dayRect(QDate day) const
{
    if (!day.isValid() || day.year() != _month.year() || day.month() != _month.month()) {
        return {};
    }
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, and the remainder turns Sunday into 0.
    // In a month that starts on a Tuesday the offset is 2, so day 20 has index 21: row 3, column
    // 0.
    const int offset = _month.dayOfWeek() % 7; // Sunday first
    const int index = offset + day.day() - 1;
    const QRect g = gridRect();
    return QRect(g.left() + (index % 7) * kCell, g.top() + (index / 7) * kCell, kCell, kCell);
}

QDate CalendarMonthView::dayAt(QPoint pos) const
{
    const QRect g = gridRect();
    if (!g.contains(pos)) {
        return {};
    }
    // The inverse of dayRect(): row 3, column 0 is index 21, and with an offset of 2 that is day
    // 20. Blank cells before day 1 or after the last day give a null date.
    const int index = ((pos.y() - g.top()) / kCell) * 7 + (pos.x() - g.left()) / kCell;
    const int day = index - _month.dayOfWeek() % 7 + 1;
    if (day < 1 || day > _month.daysInMonth()) {
        return {};
    }
    return QDate(_month.year(), _month.month(), day);
}

void CalendarMonthView::moveFocus(QDate day)
{
    if (!day.isValid()) {
        return;
    }
    // A target outside the limits is pulled to the nearest one rather than refused, so Page Down
    // close to the end lands on _last. The focus must change before setMonth() is called, which
    // would otherwise carry the old day number into the new month.
    _focused = std::clamp(day, _first, _last);
    if (_focused.year() != _month.year() || _focused.month() != _month.month()) {
        setMonth(_focused.year(), _focused.month());
    }
    describeFocused();
    update();
}

void CalendarMonthView::mousePressEvent(QMouseEvent *event)
{
    const QDate day = dayAt(event->position().toPoint());
    // A click beside the days gives a null date, which isSelectable() refuses along with days
    // outside the limits.
    if (event->button() == Qt::LeftButton && isSelectable(day)) {
        // dayAt() returns only days of the shown month, so the focus can be set without
        // setMonth().
        _focused = day;
        describeFocused();
        setFocus(Qt::MouseFocusReason);
        Q_EMIT dayChosen(day);
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CalendarMonthView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocus(_focused.addDays(-1));
        break;
    case Qt::Key_Right:
        moveFocus(_focused.addDays(1));
        break;
    case Qt::Key_Up:
        moveFocus(_focused.addDays(-7));
        break;
    case Qt::Key_Down:
        moveFocus(_focused.addDays(7));
        break;
    case Qt::Key_PageUp:
        moveFocus(_focused.addMonths(-1));
        break;
    case Qt::Key_PageDown:
        moveFocus(_focused.addMonths(1));
        break;
    case Qt::Key_Home:
        moveFocus(QDate(_month.year(), _month.month(), 1));
        break;
    case Qt::Key_End:
        moveFocus(QDate(_month.year(), _month.month(), _month.daysInMonth()));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (isSelectable(_focused)) {
            Q_EMIT dayChosen(_focused);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns before accept(), so keys the grid has no use for can travel on to the parent.
        // Enter and Space are accepted below and choose a day here instead of reaching the dialog.
        return;
    }
    event->accept();
}

void CalendarMonthView::resizeEvent(QResizeEvent *)
{
    // Header: previous, title, next.
    _prev->move(4, (kHeader - _prev->height()) / 2);
    _next->move(width() - _next->width() - 4, (kHeader - _next->height()) / 2);
    // 40 on each side is the button's 36 plus its margin of 4, which keeps the title clear of both
    // buttons.
    _title->setGeometry(40, 0, width() - 2 * 40, kHeader);
}

void CalendarMonthView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect g = gridRect();
    // Weekday initials, Sunday first.
    p.setFont(Theme::font(12, QFont::Medium));
    p.setPen(Colors::textMuted);
    static const char *initials[] = {"D", "S", "T", "Q", "Q", "S", "S"};
    for (int i = 0; i < 7; ++i) {
        p.drawText(QRect(g.left() + i * kCell, kHeader, kCell, kWeekdays), Qt::AlignCenter,
                   QString::fromLatin1(initials[i]));
    }
    const QDate today = _today;
    for (int d = 1; d <= _month.daysInMonth(); ++d) {
        const QDate day(_month.year(), _month.month(), d);
        const QRect cell = dayRect(day);
        const bool selectable = isSelectable(day);
        const bool isStart = _start && day == *_start;
        const bool isEnd = _end && day == *_end;
        const bool inRange = _start && _end && day > *_start && day < *_end;
        // The band between the two ends.
        if (_start && _end && *_start != *_end && (inRange || isStart || isEnd)) {
            // Drawn only for ranges of more than one day. The two end cells get half a band, from
            // or up to their centre, and the filled circle painted afterwards covers its edge, so
            // the band seems to join the circles.
            QRect band = cell.adjusted(0, 4, 0, -4);
            if (isStart) {
                band.setLeft(cell.center().x());
            }
            if (isEnd) {
                band.setRight(cell.center().x());
            }
            p.fillRect(band, kRange);
        }
        QColor text = selectable ? Colors::primary : QColor(0xB0, 0xBE, 0xC5);
        if (isStart || isEnd) {
            p.setPen(Qt::NoPen);
            p.setBrush(Colors::primary);
            p.drawEllipse(cell.adjusted(4, 4, -4, -4));
            text = Qt::white;
        } else if (day == today) {
            p.setPen(QPen(Colors::primary, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(cell.adjusted(4, 4, -4, -4));
        }
        // Separate from the branches above, so the ring also appears around a range end or today.
        // It lies 2 further out than their circles and shows only while the calendar has the
        // keyboard focus.
        if (day == _focused && hasFocus()) {
            p.setPen(QPen(QColor(0x90, 0xCA, 0xF9), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(cell.adjusted(2, 2, -2, -2));
        }
        p.setPen(text);
        p.setFont(Theme::font(14, isStart || isEnd ? QFont::Bold : QFont::Normal));
        p.drawText(cell, Qt::AlignCenter, QString::number(d));
    }
}

// --- DateRangePicker --------------------------------------------------------------------------

QCoro::Task<std::optional<DayRange>> DateRangePicker::pick(QWidget *anchor,
                                                           std::optional<DayRange> initial,
                                                           QDate first, QDate last, QDate today)
{
    // Only the host is kept, because the result comes from the dialog and not from the picker. The
    // coroutine is suspended at the next line until that result arrives.
    QPointer<OverlayDialog> host = open(anchor, initial, first, last, today)->host();
    std::optional<DayRange> picked = co_await host->resultAs<DayRange>();
    co_return picked;
}

DateRangePicker *DateRangePicker::open(QWidget *anchor, std::optional<DayRange> initial,
                                       QDate first, QDate last, QDate today)
{
    // Equal minimum and maximum fix the width at 296, just above the 288 the calendar asks for.
    auto *host = OverlayDialog::open(anchor, {.title = QStringLiteral("Selecionar período"),
                                              .maxWidth = 7 * kCell + 16,
                                              .minWidth = 7 * kCell + 16});
    host->setObjectName(QStringLiteral("DateRangePickerHost"));
    // The constructor stores the host but sets no parent; the picker enters the dialog through
    // addWidget() on the next line.
    auto *picker = new DateRangePicker(initial, first, last, today, host);
    host->body()->addWidget(picker);
    host->addAction(QStringLiteral("Cancelar"));
    picker->_ok = host->addCustomAction(
        QStringLiteral("OK"), [picker] { picker->confirm(); }, true);
    // Has to follow the creation of the OK button: this first refresh fills the summary, marks the
    // initial range and disables OK when there is no start yet.
    picker->refresh();
    return picker;
}

DateRangePicker::DateRangePicker(std::optional<DayRange> initial, QDate first, QDate last,
                                 QDate today, OverlayDialog *host)
    : _host(host), _ok(nullptr)
{
    setObjectName(QStringLiteral("DateRangePicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _summary = ui::label(QString(), 18, QFont::DemiBold, Colors::primary, this);
    _summary->setObjectName(QStringLiteral("DateRangeSummary"));
    layout->addWidget(_summary);
    layout->addWidget(ui::label(QStringLiteral("Clique no primeiro e no último dia do período."),
                                12, QFont::Normal, Colors::textMuted, this));
    _calendar = new CalendarMonthView(first, last, today, this);
    layout->addWidget(_calendar, 0, Qt::AlignHCenter);
    if (initial) {
        // An initial range that reaches past the limits is cut to them: 1 to 20 March with first
        // on 10 March becomes 10 to 20 March.
        _start = std::clamp(initial->first, first, last);
        _end = std::clamp(initial->last, first, last);
        _calendar->setFocusedDay(*_start);
    }
    connect(_calendar, &CalendarMonthView::dayChosen, this, &DateRangePicker::choose);
}

void DateRangePicker::choose(QDate day)
{
    if (!_calendar->isSelectable(day)) {
        return;
    }
    // A day starts a new range when there is no start, when the range is complete, or when it is
    // earlier than the start. Clicks on 10 and 15 give 10 to 15; then 12 starts again, 8 replaces
    // it as the start, and a second 8 completes a range of one day.
    if (!_start || _end || day < *_start) {
        _start = day; // the first click of a new range
        _end.reset();
    } else {
        _end = day;
    }
    refresh();
}

void DateRangePicker::confirm()
{
    if (!_start) {
        return;
    }
    // A start without an end counts as a single day. The type in the QVariant must match the one
    // pick() asks for with resultAs().
    _host->done(QVariant::fromValue(DayRange{*_start, _end.value_or(*_start)}));
}

void DateRangePicker::refresh()
{
    _calendar->setSelection(_start, _end);
    // A missing end shows as an ellipsis, which tells the user that a second click is expected.
    const auto text = [](const std::optional<QDate> &d) {
        return d ? d->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("…");
    };
    _summary->setText(_start ? text(_start) + QStringLiteral(" – ") + text(_end)
                             : QStringLiteral("Selecione o período"));
    // _ok is null until open() has added the button. A start is enough to enable it, because
    // confirm() fills in a missing end.
    if (_ok) {
        _ok->setEnabled(_start.has_value());
    }
}
