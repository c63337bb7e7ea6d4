#pragma once

// The tarnwick program as a child process, for the end-to-end tests.

#include <string>
#include <vector>

#include "engine_process.h"

#ifndef TARNWICK_BINARY
#error "TARNWICK_BINARY must name the tarnwick program"
#endif

class TarnwickProcess : public EngineProcess {
public:
  explicit TarnwickProcess(const std::vector<std::string>& args = {}, const std::string& workdir = "")
      : EngineProcess(TARNWICK_BINARY, args, workdir) {}
};
