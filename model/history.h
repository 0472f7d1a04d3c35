#pragma once
// The history table: one row of six values for every step of the run (the
// step, the surface load, the two surface velocities under the centre, the
// stress at row 41 and its settlement increment). acelero2.txt prints row 1
// and every twentieth row after it, and the reductions read the last row, so
// only those rows are kept: the other rows pass through one row of their own.
// A table of every row (one row apart) is there for the tests that follow
// each step.

#include "model/field.h"

#include <array>

namespace zapata {

// Rows of the history that acelero2.txt prints: row 1 and every twentieth after it.
inline constexpr int historyRowsApart = 20;

struct History {
  int steps = 0; // rows of the table, one for each step of the run
  int apart = 1; // kept rows: row 1, every apart-th row after it, and row `steps`
  // The first step stored since the table was cleared whose row holds NaN or
  // Infinity, or 0.
  int firstNonFinite = 0;
  // The kept rows in step order, then row `steps`, then the row passing
  // through; the first index is the slot, the second the column 1..6.
  Field rows;

  // Slot of row n (1..steps) in `rows`.
  int slot(int n) const {
    if (n == steps) {
      return rows.n1 - 1;
    }
    return (n - 1) % apart == 0 ? (n - 1) / apart + 1 : rows.n1;
  }
  // Whether row n is kept to the end of the run.
  bool keeps(int n) const { return n == steps || (n - 1) % apart == 0; }
  // Element (n, c); a row that is not kept holds the last row stored that
  // was not kept either.
  float &operator()(int n, int c) { return rows(slot(n), c); }
  float operator()(int n, int c) const { return rows(slot(n), c); }

  // Stores the six values of row n and notes the first row that is not finite.
  void store(int n, const std::array<float, 6> &values);
  // Sets every element to 0.0 and forgets the rows that were not finite.
  void clear();
};

// Creates a zeroed table of `steps` rows that keeps row 1, every apart-th row
// after it and the last row (steps >= 1, apart >= 1). Throws FatalError 179 or
// 41 as createField does.
void createHistory(History &history, int steps, int apart = historyRowsApart);

// Bytes the table of `steps` rows takes.
std::int64_t historyBytes(int steps, int apart = historyRowsApart);

} // namespace zapata
