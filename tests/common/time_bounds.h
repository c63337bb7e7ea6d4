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

// How late an answer may come as the test sees it, from the command that asks
// for it to the line that gives it: the engine looks at its input and its
// clock only every 20000 (classic) or 30000 (tarnwick) nodes of its main
// thread, and on a loaded machine two polls, the pipes and the waits for a
// processor can add up to a second and more.
constexpr int LatencyMs = 2500 * TimeScale;

// How far past a limit of its own the engine's own clock (the "time" of its
// lines, or a search in this process) may run: its polls and the waits for a
// processor, without the pipes and the test program.
constexpr int SchedulingMarginMs = 400 * TimeScale;
