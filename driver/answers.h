#pragma once
// The thirteen answers of the dialogue by number: their symbols, meanings and
// real units, for --help and for the lines that name an answer.

#include <string>
#include <string_view>

namespace zapata {

struct AnswerName {
  std::string_view symbol;
  std::string_view meaning;
  std::string_view unit; // empty for a pure number
};

// Qe and Q0 act as a stress on the loaded strip, whatever their prompts say.
inline constexpr AnswerName answerNames[13] = {
    {"B", "width of the loaded strip", "m"},
    {"H_1", "thickness of stratum 1", "m"},
    {"dx", "horizontal grid spacing", "m"},
    {"dz", "vertical grid spacing", "m"},
    {"ro_1", "density of stratum 1", "kg/m3"},
    {"E_1", "elastic modulus of stratum 1", "N/m2"},
    {"v_1", "Poisson's ratio of stratum 1", ""},
    {"ro_2", "density of stratum 2", "kg/m3"},
    {"E_2", "elastic modulus of stratum 2", "N/m2"},
    {"v_2", "Poisson's ratio of stratum 2", ""},
    {"Qe", "amplitude of the oscillating load", "N/m2"},
    {"fr", "frequency of the oscillating load", "Hz"},
    {"Q0", "dead load of machine and foundation", "N/m2"},
};

// "answer 7 (v_1, Poisson's ratio of stratum 1)" for number 7 (1 to 13).
inline std::string describeAnswer(int number) {
  const AnswerName &a = answerNames[number - 1];
  return "answer " + std::to_string(number) + " (" + std::string(a.symbol) + ", " +
         std::string(a.meaning) + (a.unit.empty() ? "" : ", " + std::string(a.unit)) + ")";
}

} // namespace zapata
