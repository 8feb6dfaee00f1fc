#pragma once

#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;
class StateContainer;

// "QUALIDADE & EXPEDIÇÃO": the product's quality data (the controlled dimensions) and its
// shipping data (packing, dimensions, net weight), each as a card with an edit button or as an
// empty state whose button opens its dialog. Watches both sources while it lives; the whole tab
// scrolls.
class ProdutoQualidadeExpedicaoTab : public QWidget {
    Q_OBJECT
public:
    ProdutoQualidadeExpedicaoTab(StateContainer &container, QString produtoCodigo,
                                 QWidget *parent = nullptr);

    // "Configurar …" or the card's edit button (null while the section loads or failed).
    [[nodiscard]] QPushButton *qualidadeButton() const { return _qualidadeButton; }
    [[nodiscard]] QPushButton *expedicaoButton() const { return _expedicaoButton; }
    // What each section shows now: "loading", "error", "empty" or "card".
    [[nodiscard]] QString qualidadeState() const { return _qualidadeState; }
    [[nodiscard]] QString expedicaoState() const { return _expedicaoState; }

    QCoro::Task<>
    _showQualidadeDialog(std::optional<produtomodelo::ProdQualidade> qualidade = std::nullopt);
    QCoro::Task<>
    _showExpedicaoDialog(std::optional<produtomodelo::ProdExpedicao> expedicao = std::nullopt);

private:
    void _buildQualidadeSection();
    void _buildExpedicaoSection();
    QWidget *_buildQualidadeCard(const produtomodelo::ProdQualidade &qualidade, QWidget *parent);
    QWidget *_buildExpedicaoCard(const produtomodelo::ProdExpedicao &expedicao, QWidget *parent);
    QWidget *_buildEmptyState(const QString &buttonText, const QString &icon,
                              std::function<void()> action, const QString &message,
                              QPushButton **button, QWidget *parent);
    QWidget *_cardFor(const QString &title, std::function<void()> onEdit, QPushButton **button,
                      QVBoxLayout **body, QWidget *parent);

    StateContainer *_container;
    QString _produtoCodigo;
    Watch _qualidadeWatch;
    Watch _expedicaoWatch;
    QWidget *_qualidadeHost;
    QWidget *_expedicaoHost;
    QPointer<QWidget> _qualidadeContent;
    QPointer<QWidget> _expedicaoContent;
    QPointer<QPushButton> _qualidadeButton;
    QPointer<QPushButton> _expedicaoButton;
    QString _qualidadeState;
    QString _expedicaoState;
};
