// The program runner on /bin/sh, whose behaviour is known: every part of a
// setup reaches the child (arguments, standard input, environment, limits,
// extra descriptors), every way out is reported, and the terminal runs go
// through the same set-up.
#include "support/program_runner.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace odls::test {
namespace {

// The setup keeps the default standard handles: input is a pipe that RunOdls closes once `input`
// is written, so with no input set the script reads end of file at once. Tests adjust the returned
// copy before running it.
TRunSetup Shell(const std::string& script) {
  TRunSetup setup;
  setup.program = "/bin/sh";
  setup.args = {"-c", script};
  setup.timeoutSeconds = 60;
  return setup;
}

TEST(ProgramRunner, ArgumentsInputAndBothOutputsArrive) {
  TRunSetup setup = Shell("cat; echo \"$0|$1\" >&2; exit 7");
  // With `sh -c`, the first argument after the script becomes $0 and the next $1. The space in
  // "one two" shows that arguments reach the program unsplit.
  setup.args.insert(setup.args.end(), {"zero", "one two"});
  setup.input = "line 1\nline 2";
  const TRunResult result = RunToEnd(setup);
  EXPECT_EQ(result.output, "line 1\nline 2");
  EXPECT_EQ(result.errorOutput, "zero|one two\n");
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.signal, 0);
}

TEST(ProgramRunner, TheEnvironmentIsSetUnsetOrCleared) {
  // ChildEnvironment reads the test's own environ at the time of each run, so these must be set
  // before the first run and stay until the second has shown that clearEnv drops them.
  setenv("ODLS_RUNNER_KEPT", "kept", 1);
  setenv("ODLS_RUNNER_DROPPED", "dropped", 1);
  setenv("ODLS_RUNNER_REPLACED", "old", 1);
  // `${NAME-none}` prints none only for an unset variable; one set to the empty text would print
  // as empty. The grep counts entries, so a replaced variable passed twice would give 2.
  const std::string show =
      "echo \"${ODLS_RUNNER_KEPT-none} ${ODLS_RUNNER_DROPPED-none} "
      "${ODLS_RUNNER_REPLACED-none} ${ODLS_RUNNER_NEW-none}\"; env | grep -c "
      "^ODLS_RUNNER_REPLACED=";
  TRunSetup setup = Shell(show);
  setup.unsetEnv = {"ODLS_RUNNER_DROPPED"};
  setup.env = {{"ODLS_RUNNER_REPLACED", "new"}, {"ODLS_RUNNER_NEW", "a=b"}};
  EXPECT_EQ(RunToEnd(setup).output, "kept none new a=b\n1\n") << "set once, over the old value";

  TRunSetup clean = Shell(show);
  clean.clearEnv = true;
  clean.env = {{"ODLS_RUNNER_NEW", "only"}};
  EXPECT_EQ(RunToEnd(clean).output, "none none none only\n0\n");
  unsetenv("ODLS_RUNNER_KEPT");
  unsetenv("ODLS_RUNNER_DROPPED");
  unsetenv("ODLS_RUNNER_REPLACED");
}

using ProgramRunnerFiles = TTempFolderTest;

TEST_F(ProgramRunnerFiles, ExtraDescriptorsAreOpenUnderTheirNumbers) {
  const std::string in = Write("in", "from a file\n");
  const std::string out = Path("out");
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "from a pipe\n", 12), 12);
  // With this end still open in the test, `cat <&5` would never see end of file and would run into
  // the hang guard.
  close(pipeEnds[1]);
  // Numbers next to those the runner's own descriptors take, in an order
  // where a careless dup2 would close one before it is given.
  TRunSetup setup = Shell("cat <&3; cat <&5; echo written >&4; exec ls /proc/self/fd");
  // The highest number here is 5, so Spawn first duplicates every source to 6 or above and only
  // then calls dup2 onto 3, 5 and 4. An entry with `from` set ignores its path, and that
  // descriptor stays the test's to close.
  setup.fds = {{3, in, O_RDONLY, -1},
               {5, "", O_RDONLY, pipeEnds[0]},
               {4, out, O_WRONLY | O_CREAT | O_TRUNC, -1}};
  const TRunResult result = RunToEnd(setup);
  close(pipeEnds[0]);
  // ls lists its own reading of the folder last, at the lowest free number.
  EXPECT_EQ(result.output, "from a file\nfrom a pipe\n0\n1\n2\n3\n4\n5\n6\n")
      << "the given descriptors and none of the runner's own";
  EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
  EXPECT_EQ(Read(out), "written\n");

  // Both failures come before the fork: PlanOf cannot open the path, and Spawn refuses numbers
  // below 3. RunOdls is called directly because RunToEnd expects an empty error.
  TRunSetup missing = Shell("true");
  missing.fds = {{3, Path("none"), O_RDONLY, -1}};
  EXPECT_NE(RunOdls(missing).error, "")
      << "a descriptor that cannot be opened is the runner's failure";
  TRunSetup low = Shell("true");
  low.fds = {{1, in, O_RDONLY, -1}};
  EXPECT_NE(RunOdls(low).error, "") << "the standard handles are set up by TStdin and TStdout";
}

