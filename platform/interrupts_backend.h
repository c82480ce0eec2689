// What the system backend of interrupts.h offers the shared part, and what the shared part offers it.
// Inside platform/ only.
#pragma once

namespace platform {

// Backend: installs the interrupt handling of this system once; later calls do nothing.
void InstallInterruptHandling();
// Backend: deletes every noted working file and ends the process with status 128 + signal_number.
[[noreturn]] void EndOnInterrupt(int signal_number);

// Shared: calls action with the path of every noted working file; safe inside a signal handler.
void ForEachNotedWorkingFile(void (*action)(const char* path));
// Shared: records that the interrupt signal_number came; returns true when a DeferInterrupts holds it back
// (its end then calls EndOnInterrupt), false when the caller must end the process now.
bool HoldBackInterrupt(int signal_number);

}  // namespace platform
