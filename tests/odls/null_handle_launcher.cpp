// Windows test helper: starts a program with one of its standard handles
// absent (NULL), the others inherited, and exits with the program's exit code.
//   null_handle_launcher.exe stdin|stdout PROGRAM.exe
// This is how a process gets no standard input or output on Windows, which
// the console reports as 104 / 105.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "stdin") != 0 && std::strcmp(argv[1], "stdout") != 0)) {
    std::fprintf(stderr, "usage: null_handle_launcher stdin|stdout PROGRAM\n");
    return 2;
  }
  const bool noInput = std::strcmp(argv[1], "stdin") == 0;
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = noInput ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = noInput ? GetStdHandle(STD_OUTPUT_HANDLE) : nullptr;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string command = std::string("\"") + argv[2] + "\"";
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
    return 3;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
