#include "driver/terminal.h"

#include <string>
#include <string_view>

namespace zapata {

bool progressWanted(bool consoleOnStdout) {
  return isTerminal(2) && !(consoleOnStdout && isTerminal(1));
}

bool localeIsUtf8(const char *lcAll, const char *lcCtype, const char *lang) {
  const char *name = lcAll;
  for (const char *next : {lcCtype, lang}) {
    name = name != nullptr && *name != '\0' ? name : next;
  }
  if (name == nullptr) {
    return false;
  }
  std::string_view codeset(name);
  const std::size_t dot = codeset.find('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  // With no '@', find gives npos and substr clips the oversized count to the end;
  // "ca_ES.UTF-8@valencia" yields "UTF-8".
  codeset = codeset.substr(dot + 1, codeset.find('@', dot) - dot - 1);
  std::string lower;
  for (const char c : codeset) {
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lower == "utf-8" || lower == "utf8";
}

} // namespace zapata
