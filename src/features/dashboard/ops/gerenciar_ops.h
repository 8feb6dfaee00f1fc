#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class ImportarExcel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StateContainer;

// The office home at "/dashboard": a pinned title bar with the logo and the buttons of the
// office's jobs, above a scrolling body.
class GerenciarOps : public QWidget {
    Q_OBJECT
public:
    explicit GerenciarOps(StateContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *body() const { return _body; }
    // Adds a text button to the right of the title bar (in #2C3E50, medium weight).
    QPushButton *addTitleButton(const QString &text);
    // The spreadsheet import behind "Importar Excel".
    [[nodiscard]] ImportarExcel *importarExcel() const { return _importarExcel; }

private:
    // Replaces the home by the logging flow (the home leaves the page stack).
    void _abrirApontamento();
    // Asks for a login with the permission "produto-BOM"; on success pushes the product page
    // over the home. A failed or cancelled login leaves the home as it was.
    QCoro::Task<> _abrirAcessoSistema();

    StateContainer *_container;
    QHBoxLayout *_titleButtons;
    QScrollArea *_scroll;
    QVBoxLayout *_body;
    ImportarExcel *_importarExcel;
};
