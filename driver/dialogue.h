#pragma once
// The console dialogue: thirteen prompts, one answer line each.

#include "model/run.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace zapata {

// Outcome of reading one answer: 0 when a value was stored or the answer was
// null (the variable keeps its value), otherwise the error number 24
// (end of input), 59 (syntax error) or 64 (conversion error).
int readReal(std::FILE *in, float &value);

// The same, handing back in line the answer line that decided the outcome
// (without its line end), or an empty line when the input ended first.
int readReal(std::FILE *in, float &value, std::string &line);

// Whether the first item of an answer line is digits followed at once by a
// comma and more digits ("0,35", "-2,5"): a decimal comma, which the rules read
// as the number before the comma.
bool hasDecimalComma(std::string_view line);

// Converts one value item (the characters up to the first blank, tab, comma,
// slash or line end) by the list-directed rules. Returns 0 and sets value,
// returns 0 and leaves value for a null item (r*), or returns 59 or 64.
int convertValueItem(std::string_view item, float &value);

// Asks the thirteen questions on the console and reads the answers from in,
// computing the domain size and the Lame constants between the twelfth answer
// and the thirteenth prompt. Throws FatalError 24, 59 or 64, whose detail
// names the answer and the text read. When in is a terminal, a malformed
// answer is asked for again instead; the end of the input stays fatal.
void runDialogue(Run &run, std::FILE *in);

} // namespace zapata
