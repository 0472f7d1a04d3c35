#pragma once
// The layout of a record. Every line the program writes, to the console
// (output/console.h) or to a result file (output/resultfile.h), is laid out
// here: one output statement is one record of text, integer and real items,
// broken into lines of at most 80 characters, each ending in CR LF.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zapata {

enum class ItemKind : unsigned char { Text, Integer, Real };

struct Item {
  ItemKind kind = ItemKind::Text;
  std::string_view text;    // Text: the bytes, written at full length
  std::int32_t integer = 0; // Integer: 12-character field
  float real = 0.0f;        // Real: 15-character field

  static constexpr Item txt(std::string_view s) { return Item{ItemKind::Text, s, 0, 0.0f}; }
  static constexpr Item num(std::int32_t n) { return Item{ItemKind::Integer, {}, n, 0.0f}; }
  static constexpr Item num(float x) { return Item{ItemKind::Real, {}, 0, x}; }
};

inline constexpr int lineLimit = 80;
inline constexpr int integerWidth = 12;
inline constexpr int realWidth = 15;
inline constexpr int consoleInputUnit = -4;

// Writes the 12-character integer field of n into out[0..11].
void formatInteger(char *out, std::int32_t n);

// Writes the 15-character real field of x into out[0..14]: exact decimal digits
// of the stored single, rounded to nearest with ties to even; fixed form for
// 0.1 <= |x| < 10000000 after rounding to 7 digits, exponent form otherwise.
void formatReal(char *out, float x);

// Lays out one record by the line rules and appends its lines, each followed by
// CR LF, to out.
void layoutRecord(std::string &out, std::span<const Item> items);

// Lays out records 0..count-1 in order, as layoutRecord would one after
// another, and hands them to out(text, ends) on the calling thread in order,
// some hundreds at a time: record k of a call ends at ends[k] of its text.
// `itemsOf(n, items)` sets the items of record n. Up to `threads` threads of
// a team (threads/team.h) lay the records out while the calling thread hands
// them on, so itemsOf must read only what none of them writes. The same
// bytes for any number of threads. What out or itemsOf throws is rethrown
// here once every thread has stopped.
void layOutRecords(std::int64_t count, int threads,
                   const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf,
                   const std::function<void(std::string_view, std::span<const std::size_t>)> &out);

} // namespace zapata
