/*
 * Hands libFuzzer's inputs to the Excel 97-2003 target.
 */
#include "tests/tables/core/fuzz/SheetFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzSheetXls(data, size);
}
