// Final paths from realpath().
#include <cstdlib>
#include <memory>

#include "platform/final_path.h"

namespace platform {

std::string FinalPath(const std::string& path) {
  if (path.empty()) return {};
  // Given a null buffer, realpath mallocs the result, so free must release it.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  // realpath returns null on failure, which std::string must not be built from.
  return real ? std::string(real.get()) : std::string();
}

}  // namespace platform
