/*
 * Exercises the UCI option registry and the "setoption" command from outside. The areas checked
 * are the printed option listing for several processor counts, typed reads of stored text, spin
 * clamping, unknown names, setoption line parsing, one-shot buttons, the Chess960 flag and the
 * input tokenizer. The option table is global state, so tests call init_uci_options to reset it to
 * defaults before relying on any value. Printed output is collected with googletest's stdout
 * capture and compared as exact text, including newlines.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "misc.h"
#include "move.h"
#include "uci.h"
#include "ucioption.h"

namespace {

// Splits on '\n' only, so a trailing newline produces no empty last element; a '\r' would stay
// inside the line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream       in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// Runs one "setoption" line through the command's parser and returns what it printed.
std::string setoption(const std::string& line) {
  // Capture starts before parsing because uci_set_option prints its "No such option" message
  // straight to stdout. The parser reaches uci_set_option with "setoption" already consumed, and
  // the EXPECT also checks that the test line really starts with it.
  testing::internal::CaptureStdout();
  UCIInputParser parser(line);
  EXPECT_EQ(parser.get_next_token(), "setoption");
  uci_set_option(parser);
  return testing::internal::GetCapturedStdout();
}

// Gives the expected listing in registry order, 43 lines in all. Threads and Minimum Split Depth
// are the only defaults that depend on the processor count, so they are the parameters.
std::vector<std::string> default_lines(int threads, int minSplitDepth) {
  std::string t = std::to_string(threads), m = std::to_string(minSplitDepth);
  return {
    "option name Use Search Log type check default false",
    "option name Search Log Filename type string default SearchLog.txt",
    "option name Book File type string default book.bin",
    "option name Mobility (Middle Game) type spin default 100 min 0 max 200",
    "option name Mobility (Endgame) type spin default 100 min 0 max 200",
    "option name Pawn Structure (Middle Game) type spin default 100 min 0 max 200",
    "option name Pawn Structure (Endgame) type spin default 100 min 0 max 200",
    "option name Passed Pawns (Middle Game) type spin default 100 min 0 max 200",
    "option name Passed Pawns (Endgame) type spin default 100 min 0 max 200",
    "option name Aggressiveness type spin default 100 min 0 max 200",
    "option name Cowardice type spin default 100 min 0 max 200",
    "option name King Safety Curve type combo default Quadratic var Quadratic var Linear",
    "option name King Safety Coefficient type spin default 40 min 1 max 100",
    "option name King Safety X Intercept type spin default 0 min 0 max 20",
    "option name King Safety Max Slope type spin default 30 min 10 max 100",
    "option name King Safety Max Value type spin default 500 min 100 max 1000",
    "option name Full Depth Moves (PV nodes) type spin default 14 min 1 max 100",
    "option name Full Depth Moves (non-PV nodes) type spin default 3 min 1 max 100",
    "option name Threat Depth type spin default 5 min 0 max 100",
    "option name Selective Plies type spin default 7 min 0 max 10",
    "option name Futility Pruning (Main Search) type check default true",
    "option name Futility Pruning (Quiescence Search) type check default true",
    "option name Futility Margin 0 type spin default 50 min 0 max 1000",
    "option name Futility Margin 1 type spin default 100 min 0 max 1000",
    "option name Futility Margin 2 type spin default 300 min 0 max 1000",
    "option name Maximum Razoring Depth type spin default 3 min 0 max 4",
    "option name Razoring Margin type spin default 300 min 150 max 600",
    "option name Late Move Reductions type check default true",
    "option name Null Move Pruning type check default true",
    "option name Super Qsearch type check default true",
    "option name Randomness type spin default 0 min 0 max 10",
    "option name Minimum Split Depth type spin default " + m + " min 4 max 7",
    "option name Maximum Number of Threads per Split Point type spin default 5 min 4 max 8",
    "option name Threads type spin default " + t + " min 1 max 8",
    "option name Hash type spin default 32 min 4 max 4096",
    "option name Clear Hash type button",
    "option name Ponder type check default true",
    "option name OwnBook type check default true",
    "option name MultiPV type spin default 1 min 1 max 500",
    "option name UCI_ShowCurrLine type check default false",
    "option name UCI_Chess960 type check default false",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 2500 min 1000 max 2500",
  };
}

// Lines come back without their newline, so they can be compared directly against default_lines
// entries.
std::vector<std::string> printed_options() {
  testing::internal::CaptureStdout();
  print_uci_options();
  return split_lines(testing::internal::GetCapturedStdout());
}

}  // namespace

TEST(UCIOption, PrintsEveryOptionInOrderWithHostDefaults) {
  struct Case {
    int cpus, threads, minSplitDepth;
  };
  const Case cases[] = { { 1, 1, 4 }, { 2, 2, 4 }, { 4, 4, 4 }, { 5, 5, 6 }, { 8, 7, 6 } };
  for (const Case& c : cases) {
    init_uci_options(c.cpus);
    auto expected = default_lines(c.threads, c.minSplitDepth);
    auto printed  = printed_options();
    // ASSERT rather than EXPECT, so the indexing loop below never reads past the end of a shorter
    // listing.
    ASSERT_EQ(printed.size(), 43u) << "cpus " << c.cpus;
    for (size_t i = 0; i < expected.size(); i++)
      EXPECT_EQ(printed[i], expected[i]) << "cpus " << c.cpus << " line " << i;
  }

  // The plain form takes this machine's processor count.
  init_uci_options();
  int n = cpu_count();
  EXPECT_EQ(printed_options(), default_lines(n < 7 ? n : 7, n > 4 ? 6 : 4));
}

TEST(UCIOption, TypedReadsOfValueTexts) {
  init_uci_options(1);
  struct Case {
    const char* value;
    int         asInt;
    bool        asBool;
    const char* asString;
  };
  // Integer reads skip leading white space, take an optional sign and digits, and stop at the
  // first other character. They give 0 when no digits exist or the number leaves the int range, so
  // 2147483648 reads as 0. Bool reads are true only for the exact text "true", so "True" and "true
  // " are false. String reads return the first white-space-delimited word, so "\tmy book.bin"
  // gives "my". A string option is read here as int and bool, so typed reads do not check the
  // declared type.
  const Case cases[] = {
    { "64", 64, false, "64" },
    { "  -17xyz", -17, false, "-17xyz" },
    { "+5", 5, false, "+5" },
    { "64 and more", 64, false, "64" },
    { "", 0, false, "" },
    { "   ", 0, false, "" },
    { "abc", 0, false, "abc" },
    { "-", 0, false, "-" },
    { "true", 0, true, "true" },
    { "True", 0, false, "True" },
    { "true ", 0, false, "true" },
    { "2147483647", 2147483647, false, "2147483647" },
    { "-2147483648", -2147483647 - 1, false, "-2147483648" },
    { "2147483648", 0, false, "2147483648" },
    { "99999999999999999999", 0, false, "99999999999999999999" },
    { "\tmy book.bin", 0, false, "my" },
  };
  for (const Case& c : cases) {
    set_option_value("Book File", c.value);
    EXPECT_EQ(get_option_value_int("Book File"), c.asInt) << "value '" << c.value << "'";
    EXPECT_EQ(get_option_value_bool("Book File"), c.asBool) << "value '" << c.value << "'";
    EXPECT_EQ(get_option_value_string("Book File"), c.asString) << "value '" << c.value << "'";
  }
}

TEST(UCIOption, SpinReadsStayInTheAnnouncedRange) {
  init_uci_options(1);
  struct Case {
    const char* name;
    const char* value;
    int         expected;
  };
  // Spin reads clamp to the announced min and max. Randomness (0..10) turns 25 into 10 and -3 into
  // 0, and "abc" parses as 0, which is already in range. MultiPV 0 rises to its minimum of 1.
  const Case cases[] = {
    { "Randomness", "25", 10 },
    { "Randomness", "-3", 0 },
    { "Randomness", "abc", 0 },
    { "Randomness", "7", 7 },
    { "King Safety Max Slope", "5", 10 },
    { "King Safety Max Slope", "2147483647", 100 },
    { "MultiPV", "0", 1 },
    { "Mobility (Endgame)", "201", 200 },
  };
  for (const Case& c : cases) {
    set_option_value(c.name, c.value);
    EXPECT_EQ(get_option_value_spin(c.name), c.expected) << c.name << " = '" << c.value << "'";
  }
  EXPECT_EQ(get_option_value_spin("Space"), 0);  // not a registered option
}

TEST(UCIOption, UnregisteredNamesReadAsNothing) {
  init_uci_options(1);
  // None of these names is registered, including "hash", because matching is case-sensitive. Each
  // typed read yields its empty value, and setoption echoes the name in its error line.
  const char* names[] = {
    "Check Extension (PV nodes)",
    "Check Extension (non-PV nodes)",
    "Single Reply Extension (PV nodes)",
    "Single Reply Extension (non-PV nodes)",
    "Pawn Push to 7th Extension (PV nodes)",
    "Pawn Push to 7th Extension (non-PV nodes)",
    "Passed Pawn Extension (PV nodes)",
    "Passed Pawn Extension (non-PV nodes)",
    "Pawn Endgame Extension (PV nodes)",
    "Pawn Endgame Extension (non-PV nodes)",
    "Mate Threat Extension (PV nodes)",
    "Mate Threat Extension (non-PV nodes)",
    "Queen Contact Check Bonus",
    "Queen Check Bonus",
    "Rook Check Bonus",
    "Bishop Check Bonus",
    "Knight Check Bonus",
    "Discovered Check Bonus",
    "Mate Threat Bonus",
    "Space",
    "hash",
  };
  for (const char* n : names) {
    EXPECT_EQ(get_option_value_int(n), 0) << n;
    EXPECT_FALSE(get_option_value_bool(n)) << n;
    EXPECT_EQ(get_option_value_string(n), "") << n;
    EXPECT_EQ(setoption(std::string("setoption name ") + n + " value 7"), std::string("No such option: ") + n + "\n");
  }
  EXPECT_EQ(get_option_value_int("Hash "), 0);  // names compare byte for byte
  // Failed setoption calls register nothing new, so the listing keeps its 43 lines.
  EXPECT_EQ(printed_options().size(), 43u);
}

TEST(UCIOption, SetoptionParsing) {
  struct Case {
    const char* line;
    const char* option;
    const char* stored;
    const char* printed;
  };
  // The stored value is everything after "value" with leading white space dropped and trailing
  // spaces kept. Name words are rejoined with single spaces whatever white space separated them. A
  // missing value stores "true", even for the spin Threads. Rows that fail leave Hash at its
  // default of 32. A line without "name" prints nothing, and "Name" is not taken as the keyword.
  // In the last row the printed text shows "value 64" taken as the name.
  const Case cases[] = {
    { "setoption name Hash value 64", "Hash", "64", "" },
    { "setoption name Hash value   64 more words  ", "Hash", "64 more words  ", "" },
    { "setoption name Hash value", "Hash", "", "" },
    { "setoption name Use   Search\tLog value true", "Use Search Log", "true", "" },
    { "setoption name Book File value my book.bin", "Book File", "my book.bin", "" },
    { "setoption name Threads", "Threads", "true", "" },
    { "setoption name Ponder", "Ponder", "true", "" },
    { "setoption name hash value 64", "Hash", "32", "No such option: hash\n" },
    { "setoption name Bogus", "Hash", "32", "No such option: Bogus\n" },
    { "setoption value Hash 64", "Hash", "32", "" },
    { "setoption name", "Hash", "32", "" },
    { "setoption name   ", "Hash", "32", "" },
    { "setoption", "Hash", "32", "" },
    { "setoption Name Hash value 64", "Hash", "32", "" },
    { "setoption name value 64", "Hash", "32", "No such option: value 64\n" },
  };
  for (const Case& c : cases) {
    // Reset per row so each case starts from defaults, not from the previous row's value.
    init_uci_options(1);
    EXPECT_EQ(setoption(c.line), c.printed) << c.line;
    // Reads currentValue directly, so the raw stored text is checked rather than what a typed
    // accessor makes of it.
    const UCIOption* o = nullptr;
    for (const UCIOption& u : UCIOptions)
      if (u.name == c.option)
        o = &u;
    ASSERT_NE(o, nullptr) << c.line;
    EXPECT_EQ(o->currentValue, c.stored) << c.line;
  }

  // Through the accessors.
  init_uci_options(1);
  // The full text "my book.bin" is stored, but the string accessor returns only its first word.
  setoption("setoption name Book File value my book.bin");
  EXPECT_EQ(get_option_value_string("Book File"), "my");
  setoption("setoption name Hash value");
  EXPECT_EQ(get_option_value_int("Hash"), 0);
  // Threads now holds "true", which has no digits, so the integer read is 0.
  setoption("setoption name Threads");
  EXPECT_EQ(get_option_value_int("Threads"), 0);
  setoption("setoption name Hash value 128 MB");
  EXPECT_EQ(get_option_value_int("Hash"), 128);
}

// Setting a button stores a pressed state. button_was_pressed reports it and clears it, so the
// second call and the later bool read are false. push_button sets the same state directly, and an
// unknown name reads as not pressed.
TEST(UCIOption, ButtonPressIsSeenOnce) {
  init_uci_options(1);
  EXPECT_FALSE(button_was_pressed("Clear Hash"));
  setoption("setoption name Clear Hash");
  EXPECT_TRUE(get_option_value_bool("Clear Hash"));
  EXPECT_TRUE(button_was_pressed("Clear Hash"));
  EXPECT_FALSE(button_was_pressed("Clear Hash"));
  EXPECT_FALSE(get_option_value_bool("Clear Hash"));

  push_button("Clear Hash");
  EXPECT_TRUE(button_was_pressed("Clear Hash"));
  EXPECT_FALSE(button_was_pressed("No Such Button"));

  // The default text never changes; a button prints no default.
  setoption("setoption name Hash value 1000");
  // Hash now holds 1000, yet the listing still shows 32: the printed default is the registry's
  // default text, not the current value.
  auto lines = printed_options();
  EXPECT_EQ(lines[34], "option name Hash type spin default 32 min 4 max 4096");
  EXPECT_EQ(lines[35], "option name Clear Hash type button");
}

// "UCI_Chess960" reaches the move text only when a search applies it, not at
// "setoption": until then castling is written as before.
struct Chess960Option : testing::Test {
  // Runs even when an assertion fails, so the global Chess960 flag and the options never leak into
  // later tests.
  void TearDown() override {
    Chess960 = false;
    init_uci_options(1);
  }
};

TEST_F(Chess960Option, FlagFollowsTheOptionWhenApplied) {
  init_uci_options(1);
  Chess960          = false;
  // The castle is built from the king's square and the rook's square. Standard output writes the
  // king's destination (e1g1), and Chess960 output writes the rook's square (e1h1).
  const Move castle = make_castle_move(SQ_E1, SQ_H1);
  EXPECT_EQ(setoption("setoption name UCI_Chess960 value true"), "");
  EXPECT_EQ(move_to_string(castle), "e1g1");
  // Only this call copies the stored option into the Chess960 flag. Setoption alone leaves move
  // text unchanged in both directions.
  apply_chess960_option();
  EXPECT_TRUE(Chess960);
  EXPECT_EQ(move_to_string(castle), "e1h1");
  EXPECT_EQ(setoption("setoption name UCI_Chess960 value false"), "");
  EXPECT_EQ(move_to_string(castle), "e1h1");
  apply_chess960_option();
  EXPECT_FALSE(Chess960);
  EXPECT_EQ(move_to_string(castle), "e1g1");
}

TEST(UCIInputParser, TokensAndRestOfLine) {
  // The first token skips the leading white space. Tab, '\r', '\v' and '\f' all separate tokens
  // like a space.
  std::string    line = " \tgo  wtime\r 100 \v\f";
  UCIInputParser p(line);
  EXPECT_FALSE(p.at_end_of_line());
  EXPECT_EQ(p.get_next_token(), "go");
  // The rest of the line keeps its trailing white space and does not advance the parser, because
  // the next token is still "wtime".
  EXPECT_EQ(p.get_rest_of_line(), "wtime\r 100 \v\f");
  EXPECT_EQ(p.get_next_token(), "wtime");
  EXPECT_EQ(p.get_next_token(), "100");
  EXPECT_TRUE(p.at_end_of_line());
  // Past the last token, both reads return empty strings rather than failing.
  EXPECT_EQ(p.get_next_token(), "");
  EXPECT_EQ(p.get_rest_of_line(), "");

  std::string    empty;
  // An empty line is at its end from the start.
  UCIInputParser e(empty);
  EXPECT_TRUE(e.at_end_of_line());
  EXPECT_EQ(e.get_next_token(), "");

  // Bytes above 127 stay inside the token rather than splitting it.
  std::string    high = "\xe9t\xe9 x";  // bytes above 127 are not white space
  UCIInputParser h(high);
  EXPECT_EQ(h.get_next_token(), "\xe9t\xe9");
}
