/*
 * Supplies the texts for the help and version options and decides from the raw arguments whether
 * one of them was asked for. earlyAction works on plain C strings and reads no application state,
 * so it can run before a QApplication exists; its answer tells the caller which of the two texts
 * to print. The version text is fixed at compile time, while the help has the default server
 * address filled in on each call.
 */
#include "app/command_line.h"

#include "core/constants/app_constants.h"

#include <cstring>

namespace cli {

QString versionText()
{
    // ORVANTO_VERSION has to be a macro for a quoted string: the two literals are joined at
    // compile time, so a number or a QString there would not compile.
    return QStringLiteral("orvanto " ORVANTO_VERSION);
}

QString helpText()
{
    // The adjacent literals form one string whose single place marker, %1, takes the default
    // address, so the help follows that constant when it changes. Option names and exit codes are
    // plain text here and have to be kept in step by hand with the code behind them.
    return QStringLiteral(
               "NOME\n"
               "    orvanto - apontamento de produção, inspeções e cadastros da fábrica\n"
               "\n"
               "SINOPSE\n"
               "    orvanto [--base-url URL] [--start-route ROTA] [--window-size LxA] [--kiosk]\n"
               "    orvanto planilha ENTRADA.xlsx [-o SAIDA.xlsx] [--planilha NOME] "
               "[--base-url URL]\n"
               "    orvanto --help | --version\n"
               "\n"
               "DESCRIÇÃO\n"
               "    Cliente de desktop do chão de fábrica e do escritório. Nas máquinas, o "
               "operador se\n"
               "    identifica pelo crachá, escolhe a OP, o setor e a máquina e aponta "
               "quantidades,\n"
               "    refugos e paradas enquanto o cronômetro corre; registra inspeções técnicas "
               "ao lado\n"
               "    do desenho do produto. No escritório: painel de estatísticas, importação de "
               "planilhas\n"
               "    de pedidos e cadastro de modelos de produto. Todos os dados ficam no "
               "servidor.\n"
               "\n"
               "OPÇÕES\n"
               "    --base-url URL\n"
               "        Endereço do servidor (http:// ou https://). O cronômetro usa o mesmo "
               "endereço\n"
               "        com ws:// ou wss://. Padrão: ORVANTO_BASE_URL ou %1.\n"
               "    --start-route ROTA\n"
               "        Tela inicial entre as rotas públicas: /dashboard (padrão) ou "
               "/apontamento.\n"
               "    --window-size LxA\n"
               "        Tamanho inicial da janela em pixels, por exemplo 1440x900.\n"
               "    --kiosk\n"
               "        Terminal de máquina: a tela de apontamento em tela cheia, sem a barra de\n"
               "        título; fechar a janela pede confirmação.\n"
               "    --quit-after MS, --screenshot ARQUIVO\n"
               "        Execução sem operador: encerra MS milissegundos após o primeiro quadro,\n"
               "        gravando antes uma imagem da janela em ARQUIVO.\n"
               "    planilha\n"
               "        Processa uma planilha de pedidos sem janela; veja orvanto planilha "
               "--help.\n"
               "    -h, --help\n"
               "        Mostra este texto e sai.\n"
               "    -v, --version\n"
               "        Mostra a versão e sai.\n"
               "\n"
               "AMBIENTE\n"
               "    ORVANTO_BASE_URL   endereço do servidor quando --base-url não é dado.\n"
               "    ORVANTO_CA_FILE    arquivo PEM com certificados de autoridade aceitos além "
               "dos do\n"
               "                       sistema (servidor https/wss com certificado próprio).\n"
               "    ORVANTO_DATA_DIR   pasta dos dados locais (cronômetros); uma só instância "
               "por pasta.\n"
               "    ORVANTO_LOG_FILE   arquivo em que o registro de eventos também é gravado.\n"
               "    ORVANTO_FONTS_DIR  pasta com as fontes Lexend e Material Icons.\n"
               "\n"
               "ARQUIVOS\n"
               "    <pasta de dados>/   armazenamento local dos cronômetros e sua trava de "
               "instância.\n"
               "    /usr/share/orvanto/fonts/   fontes do pacote instalado.\n"
               "\n"
               "SAÍDA\n"
               "    0 ao fechar normalmente; 2 se o armazenamento local não abre; 3 se o Orvanto "
               "já está\n"
               "    aberto na mesma pasta de dados.\n")
        .arg(AppConstants::kDefaultBaseUrl);
}

// The first match in argument order wins: `orvanto --version --help` gives Version. An argument
// must match whole, but its position does not matter: `orvanto planilha --help` gives Help here as
// well, so a caller that wants that mode's own help has to look for planilha first.
EarlyAction earlyAction(int argc, const char *const *argv)
{
    // Index 0 is the program name; with argc 0 or 1 the loop does not run and the result is None.
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            return EarlyAction::Help;
        }
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            return EarlyAction::Version;
        }
    }
    return EarlyAction::None;
}

} // namespace cli
