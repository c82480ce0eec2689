// The entry of zorvan-batch: finds out which of its streams are terminals and hands over to cli::Run.
#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  platform::PrepareStandardStreams();
  cli::Console console;
  console.input = &std::cin;
  console.input_is_terminal = platform::IsTerminal(platform::StandardStream::kInput);
  console.output_is_terminal = platform::IsTerminal(platform::StandardStream::kOutput);
  console.error_is_terminal = platform::IsTerminal(platform::StandardStream::kError);
  console.color_refused = platform::ColorRefused();
  if (const int columns = platform::TerminalColumns(platform::StandardStream::kError); columns > 0) {
    console.columns = columns;
  }
  const int status = cli::Run(args, std::cout, std::cerr, console);
  std::cout.flush();
  // Output that could not be written (a full disk, a closed pipe) must not pass for success.
  if (!std::cout && status == cli::kExitDone) return cli::kExitFailed;
  return status;
}
