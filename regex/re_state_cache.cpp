// StateBudget: when the states built on demand are dropped.
#include "regex/re_state_cache.h"

namespace regex {

bool StateBudget::Over(std::size_t extra_entries) const {
  // Each table keeps room for the next step below the largest row a packed entry can hold.
  std::size_t bytes = 0;
  for (const Cache* cache : caches_) {
    if (cache->Entries() + extra_entries > kMaxEntries) return true;
    bytes += cache->Bytes();
  }
  return bytes > limit_;
}

void StateBudget::Flush() {
  ++flushes_;
  for (Cache* cache : caches_) cache->Drop();
}

}  // namespace regex
