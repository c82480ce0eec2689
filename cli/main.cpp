// The entry of zorvan-batch: finds out which of its streams are terminals and hands over to cli::Run.
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::Console console;
  console.input = &std::cin;
  console.input_is_terminal = isatty(STDIN_FILENO) == 1;
  console.output_is_terminal = isatty(STDOUT_FILENO) == 1;
  console.error_is_terminal = isatty(STDERR_FILENO) == 1;
  winsize size{};
  if (console.error_is_terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    console.columns = size.ws_col;
  }
  const int status = cli::Run(args, std::cout, std::cerr, console);
  std::cout.flush();
  // Output that could not be written (a full disk, a closed pipe) must not pass for success.
  if (!std::cout && status == cli::kExitDone) return cli::kExitFailed;
  return status;
}
