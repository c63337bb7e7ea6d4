#pragma once

// Readers of the test data in tests/data, shared by the tests of both
// engines. A file that is missing or holds no rows is an error (an
// exception, which a test reports as a failure): no test may pass by looping
// over nothing.

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef TARNWICK_TEST_DATA_DIR
#error "TARNWICK_TEST_DATA_DIR must name the test data directory"
#endif

inline std::string test_data_path(const std::string& name) { return std::string(TARNWICK_TEST_DATA_DIR) + "/" + name; }

// The whole file as bytes; throws when it is missing or empty.
inline std::string read_test_data(const std::string& name) {
  std::ifstream in(test_data_path(name), std::ios::binary);
  std::string   data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof())
    throw std::runtime_error("cannot read test data " + test_data_path(name));
  if (data.empty())
    throw std::runtime_error("test data missing or empty: " + test_data_path(name));
  return data;
}

// The lines of a text file that are neither blank nor "#" comments; throws
// when the file is missing or has no such line.
inline std::vector<std::string> read_test_rows(const std::string& name) {
  std::ifstream in(test_data_path(name));
  if (!in)
    throw std::runtime_error("test data missing: " + test_data_path(name));
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && line[0] != '#')
      rows.push_back(line);
  }
  if (rows.empty())
    throw std::runtime_error("test data holds no rows: " + test_data_path(name));
  return rows;
}
