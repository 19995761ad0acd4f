#pragma once

// How much more memory the process may take before its limits refuse it, and what keeps that
// figure steady: near such a limit Qt and the libraries under it do not all fail cleanly (some
// use a failed allocation, some wait for a thread that could not be made), so a start makes sure
// beforehand that what it will take fits.

#include <cstdint>
#include <optional>

// The bytes this process may still map before its limit on address space (ulimit -v) or on data
// (ulimit -d) refuses more; nothing when neither is set, or when what it uses cannot be read
// (no /proc).
[[nodiscard]] std::optional<std::uint64_t> memoryLeft();

// Whether `bytes` more can be mapped: always where there is no limit.
[[nodiscard]] bool memoryFits(std::uint64_t bytes);

// What a start takes beyond its notes, and keeps free for the run: Qt's own start, fonts, the X
// connection's buffers and the threads Qt and the writer make, each with a stack of the size the
// stack limit gives (ulimit -s). A start of three small notes, typed in and quit, took 60 MB
// besides what it held before Qt started, 32 MB of that the stacks of four threads.
[[nodiscard]] std::uint64_t memoryForAStart();

// Under a limit on memory, makes every thread allocate from one pool of memory, as the main thread
// does, rather than reserve 64 MB of address space for a pool of its own: how many such pools a
// run makes depends on how its threads happen to meet, so what it has left under the limit would
// vary from run to run. Before any thread is made.
void allocateFromOnePool();
