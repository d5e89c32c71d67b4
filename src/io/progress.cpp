#include "io/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#define ODLS_ISATTY _isatty
#else
#include <unistd.h>
#define ODLS_ISATTY isatty
#endif

namespace odls::io {
namespace {

std::string Clock(double seconds) {
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

// The seconds before the first line, from ODLS_PROGRESS_SECONDS when it
// holds a number from 0 to 3600 (read once), else 1.  The tests set 0 so
// that a line comes however fast the run.
double FirstLineSeconds() {
  static const double seconds = [] {
    const char* text = std::getenv("ODLS_PROGRESS_SECONDS");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return *end == '\0' && value >= 0 && value <= 3600 ? value : 1.0;
  }();
  return seconds;
}

std::chrono::steady_clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

bool TProgress::OnTerminal() { return ODLS_ISATTY(2) != 0; }

std::string TProgress::Line(const std::string& what, std::size_t done, std::size_t total,
                            std::size_t resumed, double elapsed, const std::string& noun) {
  std::string line = what;
  if (total > 0)
    line += " " + std::to_string(done) + "/" + std::to_string(total) + " " + noun + ",";
  line += " " + Clock(elapsed) + " elapsed";
  if (total > 0 && done > resumed && done < total) {
    const double perUnit = elapsed / static_cast<double>(done - resumed);
    line += ", about " + Clock(perUnit * static_cast<double>(total - done)) + " left";
  }
  return line;
}

TProgress::TProgress(std::string what, std::size_t total, std::size_t done, std::string noun)
    : What_(std::move(what)),
      Noun_(std::move(noun)),
      Total_(total),
      Resumed_(done),
      Done_(done),
      Start_(std::chrono::steady_clock::now()),
      First_(Seconds(FirstLineSeconds())),
      Every_(Seconds(std::max(FirstLineSeconds() / 4, 0.001))) {
  if (!OnTerminal()) return;
  if (First_.count() == 0) {
    std::lock_guard<std::mutex> lock(Mutex_);
    Draw();
  }
  try {
    Ticker_ = std::thread([this] { Tick(); });
  } catch (const std::system_error&) {
    // No progress line without its thread; the run goes on.
  }
}

TProgress::~TProgress() {
  if (!Ticker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Stop_ = true;
  }
  Wake_.notify_all();
  Ticker_.join();
  if (Width_ > 0) {
    std::fprintf(stderr, "\r%s\r", std::string(Width_, ' ').c_str());
    std::fflush(stderr);
  }
}

void TProgress::Advance() {
  std::lock_guard<std::mutex> lock(Mutex_);
  ++Done_;
}

void TProgress::Tick() {
  std::unique_lock<std::mutex> lock(Mutex_);
  // A first line drawn at once (by the constructor) is next drawn a
  // rewrite later.
  Wake_.wait_until(lock, Start_ + (First_.count() == 0 ? Every_ : First_),
                   [this] { return Stop_; });
  while (!Stop_) {
    Draw();
    Wake_.wait_for(lock, Every_, [this] { return Stop_; });
  }
}

void TProgress::Draw() {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start_).count();
  const std::string line = Line(What_, Done_, Total_, Resumed_, elapsed, Noun_);
  // Blanks over what is left of a longer line before (no terminal escapes:
  // the Windows console need not know them).
  const std::string tail(Width_ > line.size() ? Width_ - line.size() : 0, ' ');
  std::fprintf(stderr, "\r%s%s", line.c_str(), tail.c_str());
  std::fflush(stderr);
  Width_ = std::max(Width_, line.size());
}

}  // namespace odls::io
