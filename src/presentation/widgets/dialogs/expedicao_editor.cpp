#include "presentation/widgets/dialogs/expedicao_editor.h"

#include "core/helper/errors.h"
#include "core/helper/number_text.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"

#include <QPointer>

using namespace produtomodelo;

namespace {

const QString kInvalido = QStringLiteral("Digite um número válido");

QString inteiro(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QString();
}

QString decimal(const std::optional<double> &v)
{
    return v ? numtext::decimal(*v) : QString();
}

std::optional<QString> erroInteiro(const QString &typed)
{
    return numtext::parseWhole(typed).valid() ? std::nullopt : std::optional<QString>(kInvalido);
}

std::optional<QString> erroDecimal(const QString &typed)
{
    return numtext::parseDecimal(typed).valid() ? std::nullopt : std::optional<QString>(kInvalido);
}

} // namespace

ExpedicaoEditor::ExpedicaoEditor(StateContainer &container, QString produtoCodigo,
                                 std::optional<ProdExpedicao> stored, QObject *parent)
    : QObject(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo)),
      _stored(std::move(stored))
{
    if (_stored) {
        qtdPcCx = inteiro(_stored->qtdPcCx);
        tamCx = inteiro(_stored->tamCx);
        altura = decimal(_stored->altura);
        largura = decimal(_stored->largura);
        espessura = decimal(_stored->espessura);
        pesoLiquido = _stored->pesoLiquido.value_or(QString());
    }
}

ExpedicaoEditor::Errors ExpedicaoEditor::validate() const
{
    Errors e;
    e.qtdPcCx = erroInteiro(qtdPcCx);
    e.tamCx = erroInteiro(tamCx);
    e.altura = erroDecimal(altura);
    e.largura = erroDecimal(largura);
    e.espessura = erroDecimal(espessura);
    return e;
}

ProdExpedicao ExpedicaoEditor::record() const
{
    ProdExpedicao form;
    form.codigo = QString();
    form.idProduto = _produtoCodigo;
    form.qtdPcCx = numtext::parseWhole(qtdPcCx).value;
    form.tamCx = numtext::parseWhole(tamCx).value;
    form.altura = numtext::parseDecimal(altura).value;
    form.largura = numtext::parseDecimal(largura).value;
    form.espessura = numtext::parseDecimal(espessura).value;
    form.pesoLiquido =
        pesoLiquido.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(pesoLiquido);
    if (!_stored) {
        return form;
    }
    return _stored->copyWith(form, &ProdExpedicao::qtdPcCx, &ProdExpedicao::tamCx,
                             &ProdExpedicao::altura, &ProdExpedicao::largura,
                             &ProdExpedicao::espessura, &ProdExpedicao::pesoLiquido);
}

QCoro::Task<ExpedicaoEditor::SaveResult> ExpedicaoEditor::save()
{
    SaveResult result;
    if (_busy || !validate().ok()) {
        co_return result;
    }
    const ProdExpedicao enviado = record();
    QPointer<ExpedicaoEditor> self(this);
    auto &providers = _container->get<ProdutoModeloProviders>();
    _busy = true;
    Q_EMIT busyChanged(true);
    try {
        co_await providers.produtoModeloRepositoryProvider().createOrUpdateExpedicao(enviado, this);
        result.kind = SaveResult::Kind::Saved;
        result.expedicao = enviado;
    } catch (const RequestCancelledError &) {
        co_return result;
    } catch (const std::exception &e) {
        result.kind = SaveResult::Kind::Failed;
        result.message = QStringLiteral("Erro ao salvar: ") + errorText(e);
    }
    if (result.kind == SaveResult::Kind::Saved) {
        providers.invalidateExpedicao(_produtoCodigo);
    }
    if (self) {
        _busy = false;
        Q_EMIT busyChanged(false);
    }
    co_return result;
}
