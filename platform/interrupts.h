// Ending the program on an interrupt without leaving working files behind or a file half-written.
//
// The first working file made (TempFile) installs the handling, once per process: on an interrupt (Linux:
// SIGINT, SIGTERM, SIGHUP; Windows: the console's Ctrl+C, Ctrl+Break and close events) every working file
// that exists at that moment is deleted and the process ends at once with the status 128 + the signal's
// number (130, 143, 129; Windows: 130 for Ctrl+C, 149 for Ctrl+Break, 129 for closing the console). A signal
// that the process was started ignoring (nohup, a background job) stays ignored. The file being replaced
// stays whole: a rename either happened or did not, and a write in place runs inside a DeferInterrupts, which
// holds the interrupt back until the write is done.
//
// A working file left by a kill that no handler sees (SIGKILL, a power cut) is recognised by its name
// (IsWorkingFileName) and removed by a later run (RemoveStaleWorkingFiles, temp_file.h).
#pragma once

#include <string>

namespace platform {

// Holds interrupts back while the object lives (installing the handling first); the last one to go lets a
// held-back interrupt end the process then. Objects may nest.
class DeferInterrupts {
 public:
  DeferInterrupts();
  // Ends the process when an interrupt came meanwhile and no other object holds interrupts back.
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts&) = delete;
  DeferInterrupts& operator=(const DeferInterrupts&) = delete;
};

// For TempFile: notes that a working file stands at path, to be deleted on an interrupt; returns the note's
// number, or -1 when no note can be taken (too many working files at once, a path too long to hold), in
// which case an interrupt leaves that file to RemoveStaleWorkingFiles. Installs the handling first.
int NoteWorkingFile(const std::string& path);
// For TempFile: forgets the note number (no effect for -1); call once the file has its final name or is
// deleted.
void ForgetWorkingFile(int note);

}  // namespace platform
