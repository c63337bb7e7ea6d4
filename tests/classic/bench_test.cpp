// The benchmark's printing (scores, node counts, clock times, moves in
// standard algebraic notation, the wrapped line) and its arguments.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench.h"
#include "classic_setup.h"
#include "san.h"
#include "ucioption.h"

namespace {

// The moves of a coordinate-text line played from fen, ended by 1.
std::vector<move_t> line_of(const std::string& fen, const std::vector<std::string>& texts) {
  // Each move is played on pos, so the next text is read against the position after it. "null"
  // passes the turn.
  position_t          pos = position_from(fen);
  std::vector<move_t> line;
  for (const std::string& t : texts) {
    move_t m = t == "null" ? MOVE_NULL : text_move(pos, t);
    line.push_back(m);
    undo_info_t u;
    if (m == MOVE_NULL)
      make_nullmove(&pos, &u);
    else
      make_move(&pos, m, &u);
  }
  // The terminator lets the functions under test take the line without a length.
  line.push_back(MOVE_END);
  return line;
}

}  // namespace

TEST(ClassicBenchFormat, Scores) {
  struct Case {
    int         score;
    const char* text;
  };
  // Ordinary scores are written in pawns of 256 units: 128 gives 0.50 and 28999 gives 113.28.
  // 29000 is the last score written as a mate, since (30000 - 29000) / 2 = 500.
  const Case cases[] = { { 29999, "#1" },       { 29995, "#3" },   { 29000, "#500" },
                         { -29998, "-#1" },     { -29994, "-#3" }, { 28999, "113.28" },
                         { -28999, "-113.28" }, { 128, "0.50" },   { 0, "0.00" } };
  for (const Case& c : cases)
    EXPECT_EQ(format_score(c.score), c.text) << c.score;
}

TEST(ClassicBenchFormat, NodeCounts) {
  struct Case {
    uint64_t    nodes;
    const char* text;
  };
  // Counts below a million are written whole. Above that they are truncated to thousands (1234567
  // gives 1234k), and from a thousand million to millions. The last two counts need more than 31
  // bits.
  const Case cases[] = { { 0, "0" },
                         { 1234, "1234" },
                         { 999999, "999999" },
                         { 1000000, "1000k" },
                         { 1234567, "1234k" },
                         { 999999999, "999999k" },
                         { 1000000000, "1000M" },
                         { 3000000000ULL, "3000M" },
                         { 12345678901234ULL, "12345678M" } };
  for (const Case& c : cases)
    EXPECT_EQ(format_nodes(c.nodes), c.text) << c.nodes;
}

TEST(ClassicBenchFormat, ClockTimes) {
  struct Case {
    int         ms;
    const char* text;
  };
  // Milliseconds are truncated to whole seconds (59999 gives 0:59). An hour field appears only
  // from 3600000 on.
  const Case cases[] = {
    { 0, "0:00" },        { 59999, "0:59" },      { 61000, "1:01" },      { 600000, "10:00" },
    { 3599999, "59:59" }, { 3600000, "1:00:00" }, { 3723000, "1:02:03" }, { 36005000, "10:00:05" }
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_time(c.ms), c.text) << c.ms;
}

