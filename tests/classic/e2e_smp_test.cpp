// The parallel search through the program: many searches stopped early with
// the thread count changed between them, and a whole game at four threads.
// Run under ThreadSanitizer too, where a data race makes the program's exit
// code non-zero.

#include <chrono>
#include <map>
#include <thread>

#include "classic_setup.h"
#include "uci_player.h"

namespace {

constexpr const char* CycleFens[] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
  "6k1/5pp1/4p2p/3pP3/1r1P4/5N1P/5PP1/2R3K1 b - - 0 30",
};

constexpr int Cycles         = 200;
constexpr int CyclesPerCount = 10;   // searches between two changes of the thread count
constexpr int GamePlies      = 120;  // a game still going then is over for the test
constexpr int AnswerTimeout  = 20000;

bool is_legal_in(const std::string& fen, const std::string& move) {
  position_t pos = position_from(fen);
  for (move_t m : legal_moves(&pos))
    if (move_text(m) == move)
      return true;
  return false;
}

TEST(ClassicSmpProgram, GoAndStopTwoHundredTimesWithTheThreadCountChangedBetween) {
  UciPlayer engine;
  ASSERT_TRUE(engine.started());
  ASSERT_TRUE(engine.handshake());
  for (int i = 0; i < Cycles; i++) {
    if (i % CyclesPerCount == 0)
      engine.send("setoption name Number of threads value " + std::to_string(1 + i / CyclesPerCount % 4));
    const std::string fen = CycleFens[i % std::size(CycleFens)];
    engine.send("position fen " + fen);
    engine.send("go infinite");
    // Mostly stopped at once, now and then once the search has split.
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 5 == 4 ? 100 : i % 5 * 2));
    const Clock::time_point stop = Clock::now();
    engine.send("stop");
    const Answer a = engine.await_bestmove(stop, AnswerTimeout);
    ASSERT_FALSE(a.bestmove.empty()) << "search " << i << ": no answer to stop";
    EXPECT_TRUE(is_legal_in(fen, a.bestmove)) << "search " << i << ", " << fen << ": " << a.bestmove;
  }

  // A quit during a search at four threads ends the program cleanly.
  engine.send("setoption name Number of threads value 4");
  engine.send("position startpos");
  engine.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(engine.quit(), 0);
}

TEST(ClassicSmpProgram, AGameAtFourThreadsEndsCleanly) {
  UciPlayer players[2];
  for (UciPlayer& p : players) {
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.handshake());
    p.send("setoption name Number of threads value 4");
    p.send("ucinewgame");
  }
  position_t               pos = position_from(StartFen);
  std::string              moves;
  std::map<hashkey_t, int> seen{ { pos.key, 1 } };
  for (int ply = 0; ply < GamePlies; ply++) {
    if (legal_moves(&pos).empty() || pos.rule50 >= 100 || seen[pos.key] >= 3)
      break;
    UciPlayer& p = players[pos.side];
    p.send("position startpos" + (moves.empty() ? "" : " moves" + moves));
    const Answer a = p.go("go movetime 100", AnswerTimeout);
    ASSERT_FALSE(a.bestmove.empty()) << "no move at ply " << ply << ":" << moves;
    const move_t m = parse_move(&pos, a.bestmove.c_str());
    ASSERT_TRUE(m && legal_by_trial(&pos, m)) << "illegal move " << a.bestmove << " at ply " << ply << ":" << moves;
    undo_info_t u;
    make_move(&pos, m, &u);
    seen[pos.key]++;
    moves += " " + a.bestmove;
  }
  for (UciPlayer& p : players)
    EXPECT_EQ(p.quit(), 0);
}

}  // namespace
