/*
 * Keeps the engine's options in one global list, each holding its current value as text.
 * build_option_list fills the list with every option at its default, and init_uci_options then
 * sets the defaults of "Threads" and "Minimum Split Depth" from the processor count. The getters
 * read the stored text afresh on every call, so a value the GUI sets shows at its next read. A
 * button press is stored as "true" until button_was_pressed reads it and turns it back to "false".
 */
#include "ucioption.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "misc.h"
#include "move.h"

std::vector<UCIOption> UCIOptions;

namespace {

// Indexed by UCIOptionType, so the order must stay that of the enum: SPIN, COMBO, CHECK, STRING,
// BUTTON.
constexpr const char* TypeWords[] = { "spin", "combo", "check", "string", "button" };

// Defaults that follow the host: the thread count stays below 8 by default,
// and a machine with more than four processors splits deeper.
constexpr int MaxDefaultThreads     = 7;
constexpr int ManyCpus              = 4;
constexpr int ManyCpusMinSplitDepth = 6;

// Clears first, so a second init rebuilds the list instead of adding duplicates. String defaults
// are wrapped in std::string because a bare literal would convert to bool and pick the
// check/button constructor.
void build_option_list() {
  auto& o = UCIOptions;
  o.clear();
  o.emplace_back("Use Search Log", false, CHECK);
  o.emplace_back("Search Log Filename", std::string("SearchLog.txt"), STRING);
  o.emplace_back("Book File", std::string("book.bin"), STRING);
  o.emplace_back("Mobility (Middle Game)", 100, 0, 200);
  o.emplace_back("Mobility (Endgame)", 100, 0, 200);
  o.emplace_back("Pawn Structure (Middle Game)", 100, 0, 200);
  o.emplace_back("Pawn Structure (Endgame)", 100, 0, 200);
  o.emplace_back("Passed Pawns (Middle Game)", 100, 0, 200);
  o.emplace_back("Passed Pawns (Endgame)", 100, 0, 200);
  o.emplace_back("Aggressiveness", 100, 0, 200);
  o.emplace_back("Cowardice", 100, 0, 200);
  o.emplace_back("King Safety Curve", std::string("Quadratic"), COMBO);
  // back() is the combo just added; its choices are only printed with the option, never checked
  // against a value.
  o.back().comboValues = { "Quadratic", "Linear" };
  o.emplace_back("King Safety Coefficient", 40, 1, 100);
  o.emplace_back("King Safety X Intercept", 0, 0, 20);
  o.emplace_back("King Safety Max Slope", 30, 10, 100);
  o.emplace_back("King Safety Max Value", 500, 100, 1000);
  o.emplace_back("Full Depth Moves (PV nodes)", 14, 1, 100);
  o.emplace_back("Full Depth Moves (non-PV nodes)", 3, 1, 100);
  o.emplace_back("Threat Depth", 5, 0, 100);
  o.emplace_back("Selective Plies", 7, 0, 10);
  o.emplace_back("Futility Pruning (Main Search)", true, CHECK);
  o.emplace_back("Futility Pruning (Quiescence Search)", true, CHECK);
  o.emplace_back("Futility Margin 0", 50, 0, 1000);
  o.emplace_back("Futility Margin 1", 100, 0, 1000);
  o.emplace_back("Futility Margin 2", 300, 0, 1000);
  o.emplace_back("Maximum Razoring Depth", 3, 0, 4);
  o.emplace_back("Razoring Margin", 300, 150, 600);
  o.emplace_back("Late Move Reductions", true, CHECK);
  o.emplace_back("Null Move Pruning", true, CHECK);
  o.emplace_back("Super Qsearch", true, CHECK);
  o.emplace_back("Randomness", 0, 0, 10);
  o.emplace_back("Minimum Split Depth", 4, 4, 7);
  o.emplace_back("Maximum Number of Threads per Split Point", 5, 4, 8);
  o.emplace_back("Threads", 1, 1, 8);
  o.emplace_back("Hash", 32, 4, 4096);
  o.emplace_back("Clear Hash", false, BUTTON);
  o.emplace_back("Ponder", true, CHECK);
  o.emplace_back("OwnBook", true, CHECK);
  o.emplace_back("MultiPV", 1, 1, 500);
  o.emplace_back("UCI_ShowCurrLine", false, CHECK);
  o.emplace_back("UCI_Chess960", false, CHECK);
  o.emplace_back("UCI_LimitStrength", false, CHECK);
  o.emplace_back("UCI_Elo", 2500, 1000, 2500);
}

// Linear search by exact name. The pointer stays valid only until UCIOptions is rebuilt or grows.
UCIOption* option_with_name(const std::string& name) {
  for (UCIOption& o : UCIOptions)
    if (o.name == name)
      return &o;
  return nullptr;
}

// Sets both the default and the current value, so the printed default is the one in effect. It is
// only called with names that build_option_list creates.
void set_default(const std::string& name, const std::string& value) {
  UCIOption* o    = option_with_name(name);
  o->defaultValue = o->currentValue = value;
}

}  // namespace


