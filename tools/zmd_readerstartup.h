// The reader library's start-up: a program that links the library has no
// start-up table of ours, so the library brings the process-wide objects
// into being itself, once, on its first use.
#pragma once

// Runs the start-up steps the first time it is called, from any thread;
// later and concurrent calls wait for that run and return. Keeps the log
// in memory only: a library must not leave files in its caller's folder.
void zmd_readerstartup();
