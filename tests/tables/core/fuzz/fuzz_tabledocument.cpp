/*
 * Hands libFuzzer's inputs to the document target.
 */
#include "tests/tables/core/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzTableDocument(data, size);
}
