#pragma once

// Gives the operating system back the free memory the allocator keeps for reuse. The C library
// keeps freed blocks; after a table of a million rows is closed that is hundreds of megabytes
// the program no longer needs. Does nothing where the allocator has no such call.
void releaseFreedMemory();
