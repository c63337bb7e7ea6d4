#pragma once

// The option registry: every engine option, held as the text the GUI sent,
// for the whole run. Ranges and combo choices are announced, not enforced:
// each consumer clamps a value to its range where it uses it.

#include <string>
#include <string_view>
#include <vector>

enum UCIOptionType { SPIN, COMBO, CHECK, STRING, BUTTON };

class UCIOption {
public:
  UCIOption(const std::string& name, int defaultValue, int minValue, int maxValue);         // spin
  UCIOption(const std::string& name, bool defaultValue, UCIOptionType type);                // check, button
  UCIOption(const std::string& name, const std::string& defaultValue, UCIOptionType type);  // string, combo

  std::string              name;
  std::string              defaultValue;
  std::string              currentValue;
  UCIOptionType            type;
  int                      minValue = 0;
  int                      maxValue = 0;
  std::vector<std::string> comboValues;
};

// In creation order, which is also the order of printing and lookup.
extern std::vector<UCIOption> UCIOptions;

// Builds the registry with every option at its default; the defaults of
// "Threads" and "Minimum Split Depth" follow the processor count. The second
// form takes the processor count as given.
void init_uci_options();
void init_uci_options(int cpuCount);
void print_uci_options();

// Lookups by exact, case-sensitive name. An unknown name reads as "", 0, false.
// get_option_value_string gives the first word of the value as a view into
// the registry, valid until the option is set again: a long value is never
// copied to be read.
std::string_view get_option_value_string(const std::string& name);
int              get_option_value_int(const std::string& name);   // leading decimal number, else 0
bool             get_option_value_bool(const std::string& name);  // value is exactly "true"
int              get_option_value_spin(const std::string& name);  // as _int, clamped to the announced range

void set_option_value(const std::string& name, const std::string& value);
void push_button(const std::string& name);
bool button_was_pressed(const std::string& name);  // consumes the press

// Copies "UCI_Chess960" into the move text's Chess960 flag. The search entry
// calls it as it reads its options for a search, after the book probe: a
// change shows in move text (and in the evaluation) from the next search on.
void apply_chess960_option();
