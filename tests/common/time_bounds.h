#pragma once

// Time bounds shared by the tests of both engines. A bound is set by what the
// fault it guards would do (an engine that ignores a limit overshoots it by
// seconds or never answers), never by how fast a sound engine answers on an
// idle machine: the tests run eight programs at a time, on machines that may
// be busy with other work, and a sound engine must never fail them.

// The sanitizers slow the engines down by an order of magnitude; every time
// bound and clock of a test that measures time is scaled by this.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int TimeScale = 4;
#else
constexpr int TimeScale = 1;
#endif

// How late an answer may come past a limit: the engine looks at its input
// and its clock only every 20000 (classic) or 30000 (tarnwick) nodes of its
// main thread, and a program starved on a loaded machine (two busy processes
// per core and builds beside the tests) searched 20000 nodes a second, so
// that two polls lay a second and more apart; the pipes and the waits for a
// processor add to that.
constexpr int LatencyMs = 2500 * TimeScale;

// A smaller margin, for what neither the node interval of the polls nor a
// busy machine stretches much: the engine's own time of a search on a clock,
// which tarnwick checks every 1000 nodes, or the processor time a piece of
// work costs.
constexpr int SchedulingMarginMs = 400 * TimeScale;
