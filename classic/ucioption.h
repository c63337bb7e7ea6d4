// The UCI options of the classic engine: one fixed table of records, every
// value kept as the text the GUI sent.  The consumers read values through the
// accessors at every "go"; a consumer that uses a value as a count or a size
// clamps it where it reads it.
#pragma once

#include <cstddef>
#include <initializer_list>

enum uci_option_type_t { UCI_SPIN, UCI_COMBO, UCI_CHECK, UCI_STRING, UCI_BUTTON };

constexpr int    MAX_UCI_OPTIONS   = 128;
constexpr size_t OPTION_NAME_SIZE  = 64;  // texts hold one byte less
constexpr size_t OPTION_VALUE_SIZE = 128;
constexpr int    MAX_COMBO_VARS    = 15;
constexpr size_t COMBO_VAR_SIZE    = 32;

struct uci_option_t {
  char name[OPTION_NAME_SIZE];
  char default_value[OPTION_VALUE_SIZE];
  char value[OPTION_VALUE_SIZE];
  int  type;                                            // uci_option_type_t
  int  min;                                             // spin: lower bound
  int  max;                                             // spin: upper bound; combo: number of choices
  char combo_vars[MAX_COMBO_VARS + 1][COMBO_VAR_SIZE];  // ended by an empty text
};

extern uci_option_t UCIOptions[MAX_UCI_OPTIONS];
extern int          NumberOfUCIOptions;

// The table, filled once at start-up (after the king-safety tables, before
// the bitbase); printed by "uci" in the order of definition.  An option
// beyond the table's size is refused with one line ("Too many UCI options"),
// and false; start-up then ends the program.
bool define_uci_option(const char* name, const char* default_value, int type, int min, int max,
                       std::initializer_list<const char*> combo_vars = {});
bool define_uci_options();
void print_uci_options();

// Lookup by the exact name (byte for byte).  A name no option carries reads
// as 0, false or the empty text; setting or pushing it changes nothing.
//   get_option_value_int:  the decimal number at the start of the value
//                          (blanks and a sign first; 0 without a digit; a
//                          number beyond int reads as the nearest int).
//   get_option_value_bool: true when the value begins with "t".
//   set_option_value:      the value up to its first line feed, cut to fit.
//   push_button:           the name up to its first line feed; the value
//                          becomes "true".
//   button_was_pushed:     true once per push: the value goes back to "false".
uci_option_t* option_by_name(const char* name);
void          get_option_value_string(const char* name, char* buffer, size_t size);
int           get_option_value_int(const char* name);
bool          get_option_value_bool(const char* name);
void          set_option_value(const char* name, const char* value);
void          push_button(const char* name);
bool          button_was_pushed(const char* name);
