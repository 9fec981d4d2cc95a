#pragma once

// muParserX's headers, seen as the library was built: with narrow strings. They switch to wide
// strings (std::wstring) when _UNICODE is defined, which Qt defines for every Windows target.
#pragma push_macro("_UNICODE")
#pragma push_macro("UNICODE")
#undef _UNICODE
#undef UNICODE
#include <muparserx/mpIOprt.h>
#include <muparserx/mpParser.h>
#pragma pop_macro("UNICODE")
#pragma pop_macro("_UNICODE")
