// Consoles of the standard streams on Windows: a stream is a terminal when its handle is a console
// (GetConsoleMode succeeds), and its width is the console window's.
#include "platform/terminal.h"
#include "platform/wide_win32.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <streambuf>

namespace platform {

namespace {

// Returns the handle of the stream.
HANDLE HandleOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::kOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::kError:
      break;
  }
  return GetStdHandle(STD_ERROR_HANDLE);
}

// A stream buffer that shows UTF-8 text on a console through WriteConsoleW; a character cut between two
// writes waits for its remaining bytes.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    pending_ += static_cast<char>(c);
    if (c == '\n' && !Flush()) return traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char* bytes, std::streamsize size) override {
    pending_.append(bytes, static_cast<std::size_t>(size));
    return Flush() ? size : 0;
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  // Writes the complete characters of pending_; false when the console refuses.
  bool Flush() {
    std::size_t complete = pending_.size();
    // Back off over an incomplete UTF-8 sequence at the end.
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length > back) complete = pending_.size() - back;
      break;
    }
    const std::wstring wide = win32::Widen(std::string_view(pending_).substr(0, complete));
    pending_.erase(0, complete);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      if (!WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }

  HANDLE console_;
  std::string pending_;
};

// Points stream at the console of handle when it is one; otherwise makes the C runtime's descriptor
// binary, so that the bytes reach a file or pipe unchanged.
void Prepare(std::ostream& stream, FILE* file, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    static ConsoleBuffer* buffers[2] = {nullptr, nullptr};
    ConsoleBuffer*& buffer = buffers[which == STD_OUTPUT_HANDLE ? 0 : 1];
    buffer = new ConsoleBuffer(handle);  // lives as long as the stream that writes through it
    stream.flush();
    stream.rdbuf(buffer);
    return;
  }
  _setmode(_fileno(file), _O_BINARY);
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(win32::Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareStandardStreams() {
  Prepare(std::cout, stdout, STD_OUTPUT_HANDLE);
  Prepare(std::cerr, stderr, STD_ERROR_HANDLE);
}

bool IsTerminal(StandardStream stream) {
  DWORD mode = 0;
  const HANDLE handle = HandleOf(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

int TerminalColumns(StandardStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!IsTerminal(stream) || !GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace platform
