// Splitting a command's arguments into options and operands, and reading the values of options.
//
// Options are long ("--name", "--name VALUE" or "--name=VALUE") and stand before the operands: the first
// argument that does not begin with "-" (or is "-" alone) ends them, and so does "--", after which an
// operand may begin with "-". So a file name that a shell pattern delivers, such as "--yes", is never taken
// for an option once a path has come. "--help" and "-h" are known to every command.
// Every error here is an EUsage: the run has not started and nothing has been touched.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_time.h"

namespace cli {

// A mistake in the command line; what() is the message shown, and the program ends with status 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns text with each %s replaced by the next of args; surplus %s stay as they are.
std::string Format(std::string_view text, std::initializer_list<std::string_view> args);

// One option that a command accepts.
struct OptionSpec {
  std::string_view name;   // with its leading "--"
  bool takes_value;        // "--name VALUE"; otherwise a flag
  bool repeatable = false;  // an option with a value that may be given more than once
};

// A command's arguments after the split.
struct ParsedArgs {
  bool help = false;                          // --help or -h was among them
  std::set<std::string> flags;                // flags given, by name
  std::map<std::string, std::string> values;  // options with a value, by name (a repeated one: its first)
  std::map<std::string, std::vector<std::string>> all_values;  // every value of each, in order
  std::vector<std::string> operands;          // the rest, in order

  // Returns whether the flag was given.
  bool Has(std::string_view name) const { return flags.count(std::string(name)) != 0; }
  // Returns the option's value, or nothing when it was not given.
  std::optional<std::string> Value(std::string_view name) const;
  // Returns every value the option was given, in order (none when it was not given).
  std::vector<std::string> Values(std::string_view name) const;
};

// Splits args by specs; throws EUsage for an unknown option, a missing or unexpected value, or an option
// with a value given twice that is not repeatable. When --help or -h stands among the options, only `help` is set.
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> specs);

// Reads a local time written "YYYY-MM-DD HH:MM:SS" exactly; throws EUsage when the text has another form,
// names no calendar day or time of day, or lies outside what a file time can hold.
platform::LocalDateTime ParseLocalTime(std::string_view text);

// Returns text without leading and trailing bytes below 33, as the window trims before its emptiness tests.
std::string_view TrimBlanks(std::string_view text);

}  // namespace cli
