// The option table: accessors, buttons, bounds of the stored texts.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "classic_files.h"
#include "front_setup.h"
#include "ucioption.h"

namespace {

// Each test starts from the defaults.
class ClassicOptionTest : public testing::Test {
protected:
  // init_front_tables runs before every test, so values set and buttons pushed by an earlier test
  // do not carry over; the expectations below, such as Hash reading 32, rely on those defaults.
  void SetUp() override { init_front_tables(); }
};

// The buffer holds OPTION_VALUE_SIZE bytes, the most a stored value can take, so a full value
// comes back whole; the unknown-name test expects an empty string from it.
std::string value_of(const char* name) {
  char buffer[OPTION_VALUE_SIZE];
  get_option_value_string(name, buffer, sizeof buffer);
  return buffer;
}

TEST_F(ClassicOptionTest, TheTableHoldsTheOptionsInOrder) {
  // Slot 17's empty fourth entry follows the three choices that the printed combo line lists for
  // it.
  ASSERT_EQ(NumberOfUCIOptions, 43);
  EXPECT_STREQ(UCIOptions[0].name, "Hash");
  EXPECT_STREQ(UCIOptions[17].name, "Late move reductions");
  EXPECT_STREQ(UCIOptions[17].combo_vars[2], "Off");
  EXPECT_STREQ(UCIOptions[17].combo_vars[3], "");
  EXPECT_STREQ(UCIOptions[42].name, "UCI_EngineAbout");
}

TEST_F(ClassicOptionTest, NumbersReadFromTheStartOfTheValue) {
  struct Row {
    const char* value;
    int         expected;
  };
  // Leading blanks and a sign are accepted and reading stops at the first non-digit, so "0x10"
  // reads 0 and "12 34" reads 12; values past the int range clamp rather than wrap, e.g.
  // "2147483648" gives INT_MAX.
  const Row rows[] = {
    { "3", 3 },
    { "abc", 0 },
    { "", 0 },
    { "  -12x", -12 },
    { "+7", 7 },
    { "-", 0 },
    { "12 34", 12 },
    { "2147483647", INT_MAX },
    { "2147483648", INT_MAX },
    { "99999999999999999999", INT_MAX },
    { "-2147483648", INT_MIN },
    { "-99999999999999999999", INT_MIN },
    { "0x10", 0 },
  };
  for (const Row& row : rows) {
    // "Number of threads" only carries the text; the failure message quotes the value so a failing
    // row can be told apart.
    set_option_value("Number of threads", row.value);
    EXPECT_EQ(get_option_value_int("Number of threads"), row.expected) << '"' << row.value << '"';
  }
}

TEST_F(ClassicOptionTest, ChecksAreTrueWhenTheValueBeginsWithASmallT) {
  struct Row {
    const char* value;
    bool        expected;
  };
  // Only the first character counts and it must be a lower-case t: "tomato" is true, while "TRUE"
  // and " true" are false.
  const Row rows[] = {
    { "true", true },  { "t", true },      { "tomato", true }, { "TRUE", false },
    { "True", false }, { "false", false }, { "", false },      { " true", false },
  };
  for (const Row& row : rows) {
    set_option_value("Ponder", row.value);
    EXPECT_EQ(get_option_value_bool("Ponder"), row.expected) << '"' << row.value << '"';
  }
}

TEST_F(ClassicOptionTest, UnknownNamesReadNothingAndChangeNothing) {
  // Lookup is exact and case-sensitive, so "hash" and "Hash " both miss.
  EXPECT_EQ(option_by_name("hash"), nullptr);
  EXPECT_EQ(option_by_name("Hash "), nullptr);
  EXPECT_EQ(get_option_value_int("No such option"), 0);
  EXPECT_FALSE(get_option_value_bool("No such option"));
  EXPECT_EQ(value_of("No such option"), "");
  // The misspelt set leaves Hash at its default 32, and the misspelt push leaves Clear Hash
  // unpushed.
  set_option_value("hash", "64");
  push_button("clear hash");
  EXPECT_FALSE(button_was_pushed("No such option"));
  EXPECT_EQ(get_option_value_int("Hash"), 32);
  EXPECT_FALSE(button_was_pushed("Clear Hash"));
}

TEST_F(ClassicOptionTest, ValuesAreKeptAsSentUpToTheFirstLineFeedAndCutToFit) {
  // The printed maximum for Hash is 1024, yet 100000 is stored as sent.
  set_option_value("Hash", "100000");
  EXPECT_EQ(get_option_value_int("Hash"), 100000);  // not clamped here: the reader clamps
  // Text after the first line feed is dropped, leaving "Off".
  set_option_value("Late move reductions", "Off\nsecond line");
  EXPECT_EQ(value_of("Late move reductions"), "Off");

  const std::string longValue(500, 'v');
  // 500 characters are cut to OPTION_VALUE_SIZE - 1, the last byte holding the terminator.
  set_option_value("UCI_EngineAbout", longValue.c_str());
  EXPECT_EQ(value_of("UCI_EngineAbout"), std::string(OPTION_VALUE_SIZE - 1, 'v'));

  // A smaller buffer gets a cut copy.
  char small[4];
  // A 4-byte buffer receives three characters and the terminator.
  get_option_value_string("UCI_EngineAbout", small, sizeof small);
  EXPECT_STREQ(small, "vvv");
}

TEST_F(ClassicOptionTest, AButtonPressActsOnce) {
  // Two pushes before a read report once: reading the button clears it, and pushes do not add up.
  push_button("Clear Hash");
  push_button("Clear Hash");
  EXPECT_TRUE(button_was_pushed("Clear Hash"));
  EXPECT_FALSE(button_was_pushed("Clear Hash"));

  // The button name also ends at the first line feed.
  push_button("Clear position learning\nrest");
  EXPECT_TRUE(button_was_pushed("Clear position learning"));
  EXPECT_FALSE(button_was_pushed("Clear position learning"));
}

TEST_F(ClassicOptionTest, OptionLinesAsPrinted) {
  testing::internal::CaptureStdout();
  print_uci_options();
  const std::string out = testing::internal::GetCapturedStdout();
  // Check, button and combo lines end with a blank before the line feed, so each expected line
  // carries it to match exactly.
  for (const char* line : {
           "option name Hash type spin default 32 min 4 max 1024\n",
           "option name Ponder type check default false \n",
           "option name Clear Hash type button \n",
           "option name Clear position learning type button \n",
           "option name Late move reductions type combo default All nodes var All nodes var Non-PV nodes var Off \n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line;

  // The defaults are printed, not the current values.
  set_option_value("Hash", "64");
  testing::internal::CaptureStdout();
  print_uci_options();
  // The whole second listing must equal the first.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), out);
}

TEST_F(ClassicOptionTest, ChoicesAreBoundedAndEmptyOnesSkipped) {
  const int before = NumberOfUCIOptions;
  // The expectations show empty and null entries skipped, only "a" and "b" filling the first slots
  // and the third slot left empty.
  define_uci_option("Test combo", "b", UCI_COMBO, 0, 2, { "", "a", nullptr, "b", "c" });
  const uci_option_t& o = UCIOptions[before];
  EXPECT_STREQ(o.combo_vars[0], "a");
  EXPECT_STREQ(o.combo_vars[1], "b");
  EXPECT_STREQ(o.combo_vars[2], "");

  const std::string longName(100, 'n');
  // A 100-character name is cut to OPTION_NAME_SIZE - 1 and a 60-character choice to
  // COMBO_VAR_SIZE - 1.
  define_uci_option(longName.c_str(), "", UCI_COMBO, 0, 40, { std::string(60, 'x').c_str() });
  EXPECT_EQ(std::string(UCIOptions[before + 1].name), std::string(OPTION_NAME_SIZE - 1, 'n'));
  EXPECT_EQ(std::string(UCIOptions[before + 1].combo_vars[0]), std::string(COMBO_VAR_SIZE - 1, 'x'));
  // Drops the two rows added here from the count.
  NumberOfUCIOptions = before;
}

// An option beyond the table's size is refused (start-up then ends the
// program); the filling runs in a child in a directory of its own.
TEST_F(ClassicOptionTest, ATableBeyondItsSizeRefusesTheOption) {
  // The exit code 99 for a failed chdir stays apart from the 0 and 1 the test reads.
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // The child runs the program afresh: a forked copy of a process whose
  // search threads earlier tests started would stop threads it does not have.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child fills the table to MAX_UCI_OPTIONS, then exits 0 only when one more definition
  // returns false; the empty pattern accepts any standard error.
  EXPECT_EXIT(
      {
        if (chdir(dir.path().c_str()) != 0)
          std::exit(99);
        while (NumberOfUCIOptions < MAX_UCI_OPTIONS)
          define_uci_option("Filler", "0", UCI_SPIN, 0, 1);
        std::exit(define_uci_option("One too many", "0", UCI_SPIN, 0, 1) ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
  // Restores the saved style so later death tests run as configured.
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
