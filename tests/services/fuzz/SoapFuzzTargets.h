#pragma once

#include <cstddef>
#include <cstdint>

// The SOAP reply reader on one input: every operation's reply is read, and the values of each
// part as the proxies read them. Never throws; traps only when an invariant breaks.
int FuzzSoapReply(const std::uint8_t* data, std::size_t size);
