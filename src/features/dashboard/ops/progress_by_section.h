#pragma once

#include "core/helper/statistics_rules.h"
#include "core/state/data_source.h"
#include "domain/models/statistics_records.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class ColorProgressBar;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class StatCard;
class StateContainer;

// The floating details of one OP in one department: loads them while it exists (they are
// discarded when it goes).
class OpDetailCard : public QFrame {
    Q_OBJECT
public:
    OpDetailCard(StateContainer &container, OpDetalhadaParams key, QWidget *parent = nullptr);
    [[nodiscard]] const OpDetalhadaParams &key() const { return _key; }
    // The eight lines as shown: label, value.
    [[nodiscard]] QList<QPair<QString, QString>> lines() const;

private:
    void _rebuild();

    StateContainer *_container;
    OpDetalhadaParams _key;
    Watch _watch;
    QVBoxLayout *_layout;
};

// One OP of a section: number, status badge and produced quantity. While the pointer rests on
// it, its detail card floats under it in the window's overlay layer, kept inside the window.
class OpItemRow : public QFrame {
    Q_OBJECT
public:
    OpItemRow(StateContainer &container, OpEmAndamentoModel op, int codigoDepartamento,
              QWidget *parent = nullptr);
    ~OpItemRow() override;

    [[nodiscard]] const OpEmAndamentoModel &op() const { return _op; }
    [[nodiscard]] bool isHovering() const { return _isHovering; }
    [[nodiscard]] OpDetailCard *detailCard() const { return _detail; }
    void applySizes(double numberPx, double textPx, double badgePx);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _showDetail();
    void _hideDetail();
    void _placeDetail();

    StateContainer *_container;
    OpEmAndamentoModel _op;
    int _codigoDepartamento;
    bool _isHovering = false;
    QPointer<OpDetailCard> _detail;
    QLabel *_numero;
    QLabel *_badge;
    QLabel *_produzida;
};

// One section with its OPs: a heading with the name, produced / ordered and the progress bar,
// which unfolds into a status filter ("P" at first) and the OPs that pass it. The sums and the
// bar follow the filter. Loads its OPs as soon as it exists.
class DepartmentProgressTile : public QWidget {
    Q_OBJECT
public:
    DepartmentProgressTile(StateContainer &container, int codigoDepartamento,
                           QString nomeDepartamento, QWidget *parent = nullptr);

    [[nodiscard]] int codigoDepartamento() const { return _codigoDepartamento; }
    [[nodiscard]] const QString &nomeDepartamento() const { return _nomeDepartamento; }
    [[nodiscard]] const QString &statusFilter() const { return _statusFilter; }
    void setStatusFilter(const QString &value);
    [[nodiscard]] bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    [[nodiscard]] QString sumsText() const;
    [[nodiscard]] ColorProgressBar *progressBar() const { return _bar; }
    [[nodiscard]] QList<OpItemRow *> rows() const;
    [[nodiscard]] QWidget *heading() const { return _heading; }
    [[nodiscard]] QString stateText() const; // the failure text, when failed
    void applySizes(double titlePx, double sectionPx, double filterPx);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    void _rebuildRows(const stats::SectionProgress &progress);

    StateContainer *_container;
    int _codigoDepartamento;
    QString _nomeDepartamento;
    QString _statusFilter = QStringLiteral("P");
    bool _expanded = false;
    Watch _watch;
    QStackedWidget *_state;
    QLabel *_error;
    QWidget *_heading;
    QLabel *_nome;
    QLabel *_soma;
    QLabel *_arrow;
    ColorProgressBar *_bar;
    QWidget *_content;
    QList<QPushButton *> _segments;
    QVBoxLayout *_rows;
    double _titlePx = 14;
    double _sectionPx = 16;
    double _filterPx = 12;
};

// The list of section tiles for the department list (card or dialog grouping), with the
// loading and failure states; keeps tiles (and their filters) while the sections stay the same.
class SectionList : public QWidget {
    Q_OBJECT
public:
    enum class Grouping { Card, Dialog };
    SectionList(StateContainer &container, Grouping grouping, QWidget *parent = nullptr);
    [[nodiscard]] QList<DepartmentProgressTile *> tiles() const;
    void applySizes(double titlePx, double sectionPx, double filterPx);

private:
    void _rebuild();

    StateContainer *_container;
    Grouping _grouping;
    Watch _watch;
    QStackedWidget *_state;
    QVBoxLayout *_tiles;
    QList<stats::Section> _shown;
    double _titlePx = 14;
    double _sectionPx = 16;
    double _filterPx = 12;
};

// The progress-by-section card of the home.
class ProgressBySectionCard : public QWidget {
    Q_OBJECT
public:
    ProgressBySectionCard(StateContainer &container, std::function<void()> onExpand,
                          QWidget *parent = nullptr);
    [[nodiscard]] SectionList *sections() const { return _sections; }
    [[nodiscard]] QLabel *periodLabel() const { return _period; }
    [[nodiscard]] QPushButton *expandButton() const { return _expand; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applySizes();
    void _refreshPeriod();

    StateContainer *_container;
    StatCard *_card;
    QLabel *_period;
    QPushButton *_expand;
    SectionList *_sections;
    int _sizedForWidth = -1;
};

// The enlarged progress by section: title, close button, and a scrolling list of tiles grouped
// by section name (each with the first code of its name).
class ProgressBySectionDialog : public QWidget {
    Q_OBJECT
public:
    ProgressBySectionDialog(StateContainer &container, std::function<void()> onClose,
                            QWidget *parent = nullptr);
    [[nodiscard]] SectionList *sections() const { return _sections; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SectionList *_sections;
    int _sizedForWidth = -1;
};
