#include "uci.h"

#include <cstdlib>

#include "misc.h"
#include "ucioption.h"

namespace {

constexpr const char* AuthorName = "the Tarnwick developers";

bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Unknown command: the whole line, then each further token on a line of its own.
void echo_unknown(const std::string& line, UCIInputParser& parser) {
  print_line("Unknown command: " + line);
  while (!parser.at_end_of_line())
    print_line(parser.get_next_token());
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


void uci_main_loop() {
  std::string line;
  for (;;) {
    if (!read_input_line(line))
      line = "quit";  // end of input or a read error
    uci_handle_command(line);
  }
}

void uci_handle_command(const std::string& line) {
  UCIInputParser parser(line);
  std::string command = parser.get_next_token();

  if (command == "quit")
    quit_engine();
  else if (command == "uci") {
    print_line("id name " + engine_name());
    print_line(std::string("id author ") + AuthorName);
    print_uci_options();
    print_line("uciok");
  }
  else if (command == "isready")
    print_line("readyok");
  else if (command == "setoption")
    uci_set_option(parser);
  else
    echo_unknown(line, parser);
}

void quit_engine() {
  std::exit(0);
}
