/*
 * Passes each libFuzzer input to FuzzSoapReply and returns its result to the engine.
 */
#include "tests/services/fuzz/SoapFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzSoapReply(data, size);
}
