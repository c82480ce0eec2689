// Interrupts on Windows: a console control handler, which runs on a thread of its own, deletes the noted
// working files and ends the process with 128 + the number of the matching C signal.
#include <mutex>

#include "platform/interrupts_backend.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

// Returns the C signal number that a console event stands for, or 0 for an event left to the system.
int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 2;  // SIGINT
    case CTRL_BREAK_EVENT:
      return 21;  // SIGBREAK
    case CTRL_CLOSE_EVENT:
      return 1;  // as SIGHUP
    default:
      return 0;
  }
}

// Deletes one noted working file. The run may still hold it: working files share deletion (File::CreateNew).
void Delete(const char* path) {
  const std::wstring wide = win32::WidePath(path);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(wide.c_str());
}

// The console control handler.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal_number = SignalOf(event);
  if (signal_number == 0) return FALSE;
  if (HoldBackInterrupt(signal_number)) return TRUE;
  EndOnInterrupt(signal_number);
}

}  // namespace

void InstallInterruptHandling() {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); });
}

void EndOnInterrupt(int signal_number) {
  ForEachNotedWorkingFile(Delete);
  ExitProcess(static_cast<UINT>(128 + signal_number));
}

}  // namespace platform
