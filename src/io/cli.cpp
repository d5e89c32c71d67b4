#include "io/cli.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace odls::cli {
namespace {

const char* gProgram = "odls";

}  // namespace

// ---- The run and its messages -----------------------------------------------

void Begin(const char* program) {
  gProgram = program;
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

const char* Program() { return gProgram; }

std::string MessageLine(const std::string& what) {
  std::string line = std::string(gProgram) + ": ";
  bool blank = false;
  for (char c : what) {
    if (c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && line.back() != ' ') line += ' ';
    blank = false;
    line += c;
  }
  while (line.back() == ' ') line.pop_back();
  return line + "\n";
}

void WriteLine(const std::string& what) { std::fputs(MessageLine(what).c_str(), stderr); }

TFailure BadInput(std::string message) { return TFailure{kExitBadInput, std::move(message)}; }
TFailure UsageError(std::string message) { return TFailure{kExitUsage, std::move(message)}; }
TFailure OutputFailed(std::string message) { return TFailure{kExitOutput, std::move(message)}; }

int Finish(const TOutcome& outcome) {
  if (!outcome) return kExitOk;
  if (!outcome->Message.empty()) WriteLine(outcome->Message);
  return outcome->Code;
}

bool WriteAll(std::FILE* out, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fflush(out) == 0 && written && std::ferror(out) == 0;
}

// ---- Numbers ------------------------------------------------------------------

CLI::Validator Decimal(std::uint64_t min, std::uint64_t max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        const bool bounded = min > 0 || max < UINT64_MAX;
        const std::string range =
            "Value " + text + " not in range " + std::to_string(min) + " to " + std::to_string(max);
        std::uint64_t value = 0;
        const TNumber read = ReadDecimal(text, value);
        if (read == TNumber::kNotDecimal) {
          std::uint64_t below = 0;
          if (bounded && text.size() > 1 && text[0] == '-' &&
              ReadDecimal(std::string_view(text).substr(1), below) != TNumber::kNotDecimal) {
            return range;  // a negative number: below every range of the programs
          }
          return "'" + text + "' is not a number of decimal digits";
        }
        if (read == TNumber::kTooLarge && !bounded) {
          return "'" + text + "' is out of range: at most " + std::to_string(UINT64_MAX);
        }
        if (read == TNumber::kTooLarge || value < min || value > max) return range;
        text = std::to_string(value);
        return std::string();
      },
      "");
}

// ---- Threads ------------------------------------------------------------------

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned ThreadCap() { return 2 * Cores(); }

std::string CapThreads(unsigned& threads) {
  if (threads <= ThreadCap()) return std::string();
  const std::string notice = "--threads " + std::to_string(threads) + ": cut to " +
                             std::to_string(ThreadCap()) + ", two per core";
  threads = ThreadCap();
  return notice;
}

// ---- Files --------------------------------------------------------------------

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
#ifndef _WIN32
  struct stat first {};
  struct stat second {};
  const bool firstThere = stat(a.c_str(), &first) == 0;
  const bool secondThere = stat(b.c_str(), &second) == 0;
  if (firstThere && secondThere) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  if (firstThere || secondThere) return false;
#endif
  std::error_code ec;
  const std::filesystem::path one = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const std::filesystem::path two = std::filesystem::weakly_canonical(b, ec);
  return !ec && one == two;
}

bool IsStandardOutput(const std::string& path) {
#ifndef _WIN32
  struct stat out {};
  struct stat file {};
  return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &file) == 0 &&
         out.st_dev == file.st_dev && out.st_ino == file.st_ino;
#else
  (void)path;
  return false;
#endif
}

TOutcome NotAnyOf(const std::string& name, const std::string& path,
                  const std::vector<TNamedFile>& others) {
  if (path.empty()) return std::nullopt;
  for (const TNamedFile& other : others) {
    if (other.Path.empty() || other.Path == "-") continue;
    if (SameFile(path, other.Path)) {
      return UsageError(name + " and " + other.Name + " name one file: " + path);
    }
  }
  return std::nullopt;
}

// ---- The parse ----------------------------------------------------------------

