#pragma once

// SIGINT, SIGTERM and SIGHUP only raise a flag; the render loops look at it between blocks,
// unwind (removing their temporary files) and the process then dies of the same signal.
namespace interruption
{
struct Interrupted
{
};

void install();

// The signal that arrived, or 0.
int signalNumber();

// Throws Interrupted once a signal has arrived.
void check();

// After cleaning up: dies of the signal that arrived, so the caller sees why the run stopped.
[[noreturn]] void dieOfSignal();
} // namespace interruption
