#include "uci.h"

namespace {

bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace


UCIInputParser::UCIInputParser(const std::string& l)
  : line(l), lineLength(l.size()), cursor(0) {}

void UCIInputParser::skip_whitespace() {
  while (cursor < lineLength && is_whitespace(line[cursor]))
    cursor++;
}

std::string UCIInputParser::get_next_token() {
  skip_whitespace();
  size_t begin = cursor;
  while (cursor < lineLength && !is_whitespace(line[cursor]))
    cursor++;
  size_t end = cursor;
  skip_whitespace();
  return line.substr(begin, end - begin);
}

std::string UCIInputParser::get_rest_of_line() {
  skip_whitespace();
  return line.substr(cursor);
}

bool UCIInputParser::at_end_of_line() const {
  return cursor == lineLength;
}