TEST(ProgramRunner, LimitsAreTheChildsAlone) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // The first ulimit prints the soft limit and the second the hard one, as Spawn sets both to the
  // same value. The file-size limit does not apply to the pipe the output goes through.
  TRunSetup setup = Shell("ulimit -f; ulimit -H -f");
  setup.limits = {{RLIMIT_FSIZE, 4096}};
  EXPECT_EQ(RunToEnd(setup).output, "8\n8\n") << "4096 bytes, in blocks of 512";
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);

  TRunSetup impossible = Shell("true");
  // No number of open files above fs.nr_open, root included.
  impossible.limits = {{RLIMIT_NOFILE, RLIM_INFINITY}};
  // The child writes the step's letter to the close-on-exec report pipe. A successful exec closes
  // that pipe with nothing written, which Spawn takes as success.
  EXPECT_EQ(RunOdls(impossible).error, "the child's set-up failed at step r");
}

TEST(ProgramRunner, RunsAsTheUserGiven) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and a user nobody";
  TRunSetup setup = Shell("id -u; id -g; id -G");
  setup.uid = static_cast<int>(nobody->pw_uid);
  setup.gid = static_cast<int>(nobody->pw_gid);
  const std::string gid = std::to_string(nobody->pw_gid);
  EXPECT_EQ(RunToEnd(setup).output, std::to_string(nobody->pw_uid) + "\n" + gid + "\n" + gid + "\n")
      << "no supplementary group of the test's kept";
}

TEST(ProgramRunner, SignalsAndHangsAreReported) {
  // `$$` is the shell's own pid, so the process the runner waits for is the one that dies, and
  // exitCode keeps its initial -1.
  const TRunResult killed = RunOdls(Shell("kill -TERM $$"));
  EXPECT_EQ(killed.signal, SIGTERM);
  EXPECT_EQ(killed.exitCode, -1);

  // The program starts with SIGPIPE's default action although the test
  // ignores it.
  TRunSetup broken = Shell("sleep 0.1; echo lost");
  broken.out = TStdout::kBrokenPipe;
  EXPECT_EQ(RunOdls(broken).signal, SIGPIPE);

  // RunOdls keeps the write end open until the shell has been reaped, so cat never reaches end of
  // file and the echo is never run.
  TRunSetup held = Shell("cat >/dev/null; echo never");
  held.in = TStdin::kPipeHeldOpen;
  held.timeoutSeconds = 0.5 / kTimeScale;  // the guard is scaled: 0.5 s in any build
  const TRunResult hung = RunOdls(held);
  EXPECT_TRUE(hung.timedOut);
  EXPECT_EQ(hung.signal, SIGKILL);
  EXPECT_EQ(hung.output, "");

  TRunSetup none = Shell("true");
  none.program = "/nonexistent/program";
  EXPECT_EQ(RunOdls(none).error, "the child's set-up failed at step x");
}

TEST(ProgramRunner, TerminalRunsShareTheSetUp) {
  TRunSetup setup =
      Shell("test -t 2 && echo on a terminal >&2; echo \"$ODLS_RUNNER_NEW\"; ulimit -f");
  setup.env = {{"ODLS_RUNNER_NEW", "here"}};
  setup.limits = {{RLIMIT_FSIZE, 4096}};
  TTerminalRun run;
  ASSERT_TRUE(StartOnTerminal(run, setup)) << run.SpawnError;
  ReadUntil(run, HangGuard(60), [](const TTerminalRun&) { return false; });
  // Status is a raw wait status, meaningful only once the program has ended, hence the assertion
  // before it is decoded below.
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.Out, "here\n8\n");
  EXPECT_EQ(run.Error, "on a terminal\n");
  EXPECT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0);
}

}  // namespace
}  // namespace odls::test
