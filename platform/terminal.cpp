// What both systems share of the terminal's part.
#include <cstdlib>

#include "platform/terminal.h"

namespace platform {

bool ColorRefused() {
  // The common convention: any value but an empty one refuses colour.
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace platform