TEST(ClassicBenchSan, Moves) {
  struct Case {
    const char* fen;
    const char* move;
    const char* san;
  };
  // In the queen case, a1 shares a file with a3 and a rank with c1, so only file and rank together
  // name it. c1 alone is on file c.
  const Case cases[] = {
    { StartFen, "g1f3", "Nf3" },
    { StartFen, "e2e4", "e4" },
    // Two pieces of a type reach one square: the file tells them apart,
    // else the rank, else both.
    { "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2" },
    { "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2" },
    { "4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", "a1a2", "R1a2" },
    { "4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", "a3a2", "R3a2" },
    { "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2" },
    { "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "c1b2", "Qcb2" },
    // A pinned knight cannot go there, so it needs no telling apart.
    { "4k3/8/8/3b4/8/5N2/6K1/1N6 w - - 0 1", "b1d2", "Nd2" },
    // Captures, en passant, promotions, checks and mates.
    { "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6" },
    { "4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", "Nxd5" },
    { "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", "e8=Q+" },
    { "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", "e8=N" },
    { "3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8r", "exd8=R+" },
    { "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+" },
    { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#" },
    // In check: the evasions are the moves that count.
    { "4r1k1/8/8/8/8/R6R/8/4K3 w - - 0 1", "a3e3", "Rae3" },
    { "4r1k1/8/8/8/8/R6R/8/4K3 w - - 0 1", "e1d2", "Kd2" },
    // Castling, with a check too.
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O" },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O" },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O" },
    { "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+" },
  };
  for (const Case& c : cases) {
    // Each case reads its move text against its own position, so piece type and castling come from
    // that board.
    position_t pos = position_from(c.fen);
    EXPECT_EQ(san_string(&pos, text_move(pos, c.move)), c.san) << c.fen << " " << c.move;
  }
  position_t pos = position_from(StartFen);
  // A null move is written as "(null)" and is not read from any text.
  EXPECT_EQ(san_string(&pos, MOVE_NULL), "(null)");
}

TEST(ClassicBenchSan, LinesWrapAtTheScreenEdge) {
  // Knights out and back: 4 characters a move, 13 moves to 52 columns.
  std::vector<std::string> texts;
  for (int i = 0; i < 4; i++)
    texts.insert(texts.end(), { "g1f3", "g8f6", "f3g1", "f6g8" });
  std::vector<move_t> line = line_of(StartFen, texts);
  position_t          pos  = position_from(StartFen);

  std::string       round = "Nf3 Nf6 Ng1 Ng8 ";
  std::string       all   = round + round + round + round;
  const std::string indent(28, ' ');
  // Without wrapping, the sixteen moves come out as one line, each followed by a blank.
  EXPECT_EQ(san_line(&pos, line.data(), 28, false), all);
  // With wrapping, the text breaks after 52 characters, or 13 moves, and goes on behind 28 blanks,
  // the same count as the third argument.
  EXPECT_EQ(san_line(&pos, line.data(), 28, true), all.substr(0, 52) + "\n" + indent + all.substr(52));
  // Starting at index 16 points at MOVE_END, so the line is empty.
  EXPECT_EQ(san_line(&pos, line.data() + 16, 28, true), "");

  // A null move passes the turn; a move that is not legal where it stands
  // ends the line.
  line = line_of(StartFen, { "e2e4", "null", "d2d4", "d7d5" });
  EXPECT_EQ(san_line(&pos, line.data(), 28, true), "e4 (null) d4 d5 ");
  // Puts e2e4 where d2d4 stood. After e4 and the null move, White's pawn already stands on e4, so
  // that move is not legal and the text stops there.
  line[2] = line[0];
  EXPECT_EQ(san_line(&pos, line.data(), 28, true), "e4 (null) ");
}

TEST(ClassicBenchSan, PrintedLine) {
  position_t          pos  = position_from(StartFen);
  std::vector<move_t> line = line_of(StartFen, { "e2e4", "e7e5", "g1f3" });
  // fpprint_pv writes to a FILE*, so the output goes to a temporary file. The file is rewound and
  // read back line by line.
  FILE*               f    = std::tmpfile();
  ASSERT_NE(f, nullptr);
  fpprint_pv(f, &pos, 61000, 5, 1234567, 128, line.data());
  fpprint_pv(f, &pos, 3723000, 12, 3000000000ULL, 29999, line.data());
  std::rewind(f);
  char        buf[256];
  std::string text;
  while (std::fgets(buf, sizeof buf, f))
    text += buf;
  std::fclose(f);
  // These lines combine the formats tested above: depth 5, 0.50 for 128, 1:01 for 61000 ms and
  // 1234k nodes, then #1, 1:02:03 and 3000M.
  EXPECT_EQ(text, " 5    0.50     1:01   1234k e4 e5 Nf3 \n"
                  "12      #1  1:02:03   3000M e4 e5 Nf3 \n");
}

TEST(ClassicBenchArguments, DefaultsRangesAndRefusals) {
  struct Case {
    std::vector<const char*> argv;
    bool                     ok;
    int                      seconds, threads, hash;
  };
  // Omitted values default to 60 seconds, 2 threads and 64 hash, and the command word matches in
  // any case. Out-of-range counts are clamped, not refused: 9 threads gives 4, 5000 hash gives
  // 1024, and even a hash count beyond 64 bits gives 4. 99999999999 seconds becomes 2147483, whose
  // milliseconds still fit an int. Zero or negative seconds, letters, an empty word, a leading
  // blank or a unit suffix make the whole call fail.
  const Case cases[] = {
    { { "tarnwick-classic", "bench" }, true, 60, 2, 64 },
    { { "tarnwick-classic", "BENCH", "5" }, true, 5, 2, 64 },
    { { "tarnwick-classic", "bench", "1", "1", "16" }, true, 1, 1, 16 },
    { { "tarnwick-classic", "bench", "1", "9", "5000" }, true, 1, 4, 1024 },
    { { "tarnwick-classic", "bench", "1", "0", "1" }, true, 1, 1, 4 },
    { { "tarnwick-classic", "bench", "1", "-3", "-99999999999999999999" }, true, 1, 1, 4 },
    { { "tarnwick-classic", "bench", "+7" }, true, 7, 2, 64 },
    { { "tarnwick-classic", "bench", "99999999999" }, true, 2147483, 2, 64 },
    { { "tarnwick-classic", "bench", "0" }, false, 0, 0, 0 },
    { { "tarnwick-classic", "bench", "-5" }, false, 0, 0, 0 },
    { { "tarnwick-classic", "bench", "abc" }, false, 0, 0, 0 },
    { { "tarnwick-classic", "bench", "5s" }, false, 0, 0, 0 },
    { { "tarnwick-classic", "bench", "" }, false, 0, 0, 0 },
    { { "tarnwick-classic", "bench", " 5" }, false, 0, 0, 0 },
    { { "tarnwick-classic", "bench", "5", "two" }, false, 0, 0, 0 },
    { { "tarnwick-classic", "bench", "5", "2", "64MB" }, false, 0, 0, 0 },
  };
  for (const Case& c : cases) {
    std::string row;
    // The argument row is added to each failure message, so a failing case can be told from the
    // others.
    for (const char* a : c.argv)
      row += std::string(a) + " ";
    bench_args_t args;
    // An assert here ends the test on a wrong accept or refuse, so the fields of an unfilled args
    // are never compared.
    ASSERT_EQ(parse_bench_arguments(int(c.argv.size()), c.argv.data(), &args), c.ok) << row;
    if (c.ok) {
      EXPECT_EQ(args.seconds, c.seconds) << row;
      EXPECT_EQ(args.threads, c.threads) << row;
      EXPECT_EQ(args.hash, c.hash) << row;
    }
  }
}

// The ranges are those the options announce.
TEST(ClassicBenchArguments, ClampedToTheOptionRanges) {
  // The options are defined only when none exist yet, so a run after another test that defined
  // them does not define them twice.
  if (NumberOfUCIOptions == 0)
    define_uci_options();
  const uci_option_t* threads = option_by_name("Number of threads");
  const uci_option_t* hash    = option_by_name("Hash");
  ASSERT_TRUE(threads && hash);
  bench_args_t      low, high;
  const char* const below[] = { "tarnwick-classic", "bench", "1", "-99", "-99" };
  const char* const above[] = { "tarnwick-classic", "bench", "1", "99", "99999" };
  ASSERT_TRUE(parse_bench_arguments(5, below, &low));
  ASSERT_TRUE(parse_bench_arguments(5, above, &high));
  // The expected bounds are read from the options themselves, so a change to the announced ranges
  // carries over to this test.
  EXPECT_EQ(low.threads, threads->min);
  EXPECT_EQ(high.threads, threads->max);
  EXPECT_EQ(low.hash, hash->min);
  EXPECT_EQ(high.hash, hash->max);
}
