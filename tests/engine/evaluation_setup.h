#pragma once

// The fixture of the evaluation tests: every test starts from the default
// options and the weights a search would read from them, and puts them back
// afterwards with the rounding grain and the Chess960 flag.

#include <gtest/gtest.h>

#include "engine_setup.h"
#include "evaluate.h"
#include "position.h"
#include "ucioption.h"

class DefaultEvaluationWeights : public ::testing::Test {
protected:
  void SetUp() override {
    init_engine_tables();
    init_uci_options(1);
    read_weights(WHITE);
  }
  void TearDown() override {
    init_uci_options(1);
    read_weights(WHITE);
    GrainSize = 4;
    Chess960  = false;
  }
};
