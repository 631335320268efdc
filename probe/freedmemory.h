#pragma once

// Hands the heap's free memory back to the system where the C library keeps it otherwise. glibc
// gives back only what lies at the top of its heap by itself, so after a large report most of
// the memory it took stays with the program.
void returnFreedMemory();
