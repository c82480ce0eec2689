// The notes of working files and the holding back of interrupts, the same on every system. What the
// backend's handler reads here is read through atomics only, so that it may run inside a signal handler or
// on a thread of its own.
#include "platform/interrupts.h"

#include <atomic>
#include <cstring>

#include "platform/interrupts_backend.h"

namespace platform {

namespace {

// The most working files that one process has at once (a replacement has two: its file and a journal).
constexpr int kMaxNotes = 32;
// The longest path a note holds, terminating zero included.
constexpr std::size_t kMaxNotedPath = 4096;

// One note: the path is valid while used is true.
struct Note {
  std::atomic<bool> taken{false};  // the slot belongs to a TempFile
  std::atomic<bool> used{false};   // path holds a working file's path
  char path[kMaxNotedPath];
};

Note g_notes[kMaxNotes];
// How many DeferInterrupts objects live.
std::atomic<int> g_defer_depth{0};
// The interrupt held back, or 0.
std::atomic<int> g_pending{0};

}  // namespace

int NoteWorkingFile(const std::string& path) {
  InstallInterruptHandling();
  if (path.size() >= kMaxNotedPath) return -1;
  for (int i = 0; i < kMaxNotes; ++i) {
    bool expected = false;
    if (!g_notes[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(g_notes[i].path, path.c_str(), path.size() + 1);
    g_notes[i].used.store(true);
    return i;
  }
  return -1;
}

void ForgetWorkingFile(int note) {
  if (note < 0 || note >= kMaxNotes) return;
  g_notes[note].used.store(false);
  g_notes[note].taken.store(false);
}

void ForEachNotedWorkingFile(void (*action)(const char* path)) {
  for (Note& note : g_notes) {
    if (note.used.load()) action(note.path);
  }
}

bool HoldBackInterrupt(int signal_number) {
  g_pending.store(signal_number);
  return g_defer_depth.load() > 0;
}

DeferInterrupts::DeferInterrupts() {
  // An interrupt can only be held back once the handling is in place.
  InstallInterruptHandling();
  g_defer_depth.fetch_add(1);
}

DeferInterrupts::~DeferInterrupts() {
  if (g_defer_depth.fetch_sub(1) == 1) {
    if (const int pending = g_pending.load(); pending != 0) EndOnInterrupt(pending);
  }
}

}  // namespace platform
