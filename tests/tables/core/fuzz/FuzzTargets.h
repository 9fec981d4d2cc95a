#pragma once

#include <cstddef>
#include <cstdint>

// One input each; they never throw and trap only when an invariant breaks (a crash is a find).
// Table file: read; when it reads, writing, reading and writing again gives the same bytes.
int FuzzTableFile(const std::uint8_t* data, std::size_t size);
// Document: read from memory (entries, limits, both tables, the layout entry).
int FuzzTableDocument(const std::uint8_t* data, std::size_t size);
