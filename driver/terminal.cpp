#include "driver/terminal.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace zapata {

bool progressWanted() { return ::isatty(2) == 1 && ::isatty(1) != 1; }

bool consoleIsUtf8Terminal() {
  if (::isatty(1) != 1) {
    return false;
  }
  // The user's character set, without making the user's locale the
  // program's: number formatting stays the C locale's.
  const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) {
    return false;
  }
  const char *codeset = ::nl_langinfo_l(CODESET, user);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(user);
  return utf8;
}

} // namespace zapata
