#pragma once

// The UCI command loop: the root position, the tokeniser and the handlers of
// "position" and "go".

#include <string>


// A cursor over one input line. White space is exactly blank, tab, line feed,
// vertical tab, form feed and carriage return. The parser refers to the line
// without copying it, so the line must outlive the parser.
class UCIInputParser {
public:
  explicit UCIInputParser(const std::string& line);

  std::string get_next_token();    // "" on an exhausted line; skips the blanks behind the token
  std::string get_rest_of_line();  // verbatim from the next token on; the cursor stays put
  bool        at_end_of_line() const;

private:
  void skip_whitespace();

  const std::string& line;
  size_t             lineLength;
  size_t             cursor;
};

[[noreturn]] void uci_main_loop();

// Handles one command line as the loop does ("quit" ends the process).
void uci_handle_command(const std::string& line);

// The shutdown of "quit" and of the end of input: closes the book, stops the
// helper threads, frees the evaluation tables and exits with code 0.
[[noreturn]] void quit_engine();
