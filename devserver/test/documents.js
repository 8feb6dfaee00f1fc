// The GraphQL documents exactly as the desktop client sends them (the wire contract).

const AP_FIELDS = 'idApProd codOp codMaq codDepto codOperador qtProduzida qtRefugo dtIniProd hrIniProd dtFimProd hrFimProd status';
const INSPECAO_SELECTION = `inspecao { idApInsp codOp codDepto qtInspecionada comprimento largura espessura comprimentoOperador larguraOperador espessuraOperador obsInsp origem status dthGravacao usrGravacao usrNomeGravacao }
    cotas { idInspCotas fkApInspecao tipoCota descricao controlada cotaMedida cotaConferida dthGravacao usrGravacao }`;

export const DOC = {
  apontamentosAtivos: `query ApontamentosAtivos($codOperador: Int) {
  apontamentosAtivos(codOperador: $codOperador) { ${AP_FIELDS} }
}`,
  opsDisponiveis: `query ($codDepto: Int, $limit: Int) {
  opsDisponiveis(codDepto: $codDepto, limit: $limit) { codOp descricao operador status qtdeProduzir qtdeProduzida percentualConcluido dataPrevista }
}`,
  buscarOPsFilhas: `query ($codOpPai: Int!) {
  buscarOPsFilhas(codOpPai: $codOpPai) { codOp operador status qtdeProduzir codOpPai }
}`,
  buscarOperadorPorCracha: `query BuscarOperadorPorCracha($codCracha: String!) {
  buscarOperadorPorCracha(codCracha: $codCracha) { codOperador nomeOperador codCracha ativo }
}`,
  apontamentosPorOP: `query ($codOp: Int!) {
  apontamentosPorOP(codOp: $codOp) { ${AP_FIELDS} }
}`,
  refugosPorOP: `query ($codOp: Int!) {
  refugosPorOP(codOp: $codOp) {
    refugo { idRefugo codOp codMaq codDefeito qtDefeito comentario status dthGravacao usrGravacao }
    defeito { codDefeito descDefeito ativo }
  }
}`,
  maquinas: `query ($codDepto: Int) {
  maquinas(codDepto: $codDepto, apenasAtivas: true) { codMaq descMaq codDepto }
}`,
  maquinasPorProdutoOP: `query ($codOp: Int!, $codDepto: Int!) {
  maquinasPorProdutoOP(codOp: $codOp, codDepto: $codDepto) { codMaq descMaq codDepto }
}`,
  departamentos: `query {
  departamentos(apenasAtivos: true) { codDepto descDepto }
}`,
  defeitos: `query {
  defeitos(apenasAtivos: true) { codDefeito descDefeito ativo }
}`,
  motivosParada: `query {
  motivosParada { codMotivo descMotivo tipo }
}`,
  operadores: `query {
  operadores(apenasAtivos: true) { codOperador nomeOperador codCracha ativo }
}`,
  progressoOP: `query ($codOp: Int!) {
  progressoOP(codOp: $codOp) {
    codOp qtdeProduzir qtdeProduzida qtdeRestante percentualConcluido status qtdeRefugo
    apontamentosAtivos { idApProd nomeOperador nomeMaquina qtProduzidaNestaSessao inicioSessao }
  }
}`,
  fluxoCiclo: `query FluxoCiclo($codOp: Int!) {
  fluxoCiclo(codOp: $codOp) {
    codCiclo descCiclo
    departamentos { fkDepto fkCiclo deptoOrdem deptoObrigatorio deptoLiberacao deptoFechaSubop descDepto }
  }
}`,
  progressoDepartamentos: `query ProgressoDepartamentos($codOp: Int!) {
  progressoDepartamentos(codOp: $codOp) { codDepto descDepto ordem qtdeProduzida qtdeMaxima podeApontar isFinal }
}`,
  horasDesdeInspecao: `query HorasDesdeInspecao($codOp: Int!) {
  horasDesdeInspecao(codOp: $codOp)
}`,
  configInspecao: `query ConfigInspecao {
  configInspecao { intIdconf cotasIntervalo }
}`,
  iniciarApontamento: `mutation ($input: IniciarApontamentoInput!) {
  iniciarApontamento(input: $input) { idApProd codOp codMaq codDepto codOperador dtIniProd hrIniProd status }
}`,
  registrarProducaoParcial: `mutation ($input: RegistrarProducaoInput!) {
  registrarProducaoParcial(input: $input) { idApProd codOp qtProduzida status }
}`,
  /** The same with the three members that complete the logging record. */
  registrarProducaoParcialCompleto: `mutation ($input: RegistrarProducaoInput!) {
  registrarProducaoParcial(input: $input) { idApProd codOp qtProduzida status codMaq codDepto codOperador }
}`,
  registrarRefugo: `mutation ($input: RegistrarRefugoInput!) {
  registrarRefugo(input: $input) { idRefugo codOp codMaq codDefeito qtDefeito comentario status dthGravacao usrGravacao }
}`,
  iniciarParada: `mutation ($input: IniciarParadaInput!) {
  iniciarParada(input: $input) { idParada codigoMotivo }
}`,
  finalizarApontamento: `mutation ($input: FinalizarApontamentoInput!) {
  finalizarApontamento(input: $input) { idApProd codOp qtProduzida dtFimProd hrFimProd status }
}`,
  finalizarApontamentoCompleto: `mutation ($input: FinalizarApontamentoInput!) {
  finalizarApontamento(input: $input) { idApProd codOp qtProduzida dtFimProd hrFimProd status codMaq codDepto codOperador }
}`,
  registrarInspecaoTecnica: `mutation ($input: RegistrarInspecaoTecnicaInput!) {
  registrarInspecaoTecnica(input: $input) {
    ${INSPECAO_SELECTION}
  }
}`,
  buscarInspecoesPorOP: `query ($codOp: Int!) {
  buscarInspecoesPorOP(codOp: $codOp) {
    ${INSPECAO_SELECTION}
  }
}`,
  buscarProdutoPorOP: `query ($codOp: Int!) {
  buscarProdutoPorOP(codOp: $codOp) {
    codigo produto prodImagem tempoCiclo tempoCura cotaControlada altura largura espessura molde qtdProdMolde
    tempInferior tempSuperior tipoMaterial tipoMaterialDesc ciclo cicloDesc cor corDesc tipoSubproduto tipoSubprodutoDesc deposito
    componentes { produtoComp descricaoProduto quantidade perdaPercentual unidadeMedida siglaUnidade observacao }
  }
}`,
  authenticateUser: `query AuthenticateUser($username: String!, $password: String!) {
  authenticateUser(username: $username, password: $password) {
    success
    message
    user { login name email active }
    groups { groupId description }
  }
}`,
};

/** The "input" of registrarInspecaoTecnica as the client writes it (members in its order). */
export function inspecaoInput({ codOp, codDepto, qtInspecionada = 10, medidas = {}, usrNomeGravacao = null }) {
  return {
    codOp,
    codDepto,
    qtInspecionada,
    ...medidas,
    origem: 'T',
    usrGravacao: 'SISTEMA',
    usrNomeGravacao,
    cotas: [],
  };
}
