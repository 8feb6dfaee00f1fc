// The xlsx reader on raw file bytes: the zip container (directory, local headers, inflating,
// sizes) and everything behind it. The reader's own limits apply as in the application.
#include "core/planilha/xlsx_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::quietLogs();
    try {
        fuzzsupport::touchCells(xlsx::read(fuzzsupport::bytes(data, size)));
    } catch (const OrvantoError &) {
        // Not a workbook the reader accepts.
    }
    return 0;
}
