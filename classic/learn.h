// Position learning: the results of root searches, remembered across games
// and runs in "learn.bin".
//
// LearnTable holds one record per slot, the slot of a position being the low
// 14 bits of its key; a newer position replaces the one in its slot.  The
// file is the table, 16384 records of 32 bytes, every field little-endian:
//   key 0-7, move 8-11, pondermove 12-15, timestamp 16-19, time 20-23,
//   depth 24-25, score 26-27, pad 28-31
// and a complete file is 524288 bytes.  It is read and written field by
// field, whatever the compiler does with the structure.
#pragma once

#include <cstdint>

#include "position.h"

struct learn_entry_t {
  hashkey_t key;         // 0 in an empty record
  move_t    move;        // the best move found
  move_t    pondermove;  // the expected reply (1 when none)
  int32_t   timestamp;   // get_time when written; kept, never read
  int32_t   time;        // ms the search had run
  int16_t   depth;       // iteration in plies
  int16_t   score;       // 1/256 pawn, for the side to move
  uint8_t   pad[4];      // unused, written back as read
};

constexpr int         LEARN_TABLE_SIZE  = 16384;
constexpr int         LEARN_RECORD_SIZE = 32;
constexpr int         LEARN_FILE_SIZE   = LEARN_TABLE_SIZE * LEARN_RECORD_SIZE;
constexpr const char* LEARN_FILE_NAME   = "learn.bin";

extern learn_entry_t LearnTable[LEARN_TABLE_SIZE];

// init_learning empties the table and loads the file when it can be read;
// bytes past the end of a short file read as 0xFF (records that match no
// position).  save_learning writes the table back (quit calls it only once
// init_learning has run, so that a start that ends early never overwrites
// the stored file with an empty table).  The file is replaced whole or not
// at all: a failed save leaves the previous file as it was.
void init_learning(const char* file_name = LEARN_FILE_NAME);
bool save_learning(const char* file_name = LEARN_FILE_NAME);  // false when not written
void clear_learning();                                        // every record zeroed

void store_learning_data(hashkey_t key, move_t move, move_t pondermove, int time, int depth, int score);

// The record of pos, when it may stand for a search of depth (1/60 ply) at
// ply: 1 and its move, reply and score, else 0.  The record's move is
// given only when it is a legal move of pos (as the engine's own move word),
// its reply only when legal after it (else 1).
int get_learning_data(position_t* pos, int depth, int ply, move_t* move, move_t* pondermove, int* score);
// The record of pos, when it may answer a "go" allowed time ms.
int get_learning_data_at_root(position_t* pos, int time, move_t* move, move_t* pondermove);

// Both sides' king safety weighed alike: a score stored for the side to
// move at the root then holds for the other side as well.
bool eval_is_symmetric();
