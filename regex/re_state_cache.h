// What the two automata built on demand share: the packed entries of their transition tables, the
// index that finds a state by its content, and the budget that drops every state when it is spent.
//
// Transition tables hold packed entries, so that the search loops do one load per character: an entry
// is the row of the state reached (its number times the number of classes) shifted left by kShift,
// with a few bits below it that say what the loop must know about that state without looking it up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "regex/re_code_classes.h"
#include "regex/re_prefilter.h"

namespace regex {

// No state: the empty set of NFA states; also the entry of a move to it.
inline constexpr std::int32_t kDead = -1;
// Bits below the row in a packed entry.
inline constexpr int kShift = 4;
// The most entries a table may hold, so that every row fits a packed entry.
inline constexpr std::size_t kMaxEntries = std::size_t{1} << 27;
// After this many moves of a walk from a state to itself, the bytes that leave the state are looked up
// (built once per state) and the walk jumps to the next of them.
inline constexpr std::uint32_t kLoopsBeforeEscape = 8;
// A state is left by so many common bytes that jumping to the next of them would not pay: the sum of
// their ByteFrequency estimates is above this.
inline constexpr int kEscapeCostLimit = 400;

// Mixes one word into a hash.
inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDULL;
}

// Spreads every bit of a hash over its low bits, which pick the slot: the low bits of a product depend
// on the low bits of its factors only, so sets that differ in high state numbers alone would collide.
inline std::uint64_t Avalanche(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

// An open-addressing index from content hashes to state numbers; the caller compares contents.
class StateIndex {
 public:
  // Forgets every state.
  void Clear() {
    slots_.assign(64, kDead);
    used_ = 0;
  }
  // Returns the slot where a state with hash h either is (equal(id) true) or may be put.
  template <typename Equal>
  std::size_t Find(std::uint64_t h, Equal equal) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kDead || equal(slots_[i])) return i;
    }
  }
  // The state in slot i, or kDead.
  std::int32_t At(std::size_t i) const { return slots_[i]; }
  // Puts id into the free slot i; rehash(id) gives the hash of any stored state.
  template <typename Rehash>
  void Put(std::size_t i, std::int32_t id, Rehash rehash) {
    slots_[i] = id;
    if (++used_ * 2 <= slots_.size()) return;
    std::vector<std::int32_t> old(slots_.size() * 2, kDead);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::int32_t s : old) {
      if (s == kDead) continue;
      std::size_t j = rehash(s) & mask;
      while (slots_[j] != kDead) j = (j + 1) & mask;
      slots_[j] = s;
    }
  }
  // Bytes held.
  std::size_t Bytes() const { return slots_.capacity() * sizeof(std::int32_t); }

 private:
  // State numbers, kDead in a free slot; the size is a power of two.
  std::vector<std::int32_t> slots_ = std::vector<std::int32_t>(64, kDead);
  // The number of slots taken.
  std::size_t used_ = 0;
};

// Per state of an automaton, the bytes that leave it, built once a walk has stayed in the state for a
// while: the walk then jumps to the next of them instead of stepping.
class EscapeTable {
 public:
  // Forgets every state.
  void Clear() {
    of_ = {};
    scanners_ = {};
  }
  // Makes room for one more state, whose bytes are not known yet.
  void AddState() { of_.push_back(kUnknownBytes); }
  // Returns true when the bytes of state s are known (also when there are none worth a jump).
  bool Known(std::int32_t s) const { return of_[static_cast<std::size_t>(s)] != kUnknownBytes; }
  // Sets the bytes that leave state s; nothing when no jump would pay.
  void Set(std::int32_t s, const std::optional<std::array<std::uint8_t, 256>>& leaving) {
    of_[static_cast<std::size_t>(s)] = kNoBytes;
    if (!leaving) return;
    scanners_.emplace_back(*leaving);
    of_[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(scanners_.size() - 1);
  }
  // Returns the first character boundary at or after q at which state s (known) is left, or q when
  // that is not worth looking for.
  std::size_t Jump(std::int32_t s, const std::uint8_t* t, std::size_t q, std::size_t n) const {
    const std::int32_t at = of_[static_cast<std::size_t>(s)];
    return at < 0 ? q : FindAtBoundary(scanners_[static_cast<std::size_t>(at)], t, q, n);
  }
  // Bytes held.
  std::size_t Bytes() const {
    return of_.capacity() * sizeof(std::int32_t) + scanners_.capacity() * sizeof(ByteSetScanner);
  }

 private:
  // The bytes of a state are not built yet.
  static constexpr std::int32_t kUnknownBytes = -2;
  // A state has no bytes worth a jump.
  static constexpr std::int32_t kNoBytes = -1;
  // Per state: kUnknownBytes, kNoBytes, or the index of its scanner.
  std::vector<std::int32_t> of_;
  // The scanners of the bytes, one per state that has them.
  std::vector<ByteSetScanner> scanners_;
};

// The memory budget of every state built on demand for one pattern. Each cache of states registers
// here; when a step would pass the budget, every cache is dropped at once (in the order registered)
// and the search goes on building states afresh, so no pattern is refused for the number of its states.
class StateBudget {
 public:
  // A table of states built on demand.
  class Cache {
   public:
    // Returns the bytes it holds.
    virtual std::size_t Bytes() const = 0;
    // Returns the entries of its transition table.
    virtual std::size_t Entries() const = 0;
    // Drops every state and makes its starting states again.
    virtual void Drop() = 0;

   protected:
    ~Cache() = default;
  };

  // Allows bytes in all.
  explicit StateBudget(std::size_t bytes) : limit_(bytes) {}

  // Adds cache, which must outlive the budget's use.
  void Register(Cache* cache) { caches_.push_back(cache); }
  // Returns true when the states must be dropped before a step adding extra_entries to a table: a
  // table would then hold more than a packed entry can address, or all of them more than the budget.
  bool Over(std::size_t extra_entries) const;
  // Drops every cache.
  void Flush();
  // The number of times the states were dropped.
  std::size_t Flushes() const { return flushes_; }

 private:
  // The bytes allowed.
  std::size_t limit_;
  // The caches, in the order they are dropped.
  std::vector<Cache*> caches_;
  // The number of flushes so far.
  std::size_t flushes_ = 0;
};

}  // namespace regex