UCIOption::UCIOption(const std::string& n, int def, int minV, int maxV)
    : name(n), defaultValue(int_to_string(def)), currentValue(defaultValue), type(SPIN), minValue(minV),
      maxValue(maxV) {}

UCIOption::UCIOption(const std::string& n, bool def, UCIOptionType t)
    : name(n), defaultValue(def ? "true" : "false"), currentValue(defaultValue), type(t) {}

UCIOption::UCIOption(const std::string& n, const std::string& def, UCIOptionType t)
    : name(n), defaultValue(def), currentValue(def), type(t) {}


void init_uci_options() { init_uci_options(cpu_count()); }

void init_uci_options(int cpuCount) {
  build_option_list();
  // With 4 processors, Threads defaults to 4 and the split depth stays at 4. With 12 processors,
  // Threads defaults to 7 and the split depth to 6.
  set_default("Threads", int_to_string(cpuCount < MaxDefaultThreads ? cpuCount : MaxDefaultThreads));
  if (cpuCount > ManyCpus)
    set_default("Minimum Split Depth", int_to_string(ManyCpusMinSplitDepth));
}

void print_uci_options() {
  for (const UCIOption& o : UCIOptions) {
    // Prints, for example, "option name Hash type spin default 32 min 4 max 4096". A button gets
    // no default.
    std::string line = "option name " + o.name + " type " + TypeWords[o.type];
    if (o.type != BUTTON) {
      line += " default " + o.defaultValue;
      if (o.type == SPIN)
        line += " min " + int_to_string(o.minValue) + " max " + int_to_string(o.maxValue);
      else if (o.type == COMBO)
        for (const std::string& v : o.comboValues)
          line += " var " + v;
    }
    print_line(line);
  }
}

std::string_view get_option_value_string(const std::string& name) {
  const UCIOption* o = option_with_name(name);
  return o ? first_word(o->currentValue) : std::string_view();
}

// The leading decimal number of the value; 0 when there is no digit or the
// number does not fit an int.
int get_option_value_int(const std::string& name) {
  const UCIOption* o = option_with_name(name);
  if (!o)
    return 0;
  const std::string& v = o->currentValue;
  size_t             i = 0;
  // Leading blanks and one sign are accepted, so " -12x" reads as -12, and "abc" or "-" reads as
  // 0.
  while (i < v.size() && is_whitespace(v[i]))
    i++;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-'))
    negative = v[i++] == '-';
  if (i == v.size() || v[i] < '0' || v[i] > '9')
    return 0;
  int64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; i++) {
    n = n * 10 + (v[i] - '0');
    // Stops as soon as the value passes INT_MAX + 1, so a long run of digits cannot overflow the
    // int64_t. The bound still lets "-2147483648" read as INT_MIN.
    if (n > int64_t(INT_MAX) + 1)
      return 0;
  }
  n = negative ? -n : n;
  return n < INT_MIN || n > INT_MAX ? 0 : static_cast<int>(n);
}

// The registry keeps whatever text the GUI sent; this is where a spin value
// is brought into the range the option announces, for every consumer alike.
int get_option_value_spin(const std::string& name) {
  const UCIOption* o = option_with_name(name);
  // Text that does not fit an int has already become 0, which the clamp then raises to the
  // minimum. For example, "Hash" set to "99999999999" reads as 4.
  return o ? std::clamp(get_option_value_int(name), o->minValue, o->maxValue) : 0;
}

bool get_option_value_bool(const std::string& name) {
  const UCIOption* o = option_with_name(name);
  // Only the exact text counts, so "True" or "1" reads as false.
  return o && o->currentValue == "true";
}

void set_option_value(const std::string& name, const std::string& value) {
  if (UCIOption* o = option_with_name(name))
    o->currentValue = value;
  else
    print_line("No such option: " + name);
}

void push_button(const std::string& name) { set_option_value(name, "true"); }

bool button_was_pressed(const std::string& name) {
  // Reading clears the press: after one press, the first call gives true and the next gives false.
  if (!get_option_value_bool(name))
    return false;
  set_option_value(name, "false");
  return true;
}

void apply_chess960_option() { Chess960 = get_option_value_bool("UCI_Chess960"); }
