// odls-census in long runs, started here and watched while they go on, with
// standard error a pseudo-terminal and standard output a pipe.  A run of
// more than a second shows its progress on standard error, one line
// rewritten in place (CR, no newline), and clears it at the end; standard
// output carries the results alone.  A run killed mid-way resumes from its
// checkpoint file to the results of a run that was never stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace odls::census::app {
namespace {

const char* Program() {
  const char* named = std::getenv("ODLS_CENSUS_TEST_PROGRAM");
  return named != nullptr && *named != '\0' ? named : ODLS_CENSUS_EXE;
}

struct TTerminalRun {
  pid_t Pid = -1;
  int Terminal = -1;  // the master side: what the program writes on standard error
  int Output = -1;    // the read end of its standard output
  std::string Error;
  std::string Out;
  bool Exited = false;
  int Status = 0;

  ~TTerminalRun() {
    if (Pid > 0 && !Exited) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
    }
    if (Terminal >= 0) close(Terminal);
    if (Output >= 0) close(Output);
  }
};

// fileLimit: RLIMIT_FSIZE for the program (0: none), set in this process
// around the spawn and inherited.
bool Start(TTerminalRun& run, std::vector<std::string> args, rlim_t fileLimit = 0) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  termios mode{};
  tcgetattr(slave, &mode);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written
  tcsetattr(slave, TCSANOW, &mode);
  int out[2];
  if (pipe(out) != 0) return false;
  for (int fd : {master, slave, out[0], out[1]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  args.insert(args.begin(), Program());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  if (fileLimit > 0) {
    const rlimit limited{fileLimit, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  const int spawned = posix_spawn(&run.Pid, Program(), &actions, &attr, argv.data(), environ);
  if (fileLimit > 0) setrlimit(RLIMIT_FSIZE, &before);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(slave);
  close(out[1]);
  run.Terminal = master;
  run.Output = out[0];
  return spawned == 0;
}

// Reads both until `done(run)` holds, the program has ended and its output
// is read, or `seconds` pass.
template <typename TDone>
void ReadUntil(TTerminalRun& run, double seconds, TDone done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done(run) && std::chrono::steady_clock::now() < deadline) {
    pollfd p[2] = {{run.Terminal, POLLIN, 0}, {run.Output, POLLIN, 0}};
    if (poll(p, 2, 100) > 0) {
      char buf[4096];
      for (int k = 0; k < 2; ++k) {
        if ((p[k].revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t got = read(p[k].fd, buf, sizeof buf);
        if (got > 0) (k == 0 ? run.Error : run.Out).append(buf, static_cast<std::size_t>(got));
        if (got <= 0 && k == 1 && run.Exited) {
          // Its output is all read; what it wrote last on the terminal
          // may still wait there.
          for (pollfd left{run.Terminal, POLLIN, 0}; poll(&left, 1, 0) > 0;) {
            const ssize_t more = read(run.Terminal, buf, sizeof buf);
            if (more <= 0) break;
            run.Error.append(buf, static_cast<std::size_t>(more));
          }
          return;
        }
      }
    }
    if (!run.Exited && waitpid(run.Pid, &run.Status, WNOHANG) == run.Pid) run.Exited = true;
  }
}

// The progress lines shown: what lies between the carriage returns.
std::vector<std::string> Shown(const std::string& error) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = error.find('\r', at)) != std::string::npos) {
    const std::size_t end = error.find('\r', at + 1);
    lines.push_back(error.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    at = at + 1;
  }
  return lines;
}

// "WHAT K/M units, M:SS elapsed[, about [H:]M:SS left]" and blanks.
bool IsProgressLine(const std::string& line, const std::string& what, int& done, int& total) {
  if (line.rfind(what, 0) != 0) return false;
  int minutes = 0;
  int seconds = 0;
  int used = 0;
  if (std::sscanf(line.c_str() + what.size(), "%d/%d units, %d:%2d elapsed%n", &done, &total,
                  &minutes, &seconds, &used) != 4) {
    return false;
  }
  std::string rest = line.substr(what.size() + static_cast<std::size_t>(used));
  rest.erase(rest.find_last_not_of(' ') + 1);
  if (rest.empty()) return true;
  int a = 0;
  int b = 0;
  int tail = 0;
  used = -1;  // set only when " left" ends the line
  return std::sscanf(rest.c_str(), ", about %d:%2d%n", &a, &b, &tail) == 2 &&
         (rest.substr(static_cast<std::size_t>(tail)) == " left" ||
          (std::sscanf(rest.c_str() + tail, ":%2d left%n", &a, &used) == 1 &&
           static_cast<std::size_t>(tail + used) == rest.size()));
}

TEST(CensusLongRun, ALongRunRewritesItsProgressLineInPlace) {
  // The order-9 census takes minutes: a line must come once it has run a
  // second, and be rewritten.
  TTerminalRun run;
  ASSERT_TRUE(Start(run, {"--order", "9"}));
  ReadUntil(run, 120, [](const TTerminalRun& r) { return Shown(r.Error).size() >= 3; });
  const std::vector<std::string> lines = Shown(run.Error);
  ASSERT_GE(lines.size(), 3u) << run.Error;
  EXPECT_EQ(run.Error.find('\n'), std::string::npos) << run.Error;
  EXPECT_EQ(run.Error[0], '\r');
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {  // the last may be cut short
    int done = -1;
    int total = -1;
    EXPECT_TRUE(IsProgressLine(lines[i], "order 9 census: ", done, total))
        << "'" << lines[i] << "'";
    EXPECT_LE(done, total);
  }
  EXPECT_EQ(run.Out, "");
}

TEST(CensusLongRun, TheLineIsClearedBeforeTheProgramEnds) {
  // One order-9 scheme on one thread: seconds.  Should it ever take less
  // than a second, it shows no line at all, and that is checked too.
  TTerminalRun run;
  ASSERT_TRUE(Start(run, {"--order", "9", "--scheme", "6", "--threads", "1"}));
  ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  ASSERT_TRUE(run.Exited);
  ASSERT_TRUE(WIFEXITED(run.Status));
  EXPECT_EQ(WEXITSTATUS(run.Status), 0);
  EXPECT_EQ(run.Out.rfind("order 9, scheme 6 (", 0), 0u) << run.Out;
  for (const std::string& line : Shown(run.Error)) {
    int minutes = -1;
    int seconds = -1;
    char tail = 0;
    const bool progress =
        std::sscanf(line.c_str(), "scheme 6: %d:%2d elapsed%c", &minutes, &seconds, &tail) == 2;
    EXPECT_TRUE(progress || line.find_first_not_of(' ') == std::string::npos) << "'" << line << "'";
  }
  EXPECT_EQ(run.Error.find('\n'), std::string::npos) << run.Error;
  if (!run.Error.empty()) {
    // The longest line blanked out, the cursor back at the start.
    std::size_t longest = 0;
    const std::vector<std::string> lines = Shown(run.Error);
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::string(longest, ' '));
    EXPECT_EQ(lines.back(), "");
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs to the end; its standard output.
std::string Finish(std::vector<std::string> args, std::string* error = nullptr) {
  TTerminalRun run;
  EXPECT_TRUE(Start(run, std::move(args)));
  ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  EXPECT_TRUE(run.Exited && WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0);
  if (error != nullptr) *error = run.Error;
  return run.Out;
}

TEST(CensusLongRun, AFailureMidRunIsWrittenOnALineOfItsOwn) {
  // The order-8 census on one thread (1.7 s) whose checkpoint meets a file
  // size limit at one of its last units: the progress line is up by then,
  // and must be cleared before the complaint, never run into it.
  std::string dir = ::testing::TempDir() + "odls-census-limit-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string whole = dir + "/whole.checkpoint";
  Finish({"--order", "8", "--checkpoint", whole});
  const std::size_t size = ReadFile(whole).size();
  ASSERT_GT(size, 1000u);
  const std::string checkpoint = dir + "/cut.checkpoint";
  TTerminalRun run;
  ASSERT_TRUE(Start(run, {"--order", "8", "--threads", "1", "--checkpoint", checkpoint},
                    static_cast<rlim_t>(size - 400)));
  ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  ASSERT_TRUE(run.Exited);
  ASSERT_TRUE(WIFEXITED(run.Status)) << run.Error;
  EXPECT_EQ(WEXITSTATUS(run.Status), 3) << run.Error;
  EXPECT_EQ(run.Out, "");
  const std::size_t complaint = run.Error.find("odls-census: " + checkpoint);
  ASSERT_NE(complaint, std::string::npos) << run.Error;
  EXPECT_EQ(run.Error.find('\n'), run.Error.size() - 1) << run.Error;  // one line, the last
  const std::vector<std::string> lines = Shown(run.Error.substr(0, complaint));
  ASSERT_GE(lines.size(), 2u) << "no progress line before the failure: " << run.Error;
  EXPECT_EQ(run.Error[complaint - 1], '\r') << run.Error;
  EXPECT_EQ(lines.back(), "");  // the cursor back at the start of a blanked line
  EXPECT_EQ(lines[lines.size() - 2].find_first_not_of(' '), std::string::npos)
      << "'" << lines[lines.size() - 2] << "'";
  std::system(("rm -rf '" + dir + "'").c_str());
}

nlohmann::ordered_json WithoutSeconds(nlohmann::ordered_json value) {
  if (value.is_object()) {
    value.erase("seconds");
    for (auto& [key, member] : value.items()) member = WithoutSeconds(member);
  } else if (value.is_array()) {
    for (auto& element : value) element = WithoutSeconds(element);
  }
  return value;
}

TEST(CensusLongRun, AKilledRunResumesFromItsCheckpointToTheWholeResult) {
  std::string dir = ::testing::TempDir() + "odls-census-kill-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string checkpoint = dir + "/order8.checkpoint";
  // On one thread, killed once three units are recorded (or at its end, on
  // a machine fast enough to finish first).
  {
    TTerminalRun run;
    ASSERT_TRUE(
        Start(run, {"--order", "8", "--threads", "1", "--json", "--checkpoint", checkpoint}));
    const auto units = [&checkpoint] {
      const std::string text = ReadFile(checkpoint);
      return std::count(text.begin(), text.end(), '\n') - 1;
    };
    ReadUntil(run, 600, [&units](const TTerminalRun&) { return units() >= 3; });
    ASSERT_GE(units(), 3) << run.Error;
    kill(run.Pid, SIGKILL);
    waitpid(run.Pid, &run.Status, 0);
    run.Exited = true;
  }
  const std::string text = ReadFile(checkpoint);
  const long recorded = std::count(text.begin(), text.end(), '\n') - 1;
  std::string error;
  const std::string resumed =
      Finish({"--order", "8", "--json", "--checkpoint", checkpoint}, &error);
  // The resume line, then (the run taking long enough) progress lines.
  const std::string prefix = "odls-census: resumed ";
  const std::string suffix = " units from " + checkpoint + "\n";
  const std::string first = error.substr(0, error.find('\n') + 1);
  long resumedUnits = -1;
  long allUnits = -1;
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << error;
  ASSERT_EQ(std::sscanf(first.c_str() + prefix.size(), "%ld of %ld", &resumedUnits, &allUnits), 2);
  EXPECT_EQ(first.substr(first.size() - suffix.size()), suffix);
  EXPECT_EQ(resumedUnits, recorded);
  const std::string whole = Finish({"--order", "8", "--json"});
  EXPECT_EQ(WithoutSeconds(nlohmann::ordered_json::parse(resumed)),
            WithoutSeconds(nlohmann::ordered_json::parse(whole)));
  // Every unit recorded once.
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(checkpoint));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(static_cast<long>(lines.size()), 1 + allUnits);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace odls::census::app
