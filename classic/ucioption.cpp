/*
 * Keeps the engine's UCI options in a fixed table that define_uci_options fills once,
 * print_uci_options announces to the GUI, and the getters and setters read and write by name.
 * Every value is stored as text: setters copy one line in, get_option_value_int parses it and
 * get_option_value_bool tests its first letter. A pushed button stores "true" until
 * button_was_pushed reads it and resets it to "false", so each press is seen once. Each lookup is
 * a linear, exact, case-sensitive compare over the defined entries.
 */
#include "ucioption.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "io.h"
#include "options.h"

// Slots 0..NumberOfUCIOptions-1 are in use, in definition order; no entry is ever removed.
uci_option_t UCIOptions[MAX_UCI_OPTIONS];
int          NumberOfUCIOptions = 0;

namespace {

// print_uci_options indexes this by an option's type, so each word must sit at the index of its
// type's code.
const char* const TypeNames[] = { "spin", "combo", "check", "string", "button" };

const char* const EngineAbout = "Tarnwick 1.2.1, a UCI chess engine by the Tarnwick developers";

// Copies src into dst (size bytes) up to its first line feed, cut to fit.
void copy_line(char* dst, const char* src, size_t size) {
  size_t n = 0;
  // The copy stops at a line feed, at the end of src, or one byte short of size, which leaves room
  // for the terminator. With size 8, "Hash\n1" gives "Hash" and "abcdefghij" gives "abcdefg".
  while (n + 1 < size && src[n] != '\0' && src[n] != '\n')
    n++;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

bool define_uci_option(const char* name, const char* default_value, int type, int min, int max,
                       std::initializer_list<const char*> combo_vars) {
  // Once the table is full, further definitions are refused with a message, and the caller gets
  // false.
  if (NumberOfUCIOptions == MAX_UCI_OPTIONS) {
    print_line("Too many UCI options");
    return false;
  }
  uci_option_t* o = &UCIOptions[NumberOfUCIOptions];
  copy_line(o->name, name, sizeof o->name);
  copy_line(o->default_value, default_value, sizeof o->default_value);
  // The current value starts out equal to the default.
  copy_line(o->value, default_value, sizeof o->value);
  o->type = type;
  o->min  = min;
  o->max  = max;
  // Null and empty names are skipped. At most max names are kept, and never more than
  // MAX_COMBO_VARS. The first empty entry ends the list, which the printing loop relies on.
  if (type == UCI_COMBO) {
    int n = 0;
    for (const char* var : combo_vars)
      if (var && *var && n < max && n < MAX_COMBO_VARS)
        copy_line(o->combo_vars[n++], var, COMBO_VAR_SIZE);
    o->combo_vars[n][0] = '\0';
  }
  NumberOfUCIOptions++;
  return true;
}

// The first option that does not fit ends the definitions.
bool define_uci_options() {
  // Because && short-circuits, a failed definition stops every later one, so the table keeps the
  // options defined before the failure.
  bool ok = true;
  ok      = ok && define_uci_option("Hash", "32", UCI_SPIN, 4, 1024);
  ok      = ok && define_uci_option("Aggressiveness", "130", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Cowardice", "100", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Passed pawns (middle game)", "100", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Passed pawns (endgame)", "140", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Pawn structure (middle game)", "150", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Pawn structure (endgame)", "150", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Mobility (middle game)", "160", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Mobility (endgame)", "150", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Space", "100", UCI_SPIN, 0, 300);
  ok      = ok && define_uci_option("Development", "130", UCI_SPIN, 0, 300);
  // Check and button options pass 0 for min and max; only spins print them.
  ok      = ok && define_uci_option("Static evaluation cache", "true", UCI_CHECK, 0, 0);
  ok      = ok && define_uci_option("Static evaluation cache size", "4", UCI_SPIN, 1, 128);
  ok      = ok && define_uci_option("Static null move pruning", "true", UCI_CHECK, 0, 0);
  ok      = ok && define_uci_option("Static pruning depth", "3", UCI_SPIN, 1, 6);
  ok      = ok && define_uci_option("Null move reduction factor (middle game)", "3", UCI_SPIN, 1, 3);
  ok      = ok && define_uci_option("Null move reduction factor (endgame)", "2", UCI_SPIN, 1, 3);
  ok      = ok
    && define_uci_option("Late move reductions", "All nodes", UCI_COMBO, 0, 3, { "All nodes", "Non-PV nodes", "Off" });
  ok = ok
    && define_uci_option("Reduce based on", "Knowledge and history", UCI_COMBO, 0, 3,
                         { "Knowledge", "History", "Knowledge and history" });
  ok = ok
    && define_uci_option("Futility pruning", "Non-PV nodes", UCI_COMBO, 0, 3, { "All nodes", "Non-PV nodes", "Off" });
  ok = ok && define_uci_option("Futility margin 0", "100", UCI_SPIN, 0, 1000);
  ok = ok && define_uci_option("Futility margin 1", "150", UCI_SPIN, 0, 1000);
  ok = ok && define_uci_option("Futility margin 2", "300", UCI_SPIN, 0, 1000);
  ok = ok && define_uci_option("Check extension", "60", UCI_SPIN, 0, 60);
  ok = ok && define_uci_option("One reply to check extension", "45", UCI_SPIN, 0, 60);
  ok = ok && define_uci_option("Two replies to check extension", "20", UCI_SPIN, 0, 60);
  ok = ok && define_uci_option("Mate threat extension", "45", UCI_SPIN, 0, 60);
  ok = ok && define_uci_option("Pawn push to 7th rank extension", "45", UCI_SPIN, 0, 60);
  ok = ok && define_uci_option("Threat depth", "5", UCI_SPIN, 0, 20);
  ok = ok && define_uci_option("Checks in quiescence search", "3", UCI_SPIN, 0, 20);
  ok = ok && define_uci_option("Hash quiescence search", "true", UCI_CHECK, 0, 0);
  ok = ok && define_uci_option("Position learning", "false", UCI_CHECK, 0, 0);
  // A button's stored value stays "false" until push_button sets it.
  ok = ok && define_uci_option("Clear position learning", "false", UCI_BUTTON, 0, 0);
  ok = ok && define_uci_option("Number of threads", "2", UCI_SPIN, 1, MAX_THREADS);
  ok = ok && define_uci_option("Minimum tree split depth", "5", UCI_SPIN, 4, 7);
  ok = ok && define_uci_option("Clear Hash", "false", UCI_BUTTON, 0, 0);
  ok = ok && define_uci_option("Ponder", "false", UCI_CHECK, 0, 0);
  ok = ok && define_uci_option("OwnBook", "true", UCI_CHECK, 0, 0);
  ok = ok && define_uci_option("MultiPV", "1", UCI_SPIN, 1, 512);
  ok = ok && define_uci_option("UCI_Chess960", "false", UCI_CHECK, 0, 0);
  ok = ok && define_uci_option("UCI_ShowCurrLine", "false", UCI_CHECK, 0, 0);
  ok = ok && define_uci_option("UCI_AnalyseMode", "false", UCI_CHECK, 0, 0);
  // The about text is stored only as far as the value field holds it.
  ok = ok && define_uci_option("UCI_EngineAbout", EngineAbout, UCI_STRING, 0, 0);
  return ok;
}

// Defaults, not current values, are printed.  Every line but a spin's ends
// with a blank.
void print_uci_options() {
  for (int i = 0; i < NumberOfUCIOptions; i++) {
    const uci_option_t* o = &UCIOptions[i];
    line_buffer_t       line;
    line_start(&line);
    // Only a spin's last field, "max %d", has no trailing blank after it.
    line_append(&line, "option name %s type %s ", o->name, TypeNames[o->type]);
    if (o->type != UCI_BUTTON)
      line_append(&line, "default %s ", o->default_value);
    if (o->type == UCI_SPIN)
      line_append(&line, "min %d max %d", o->min, o->max);
    if (o->type == UCI_COMBO)
      for (int v = 0; o->combo_vars[v][0]; v++)
        line_append(&line, "var %s ", o->combo_vars[v]);
    emit_line(&line);
  }
}

uci_option_t* option_by_name(const char* name) {
  for (int i = 0; i < NumberOfUCIOptions; i++)
    if (std::strcmp(UCIOptions[i].name, name) == 0)
      return &UCIOptions[i];
  return nullptr;
}

void get_option_value_string(const char* name, char* buffer, size_t size) {
  const uci_option_t* o = option_by_name(name);
  // An unknown name yields an empty string.
  copy_line(buffer, o ? o->value : "", size);
}

int get_option_value_int(const char* name) {
  const uci_option_t* o = option_by_name(name);
  if (!o)
    return 0;
  const char* s = o->value;
  // Leading blanks are skipped, then one sign. Reading stops at the first non-digit, so "", "abc"
  // and an unknown name all give 0.
  while (*s == ' ' || *s == '\t')
    s++;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+')
    s++;
  long long n = 0;
  for (; *s >= '0' && *s <= '9'; s++)
    if (n <= INT_MAX)  // one past INT_MAX still fits INT_MIN's size
      n = n * 10 + (*s - '0');
  if (negative)
    return n > -(long long)INT_MIN ? INT_MIN : int(-n);
  return n > INT_MAX ? INT_MAX : int(n);
}

bool get_option_value_bool(const char* name) {
  const uci_option_t* o = option_by_name(name);
  // Only a lowercase 't' counts as true, so "True" or "1" reads false.
  return o && o->value[0] == 't';
}

void set_option_value(const char* name, const char* value) {
  // An unknown name is ignored without a message.
  uci_option_t* o = option_by_name(name);
  if (o)
    copy_line(o->value, value, sizeof o->value);
}

void push_button(const char* name) {
  char key[OPTION_VALUE_SIZE];
  // The name is cut at its first line feed before lookup, so a name that still carries a line feed
  // can match.
  copy_line(key, name, sizeof key);
  uci_option_t* o = option_by_name(key);
  if (o)
    std::snprintf(o->value, sizeof o->value, "true");
}

bool button_was_pushed(const char* name) {
  uci_option_t* o = option_by_name(name);
  // Reading a pushed button resets it, so a second call returns false until the next push.
  if (!o || o->value[0] != 't')
    return false;
  std::snprintf(o->value, sizeof o->value, "false");
  return true;
}
