// Splitting arguments and reading option values; see arguments.h.
#include "cli/arguments.h"

#include "cli/messages.h"

namespace cli {

std::string Format(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string result;
  auto next = args.begin();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t mark = text.find("%s", pos);
    if (mark == std::string_view::npos || next == args.end()) break;
    result.append(text.substr(pos, mark - pos));
    result.append(*next++);
    pos = mark + 2;
  }
  result.append(text.substr(pos));
  return result;
}

std::optional<std::string> ParsedArgs::Value(std::string_view name) const {
  const auto it = values.find(std::string(name));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ParsedArgs::Values(std::string_view name) const {
  const auto it = all_values.find(std::string(name));
  if (it == all_values.end()) return {};
  return it->second;
}

namespace {

// Returns the option that specs name arg after (arg up to its "="), or nullptr for none of them.
const OptionSpec* FindOption(std::string_view arg, std::span<const OptionSpec> specs) {
  const std::string_view name = arg.substr(0, arg.find('='));
  for (const OptionSpec& s : specs) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Returns true when arg stands for an option: it begins with "-" and is more than that dash.
bool LooksLikeOption(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-'; }

}  // namespace

ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> specs) {
  ParsedArgs parsed;
  // Help wins over every mistake among the options, so that it can be asked for while fixing one; a path
  // named "--help" after the first operand is a path like any other.
  for (std::size_t i = 0; i < args.size() && args[i] != "--" && LooksLikeOption(args[i]); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      parsed.help = true;
      return parsed;
    }
    const OptionSpec* option = FindOption(args[i], specs);
    if (option != nullptr && option->takes_value && args[i].find('=') == std::string::npos) ++i;
  }
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // Options end at the first operand: a name that a shell pattern expands to ("--yes") must never
    // be read as an option.
    if (!LooksLikeOption(arg)) break;
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* option = FindOption(arg, specs);
    // A single dash followed by more is no option of ours either ("-x"); such an operand needs "--" first.
    if (option == nullptr) throw EUsage(Format(msg::kUnknownOption, {name}));
    if (!option->takes_value) {
      if (equals != std::string::npos) throw EUsage(Format(msg::kUnexpectedValue, {name}));
      parsed.flags.insert(name);
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else {
      if (i + 1 >= args.size()) throw EUsage(Format(msg::kMissingValue, {name}));
      value = args[++i];
    }
    if (!parsed.values.emplace(name, value).second && !option->repeatable) {
      throw EUsage(Format(msg::kRepeatedOption, {name}));
    }
    parsed.all_values[name].push_back(std::move(value));
  }
  parsed.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

namespace {

// Reads exactly `digits` decimal digits at text[pos]; returns -1 when they are not all digits.
int ReadNumber(std::string_view text, std::size_t pos, std::size_t digits) {
  int value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

platform::LocalDateTime ParseLocalTime(std::string_view text) {
  const EUsage error(Format(msg::kBadTime, {text}));
  // Positions of the separators in "YYYY-MM-DD HH:MM:SS".
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    throw error;
  }
  platform::LocalDateTime t;
  t.year = ReadNumber(text, 0, 4);
  t.month = ReadNumber(text, 5, 2);
  t.day = ReadNumber(text, 8, 2);
  t.hour = ReadNumber(text, 11, 2);
  t.minute = ReadNumber(text, 14, 2);
  t.second = ReadNumber(text, 17, 2);
  // The platform refuses fields out of range, days that the calendar lacks and years no file time holds.
  if (t.year < 0 || t.month < 0 || t.day < 0 || t.hour < 0 || t.minute < 0 || t.second < 0 ||
      !platform::LocalToUtcNanoseconds(t)) {
    throw error;
  }
  return t;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) < 33) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 33) text.remove_suffix(1);
  return text;
}

}  // namespace cli
