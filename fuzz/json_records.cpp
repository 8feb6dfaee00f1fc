// The JSON readers of the records the backend sends (production, inspection, statistics,
// product model, the batch order lookup answer, the login answer) and of the timer state kept
// on disk. The first byte picks the reader (modulo their number; new readers go at the end so
// that the kept inputs keep their meaning), the rest is the answer body. A body holding a list
// is read as a list of the record, an object as one record. A record read without fault is
// written back, and where it has an equality, read again from what was written: the two must
// be equal (what the client sends back must be what it read).
#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/services/excel_op_service.h"
#include "data/datasources/json_body.h"
#include "data/services/auth_service.h"
#include "domain/models/auth_records.h"
#include "domain/models/inspection_records.h"
#include "domain/models/op_timer_state.h"
#include "domain/models/production_records.h"
#include "domain/models/produto_modelo_records.h"
#include "domain/models/statistics_records.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <array>
#include <cstdlib>

namespace {

template<typename T> void checkWriteBack(const T &record)
{
    if constexpr (requires { record.toJson().toQJson(); }) {
        const QJsonObject written = record.toJson().toQJson();
        if constexpr (requires { record == record; }) {
            if (!(T::fromJson(written) == record)) {
                std::abort(); // what was written does not read back as the same record
            }
        }
    } else if constexpr (requires { record.toJson(); }) {
        (void)record.toJson();
    }
}

template<typename T> void readRecord(const QJsonValue &body)
{
    if (body.isArray()) {
        const auto list = json::readList<T>(body, QStringLiteral("(lista)"),
                                            [](const QJsonObject &o) { return T::fromJson(o); });
        for (const auto &r : list) {
            checkWriteBack(r);
        }
    } else {
        checkWriteBack(T::fromJson(json::asObject(body, QStringLiteral("(resposta)"))));
    }
}

using Reader = void (*)(const QByteArray &);

template<typename T> void viaBody(const QByteArray &body)
{
    readRecord<T>(parseJsonBody(body));
}

void excelOpAnswer(const QByteArray &body)
{
    const ExcelOpBatchResponse r = ExcelOpBatchResponse::fromBody(body);
    (void)r;
}

void loginAnswer(const QByteArray &body)
{
    const QJsonValue v = parseJsonBody(body);
    const AuthResponse r = AuthService::readAnswer(json::asObject(v, QStringLiteral("data")));
    if (r.user) {
        (void)r.user->toJson();
    }
}

const std::array kReaders = std::to_array<Reader>({
    // production
    viaBody<ApontamentoProducao>,
    viaBody<OrdemProducao>,
    viaBody<Operador>,
    viaBody<Maquina>,
    viaBody<Departamento>,
    viaBody<Defeito>,
    viaBody<CodigoParada>,
    viaBody<ApontamentoRefugo>,
    viaBody<RefugoCompleto>,
    viaBody<ApontamentoAtivo>,
    viaBody<ProgressoOP>,
    viaBody<CicloDeptoDetalhado>,
    viaBody<CicloFluxo>,
    viaBody<ProgressoDepto>,
    viaBody<IntConfig>,
    // inspection
    viaBody<InspecaoTecnica>,
    viaBody<InspecaoCota>,
    viaBody<InspecaoTecnicaCompleta>,
    viaBody<ComponenteBOM>,
    viaBody<ProdutoInspecao>,
    // statistics
    viaBody<ProducaoStatsModel>,
    viaBody<ProducaoDepartamentoModel>,
    viaBody<OpEmAndamentoModel>,
    viaBody<OpDetalhadaModel>,
    viaBody<MonthlyProductionModel>,
    // product model
    viaBody<produtomodelo::Produto>,
    viaBody<produtomodelo::ProdProdutoBom>,
    viaBody<produtomodelo::ProdItemComplemento>,
    viaBody<produtomodelo::ProdMolde>,
    viaBody<produtomodelo::ProdTempoProducao>,
    viaBody<produtomodelo::ProdQualidade>,
    viaBody<produtomodelo::ProdExpedicao>,
    viaBody<produtomodelo::ProdFichaProduto>,
    viaBody<produtomodelo::ProdutoCompleto>,
    viaBody<produtomodelo::UnidadeMedida>,
    viaBody<produtomodelo::TipoMaterial>,
    viaBody<produtomodelo::Ciclo>,
    viaBody<produtomodelo::TipoSubproduto>,
    viaBody<produtomodelo::Cor>,
    viaBody<produtomodelo::Maquina>,
    // the batch order lookup, the login answer, the stored timer state
    excelOpAnswer,
    loginAnswer,
    viaBody<OpTimerState>,
});

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::quietLogs();
    if (size < 1) {
        return 0;
    }
    const Reader read = kReaders[data[0] % kReaders.size()];
    try {
        read(fuzzsupport::bytes(data + 1, size - 1));
    } catch (const OrvantoError &) {
        // A rejected answer is the expected outcome for most inputs.
    }
    return 0;
}
