#pragma once

#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class CardListArea;
class PdfAttachmentSection;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RecordWork;
class StateContainer;

// "COMPLEMENTOS": the product's complementary data as a card (warehouse, and the material type,
// cycle, subproduct type and colour looked up by code) with the product picture's PDF section,
// or the empty state with "Cadastrar Complementos". Both open the complement dialog. While the
// picture is being uploaded or removed (and the record reloads after it), the card's edit button
// is disabled.
class ProdutoComplementosTab : public QWidget {
    Q_OBJECT
public:
    ProdutoComplementosTab(StateContainer &container, QString produtoCodigo,
                           QWidget *parent = nullptr);

    // What the tab shows: "loading", "error", "empty" or "card".
    [[nodiscard]] QString state() const;
    // The five lines of the card ("Depósito", "Tipo Material", "Ciclo", "Tipo Subproduto",
    // "Cor"), each as "label: value"; empty while there is no card.
    [[nodiscard]] QStringList lines() const;
    [[nodiscard]] QPushButton *editButton() const { return _edit; }
    [[nodiscard]] PdfAttachmentSection *pdfSection() const { return _pdf; }
    // The work running on the record (its PDF's upload or removal).
    [[nodiscard]] RecordWork *work() const { return _work; }

    QCoro::Task<> _showComplementosDialog(std::optional<produtomodelo::ProdItemComplemento> c = {});

private:
    void _refresh();
    void _buildComplementosCard(const produtomodelo::ProdItemComplemento &c);
    void _refreshDescricoes();
    void _refreshEdit();

    StateContainer *_container;
    QString _produtoCodigo;
    RecordWork *_work;
    Watch _watch;
    Watch _descricaoWatches[4];
    std::optional<produtomodelo::ProdItemComplemento> _shown;
    CardListArea *_area;
    QWidget *_cardHost;
    QVBoxLayout *_cardLayout;
    QPointer<QWidget> _card;
    QLabel *_lines[5] = {};
    QPushButton *_edit = nullptr;
    PdfAttachmentSection *_pdf = nullptr;
};
