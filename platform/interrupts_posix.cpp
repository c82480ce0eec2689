// Interrupts on Linux: one handler for SIGINT, SIGTERM and SIGHUP, which unlinks the noted working files
// (unlink and _exit are async-signal-safe) and ends the process with 128 + the signal's number.
#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "platform/interrupts_backend.h"

namespace platform {

namespace {

// The signals that end the process with its working files removed.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Unlinks one noted working file.
void Unlink(const char* path) { unlink(path); }

// The handler of kSignals.
void OnSignal(int signal_number) {
  if (HoldBackInterrupt(signal_number)) return;
  EndOnInterrupt(signal_number);
}

}  // namespace

void InstallInterruptHandling() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal_number : kSignals) {
      struct sigaction before {};
      if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = OnSignal;
      sigemptyset(&action.sa_mask);
      for (const int other : kSignals) sigaddset(&action.sa_mask, other);
      action.sa_flags = SA_RESTART;
      sigaction(signal_number, &action, nullptr);
    }
  });
}

void EndOnInterrupt(int signal_number) {
  ForEachNotedWorkingFile(Unlink);
  _exit(128 + signal_number);
}

}  // namespace platform
