#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/outlined_fields.h"

#include <QPointer>
#include <QWidget>

class ProdutoSearchModel;
class QAction;
class QFrame;
class QLineEdit;
class QListView;

// An auto-complete field for products: a text field with a search icon in front and, while a
// product is chosen, a clear button behind; the options of its ProdutoSearchModel float in a
// list under the field (two lines per product, at most `maxPopupHeight` high). Down and Up move
// through the options, Enter or a click chooses, Escape closes the list. Choosing puts
// "codigo - descricao" into the field; typing again does not undo the choice, only a new choice
// or the clear button does.
class ProdutoSearchField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString hint;
        int maxPopupHeight = 250;
        int maxPopupWidth = 0; // 0: as wide as the field
    };

    ProdutoSearchField(ProdutoSearchModel *model, Options options, QWidget *parent = nullptr);
    ~ProdutoSearchField() override;

    [[nodiscard]] QLineEdit *edit() const { return _input->edit(); }
    [[nodiscard]] pform::TextInput *input() const { return _input; }
    [[nodiscard]] ProdutoSearchModel *model() const { return _model; }
    [[nodiscard]] QAction *clearAction() const { return _clear; }
    // The floating list (null while it has never been shown).
    [[nodiscard]] QListView *popupList() const { return _list; }
    [[nodiscard]] bool isPopupVisible() const;

    // Shows or hides the clear button (a product is chosen).
    void setHasChoice(bool chosen);
    // A locked field cannot be typed in nor cleared.
    void setLocked(bool locked);
    void setError(const std::optional<QString> &message) { _input->setError(message); }
    // Chooses the option in `row` of the model, as a click would.
    void chooseRow(int row);
    void hidePopup();

Q_SIGNALS:
    void chosen(const produtomodelo::Produto &produto);
    void cleared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _showPopup();
    void _placePopup();
    void _moveCurrent(int delta);

    ProdutoSearchModel *_model;
    Options _options;
    pform::TextInput *_input;
    QAction *_clear;
    QPointer<QFrame> _popup;
    QListView *_list = nullptr;
    bool _locked = false;
};