std::string THelpFormatter::make_usage(const CLI::App*, std::string name) const {
  return "Usage: " + name + " " + Usage_ + "\n";
}

std::string THelpFormatter::make_option(const CLI::Option* opt, bool) const {
  std::string names;
  for (const std::string& name : opt->get_snames()) names += (names.empty() ? "-" : ", -") + name;
  for (const std::string& name : opt->get_lnames()) {
    names += (names.empty() ? "--" : ", --") + name;
  }
  if (names.empty()) names = opt->get_name();  // an operand
  std::string head = "  " + names;
  if (!opt->get_type_name().empty() && opt->get_type_size() != 0 && opt->nonpositional()) {
    head += " " + opt->get_type_name();
  }
  std::string text = opt->get_description();
  if (!opt->get_default_str().empty()) text += " (default: " + opt->get_default_str() + ")";
  constexpr std::size_t kIndent = 26;
  constexpr std::size_t kWidth = 80;
  std::string out = head;
  std::size_t column = head.size();
  if (column + 2 > kIndent) {
    out += "\n";
    column = 0;
  }
  std::size_t at = 0;
  bool lineStart = true;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!lineStart && column + 1 + word.size() > kWidth) {
      out += "\n";
      column = 0;
      lineStart = true;
    }
    if (lineStart) {
      out += std::string(kIndent - column, ' ');
      column = kIndent;
    } else {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStart = false;
  }
  return out + "\n";
}

std::string THelpFormatter::make_expanded(const CLI::App* group) const {
  std::string out = "\n" + group->get_group() + " (" + group->get_description() + "):\n";
  for (const CLI::Option* opt : group->get_options()) out += make_option(opt, false);
  return out;
}

std::string THelpFormatter::make_help(const CLI::App* app, std::string name,
                                      CLI::AppFormatMode mode) const {
  if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
  std::vector<std::string> sections;
  for (const std::string& group : app->get_groups()) {
    if (group.empty()) continue;
    std::vector<const CLI::Option*> options =
        app->get_options([app, mode, &group](const CLI::Option* opt) {
          return opt->get_group() == group && opt->nonpositional() &&
                 (mode != CLI::AppFormatMode::Sub ||
                  (app->get_help_ptr() != opt && app->get_help_all_ptr() != opt));
        });
    if (!options.empty()) sections.push_back(make_group(group, false, options));
  }
  std::string out = make_description(app) + make_usage(app, name) + make_positionals(app);
  for (std::size_t k = 0; k < sections.size(); ++k) out += (k > 0 ? "\n" : "") + sections[k];
  return out + make_subcommands(app, mode) + "\n" + make_footer(app);
}

void Describe(CLI::App& app, const std::string& usage, const std::string& footer,
              const char* version) {
  app.formatter(std::make_shared<THelpFormatter>(usage));
  app.footer(footer);
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(gProgram) + " " + version,
                       "Print the version and exit");
}

std::vector<std::string> Arguments(int argc, const char* const* argv,
                                   const std::vector<std::string>& split) {
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    bool done = false;
    for (const std::string& name : split) {
      if (arg.rfind(name + "=", 0) == 0) {
        args.push_back(name);
        args.push_back(arg.substr(name.size() + 1));
        done = true;
        break;
      }
    }
    if (!done) args.push_back(arg);
  }
  return args;
}

TParse Parse(CLI::App& app, const std::vector<std::string>& args, std::string& output,
             std::string& error) {
  std::vector<const char*> pointers = {gProgram};
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp&) {
    output = app.help();
    return TParse::kPrinted;
  } catch (const CLI::CallForAllHelp&) {
    output = app.help();
    return TParse::kPrinted;
  } catch (const CLI::CallForVersion& version) {
    output = std::string(version.what()) + "\n";
    return TParse::kPrinted;
  } catch (const CLI::ParseError& failure) {
    error = failure.what();
    return TParse::kUsage;
  }
  return TParse::kRun;
}

std::string NotExpected(const std::vector<std::string>& extra) {
  std::string names;
  for (const std::string& arg : extra) names += " " + arg;
  return std::string(extra.size() == 1 ? "The following argument was not expected:"
                                       : "The following arguments were not expected:") +
         names;
}

}  // namespace odls::cli
