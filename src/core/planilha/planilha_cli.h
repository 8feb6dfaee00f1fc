#pragma once

// The headless spreadsheet processing for scheduled imports:
//   orvanto planilha ENTRADA.xlsx [-o SAIDA.xlsx] [--planilha NOME] [--base-url URL]
// It reads, looks up, processes and exports like the table dialog, without a window or a
// display. Exit codes: 0 processed, 1 processed with warnings (the file is still written),
// 2 failed (nothing written).
namespace planilha {

// argv[1] is "planilha". Creates its own (non-GUI) application object.
int runCli(int argc, char *argv[]);

} // namespace planilha
