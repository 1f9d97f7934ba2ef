// The fuzz driver: runs one target over its seeds and then over mutations
// of its corpus, in-process, for a time or input budget, with a fixed seed.
//
//   zentar_fuzz <target> [--seconds S] [--runs N] [--seed K] [--out DIR]
//               [--root DIR] [--leak-every N] [--timeout S] [--keep-going]
//   zentar_fuzz <target> --replay FILE...
//   zentar_fuzz --list
//
// Every seed runs once, then mutated inputs until S seconds have passed or
// N of them ran, whichever comes first; for one seed the inputs are the same
// on every machine, only how many fit in S seconds differs. --replay runs
// saved inputs (a finding, or a batch suspected of a leak) with a leak
// check after each.
//
// A failure of any kind (a failed check, a sanitizer report, an escaping
// exception, an abort, an input that runs past the timeout, a leak) writes
// the input to a file under --out, prints its path and an escaped preview,
// and ends the process with status 1. The sanitizer and signal paths run in
// a dying process, so the report is built without allocating.
//
// --keep-going is for looking for faults by hand: a failed check is
// reported (once per distinct message) and the run goes on; any other
// failure still ends it.

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz_target.hpp"
#include "mutator.hpp"

namespace zentar::fuzz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- targets that fail on purpose -------------------------------------------
// They show that the driver finds and reports each kind of failure; the
// driver's own tests run them. `--list` leaves them out.

Outcome canary_check(std::string_view bytes, std::string& canonical) {
  canonical = bytes;
  check(bytes.find("]]]]") == std::string_view::npos, "canary input holds four brackets");
  return Outcome::Accepted;
}

Outcome canary_leak(std::string_view bytes, std::string& canonical) {
  canonical = bytes;
  if (bytes.find("leak") != std::string_view::npos) {
    static_cast<void>(new std::string(256, 'x'));  // lost on purpose
  }
  return Outcome::Accepted;
}

Outcome canary_throw(std::string_view bytes, std::string& canonical) {
  canonical = bytes;
  if (bytes.find("throw") != std::string_view::npos) throw std::runtime_error("canary exception");
  return Outcome::Accepted;
}

Outcome canary_crash(std::string_view bytes, std::string& canonical) {
  canonical = bytes;
  if (bytes.find("crash") != std::string_view::npos) {
    const std::unique_ptr<char[]> copy(new char[bytes.size()]);
    volatile const char past_end = copy[bytes.size()];  // one byte past the block
    static_cast<void>(past_end);
  }
  return Outcome::Accepted;
}

Outcome canary_hang(std::string_view bytes, std::string& canonical) {
  canonical = bytes;
  if (bytes.find("hang") != std::string_view::npos) {
    std::this_thread::sleep_for(std::chrono::seconds(30));
  }
  return Outcome::Accepted;
}

constexpr std::string_view kCanaryWords[] = {"[", "]", "leak", "throw", "crash", "hang", "x"};

const Target kTargets[] = {
    kLangTarget,
    kJsonTarget,
    kModelEnvelopeTarget,
    kTransactionEnvelopeTarget,
};

const Target kCanaries[] = {
    {"canary-check", canary_check, kCanaryWords},
    {"canary-leak", canary_leak, kCanaryWords},
    {"canary-throw", canary_throw, kCanaryWords},
    {"canary-crash", canary_crash, kCanaryWords},
    {"canary-hang", canary_hang, kCanaryWords},
};

// ---- the running input, as the failure paths see it -------------------------

struct Running {
  const char* data = nullptr;
  std::size_t size = 0;
  std::atomic<std::uint64_t> run{0};       // index of the input, counted from 1
  std::atomic<bool> inside{false};         // a target is running
  std::atomic<bool> reported{false};       // a failure was already reported
  std::atomic<std::int64_t> started_ms{0};  // when the running input started
};
Running g_running;

// Fixed at start, read by the failure paths.
char g_target_name[64];
char g_out_dir[1024];
std::uint64_t g_seed = 0;
std::string g_root;

bool g_keep_going = false;
struct KeptFailure {
  std::string what;
};


std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

// A text built in a fixed buffer: usable in a signal handler.
class FixedText {
 public:
  void add(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof(buffer_) - 1 - size_);
    std::memcpy(buffer_ + size_, text.data(), n);
    size_ += n;
  }
  void add(std::uint64_t value) {
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) add(std::string_view(&digits[--n], 1));
  }
  // Printable ASCII as is, the rest as C escapes.
  void add_escaped(std::string_view bytes, std::size_t most) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == '\n') {
        add("\\n");
      } else if (c == '\r') {
        add("\\r");
      } else if (c == '\t') {
        add("\\t");
      } else if (c == '\\') {
        add("\\\\");
      } else if (c >= 0x20 && c < 0x7f) {
        add(std::string_view(reinterpret_cast<const char*>(&c), 1));
      } else {
        const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        add(std::string_view(escape, 4));
      }
    }
    if (bytes.size() > most) add("...");
  }
  const char* c_str() {
    buffer_[size_] = '\0';
    return buffer_;
  }
  std::size_t size() const { return size_; }
  const char* data() const { return buffer_; }

 private:
  char buffer_[4096];
  std::size_t size_ = 0;
};

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Writes the running input to <out>/<target>-<kind>-<seed>-<run> and prints
// what failed, where the input is and how it starts. Signal-safe.
void report(const char* kind, std::string_view message) {
  if (g_running.reported.exchange(true)) return;
  const std::uint64_t run = g_running.run.load();
  FixedText path;
  path.add(g_out_dir);
  path.add("/");
  path.add(g_target_name);
  path.add("-");
  path.add(kind);
  path.add("-");
  path.add(g_seed);
  path.add("-");
  path.add(run);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    write_all(fd, g_running.data, g_running.size);
    ::close(fd);
  }
  FixedText text;
  text.add("\nfuzz ");
  text.add(g_target_name);
  text.add(": ");
  text.add(kind);
  text.add(" on input ");
  text.add(run);
  text.add(" (");
  text.add(static_cast<std::uint64_t>(g_running.size));
  text.add(" bytes, seed ");
  text.add(g_seed);
  text.add("): ");
  text.add_escaped(message, 600);
  text.add("\n  input: ");
  text.add(fd >= 0 ? std::string_view(path.c_str()) : std::string_view("(could not be written)"));
  text.add("\n  preview: \"");
  text.add_escaped(std::string_view(g_running.data == nullptr ? "" : g_running.data, g_running.size),
                   200);
  text.add("\"\n");
  write_all(STDERR_FILENO, text.data(), text.size());
}

[[noreturn]] void report_and_exit(const char* kind, std::string_view message) {
  report(kind, message);
  ::_exit(1);
}

void on_sanitizer_death() {
  if (g_running.inside.load()) report("crash", "sanitizer report above");
}

void on_signal(int signal) {
  report(signal == SIGABRT ? "abort" : "signal", signal == SIGABRT ? "SIGABRT" : "SIGILL");
  ::_exit(1);
}

void on_terminate() {
  std::string message = "uncaught exception";
  if (const std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      message += ": ";
      message += e.what();
    } catch (...) {
    }
  }
  report_and_exit("exception", message);
}

// ---- running targets --------------------------------------------------------

struct Options {
  std::string target;
  double seconds = 60;
  std::uint64_t runs = UINT64_MAX;  // mutated inputs, after the seeds
  std::uint64_t seed = 1;
  std::string out = ".";
  std::string root = ZENTAR_SOURCE_DIR;
  std::uint64_t leak_every = 500;
  double timeout = 20;
  std::vector<std::string> replay;
  bool list = false;
  bool keep_going = false;
};

const Target* find_target(std::string_view name) {
  for (const Target& t : kTargets) {
    if (t.name == name) return &t;
  }
  for (const Target& t : kCanaries) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// Reports a failed check once per distinct message (its first 80 bytes)
// and at most 20 times per check (the message up to its detail).
void keep_going_report(const std::string& what) {
  static std::set<std::string> seen;
  static std::map<std::string, int> per_check;
  if (++per_check[what.substr(0, what.find(": "))] > 20) return;
  if (!seen.insert(what.substr(0, 80)).second) return;
  report("failure", what);
  g_running.reported.store(false);
}

struct RunResult {
  Outcome outcome;
  std::string canonical;
};

RunResult run_one(const Target& target, const std::string& input) {
  g_running.data = input.data();
  g_running.size = input.size();
  g_running.run.fetch_add(1);
  g_running.started_ms.store(now_ms());
  std::string canonical;
  g_running.inside.store(true);
  Outcome outcome = Outcome::Rejected;
  if (g_keep_going) {
    try {
      outcome = target.run(input, canonical);
    } catch (const KeptFailure& failure) {
      g_running.inside.store(false);
      keep_going_report(failure.what);
      canonical.clear();
    }
  } else {
    outcome = target.run(input, canonical);
  }
  g_running.inside.store(false);
  return {outcome, std::move(canonical)};
}

// Replays `files` in a fresh process, which checks for leaks after each
// input and reports the first that leaks. Here that cannot be told: once a
// leak is found, every later check reports it again. The child's status.
int replay_in_child(const Target& target, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"/proc/self/exe", std::string(target.name),
                                   "--root",         g_root,
                                   "--out",          g_out_dir,
                                   "--seed",         std::to_string(g_seed),
                                   "--replay"};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's line per input is noise here; its report goes to stderr.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) < 0) return -1;
  return status;
}

// The inputs since the last leak check, with their run numbers.
struct LeakBatch {
  std::vector<std::string> inputs;
  std::vector<std::uint64_t> runs;
};

// Runs LeakSanitizer over what the batch left behind. On a leak the batch
// is written out and replayed input by input in a fresh process, which
// names the first input that leaks on its own.
void check_leaks(const Target& target, LeakBatch& batch) {
  if (batch.inputs.empty()) return;
  if (__lsan_do_recoverable_leak_check() == 0) {
    batch = {};
    return;
  }
  const fs::path dir = fs::path(g_out_dir) / (std::string(target.name) + "-leak-batch-" +
                                             std::to_string(g_seed) + "-" +
                                             std::to_string(batch.runs.front()));
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  std::vector<std::string> files;
  for (std::size_t i = 0; i < batch.inputs.size(); ++i) {
    files.push_back((dir / std::to_string(batch.runs[i])).string());
    std::ofstream(files.back(), std::ios::binary) << batch.inputs[i];
  }
  std::fprintf(stderr, "\nfuzz %s: memory leaked in inputs %llu to %llu (LeakSanitizer report above), "
               "replaying them one by one from %s\n", g_target_name,
               static_cast<unsigned long long>(batch.runs.front()),
               static_cast<unsigned long long>(batch.runs.back()), dir.c_str());
  if (replay_in_child(target, files) == 0) {
    std::fprintf(stderr, "fuzz %s: no input of the batch leaks on its own\n", g_target_name);
  }
  ::_exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The seeds of `target` from <root>/tests/fuzz/seeds.list: lines
// "<target> <file or folder> [<file suffix>]", paths from the root; folders
// are read recursively. Sorted by path, so the corpus does not depend on
// directory order.
std::vector<std::string> load_seeds(const Options& options) {
  const fs::path root(options.root);
  std::ifstream list(root / "tests" / "fuzz" / "seeds.list");
  std::set<fs::path> files;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string path;
    std::string suffix;
    fields >> name >> path >> suffix;
    if (name.empty() || name.starts_with('#') || name != options.target) continue;
    const fs::path where = root / path;
    if (fs::is_regular_file(where)) {
      files.insert(where);
      continue;
    }
    if (!fs::is_directory(where)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(where)) {
      if (entry.is_regular_file() && entry.path().string().ends_with(suffix)) {
        files.insert(entry.path());
      }
    }
  }
  std::vector<std::string> seeds;
  for (const fs::path& file : files) {
    std::string text = read_file(file);
    if (text.size() > kMaxInputBytes) text.resize(kMaxInputBytes);
    seeds.push_back(std::move(text));
  }
  return seeds;
}

void watchdog(std::stop_token stop, double timeout) {
  const auto limit = static_cast<std::int64_t>(timeout * 1000);
  while (!stop.stop_requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (g_running.inside.load() && now_ms() - g_running.started_ms.load() > limit) {
      report_and_exit("timeout", "the input ran past the per-input timeout");
    }
  }
}

int fuzz(const Target& target, const Options& options) {
  const std::vector<std::string> seeds = load_seeds(options);
  Mutator mutator(options.seed, target.dictionary, seeds, kMaxInputBytes);
  std::vector<std::string> corpus;
  std::set<std::string> distinct_seeds;
  for (const std::string& seed : seeds) {
    if (distinct_seeds.insert(seed).second) corpus.push_back(seed);
  }
  // Hashes of the canonical forms met so far (a collision only costs a
  // corpus entry).
  std::set<std::size_t> forms;
  const auto is_new_form = [&forms](const RunResult& result) {
    return result.outcome == Outcome::Accepted &&
           forms.insert(std::hash<std::string>{}(result.canonical)).second;
  };
  if (corpus.empty()) corpus.emplace_back();
  const std::size_t fixed = corpus.size();  // seeds are never replaced
  // The corpus stays small: LeakSanitizer scans the whole heap at every
  // batch check.
  constexpr std::size_t kCorpusLimit = 4096;
  constexpr std::size_t kCorpusByteLimit = 16 * 1024 * 1024;
  // Larger inputs are run, but slow every descendant down.
  constexpr std::size_t kParentByteLimit = 8 * 1024;
  std::size_t corpus_bytes = 0;
  for (const std::string& seed : corpus) corpus_bytes += seed.size();

  const auto start = Clock::now();
  const auto budget = std::chrono::duration<double>(options.seconds);
  std::uint64_t runs = 0;
  std::uint64_t accepted = 0;
  LeakBatch batch;
  const auto record = [&](const std::string& input, const RunResult& result) {
    ++runs;
    if (result.outcome == Outcome::Accepted) ++accepted;
    batch.inputs.push_back(input);
    batch.runs.push_back(g_running.run.load());
    if (batch.inputs.size() >= options.leak_every) check_leaks(target, batch);
  };

  // Every seed once, then mutations of the corpus.
  for (std::size_t i = 0; i < fixed; ++i) {
    const RunResult result = run_one(target, corpus[i]);
    static_cast<void>(is_new_form(result));
    record(corpus[i], result);
  }
  for (std::uint64_t mutations = 0; mutations < options.runs; ++mutations) {
    if (Clock::now() - start >= budget) break;
    Rng& rng = mutator.rng();
    // Half the time the smaller of two parents: small inputs run fast, and
    // a mutation changes more of their meaning; but the largest seeds are
    // often the only whole records a decoder takes.
    const std::string& first = corpus[rng.below(corpus.size())];
    const std::string& second = corpus[rng.below(corpus.size())];
    const std::string& parent = first.size() <= second.size() || rng.one_in(2) ? first : second;
    const std::string& other = corpus[rng.below(corpus.size())];
    std::string input = mutator.mutate(parent, other);
    const RunResult result = run_one(target, input);
    // Inputs the engine takes with a meaning not met before are the rare
    // ones: keep them as parents.
    if (is_new_form(result) && input.size() <= kParentByteLimit) {
      if (corpus.size() < kCorpusLimit && corpus_bytes + input.size() <= kCorpusByteLimit) {
        corpus_bytes += input.size();
        corpus.push_back(input);
      } else if (corpus.size() > fixed) {
        std::string& replaced = corpus[fixed + rng.below(corpus.size() - fixed)];
        corpus_bytes = corpus_bytes - replaced.size() + input.size();
        replaced = input;
      }
    }
    record(input, result);
  }
  check_leaks(target, batch);

  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf(
      "fuzz %s: %llu inputs in %.1f s (%llu accepted, %zu distinct; %zu seeds, corpus %zu, seed %llu)\n",
      g_target_name, static_cast<unsigned long long>(runs), seconds,
      static_cast<unsigned long long>(accepted), forms.size(), fixed, corpus.size(),
      static_cast<unsigned long long>(options.seed));
  return 0;
}

int replay(const Target& target, const Options& options) {
  for (const std::string& file : options.replay) {
    const std::string input = read_file(file);
    // A batch file is named by its run number: keep it in the report.
    const std::string stem = fs::path(file).filename().string();
    if (!stem.empty() && stem.size() < 20 &&
        std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      g_running.run.store(std::stoull(stem) - 1);
    }
    const Outcome outcome = run_one(target, input).outcome;
    if (__lsan_do_recoverable_leak_check() != 0) {
      report_and_exit("leak", "memory leaked (LeakSanitizer report above) replaying " + file);
    }
    std::printf("%s: %s\n", file.c_str(), outcome == Outcome::Accepted ? "accepted" : "rejected");
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: zentar_fuzz <target> [--seconds S] [--runs N] [--seed K] [--out DIR]\n"
               "                   [--root DIR] [--leak-every N] [--timeout S] [--keep-going]\n"
               "       zentar_fuzz <target> --replay FILE...\n"
               "       zentar_fuzz --list\n");
  return 2;
}

bool parse_options(int argc, char** argv, Options& options) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    const auto value = [&]() { return std::string(args[++i]); };
    if (arg == "--list") {
      options.list = true;
    } else if (arg == "--keep-going") {
      options.keep_going = true;
    } else if (arg == "--replay") {
      options.replay.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      if (options.replay.empty()) return false;
      break;
    } else if (!arg.starts_with("--")) {
      if (!options.target.empty()) return false;
      options.target = arg;
    } else if (!has_value) {
      return false;
    } else if (arg == "--seconds") {
      options.seconds = std::stod(value());
    } else if (arg == "--runs") {
      options.runs = std::stoull(value());
    } else if (arg == "--seed") {
      options.seed = std::stoull(value());
    } else if (arg == "--out") {
      options.out = value();
    } else if (arg == "--root") {
      options.root = value();
    } else if (arg == "--leak-every") {
      options.leak_every = std::max<std::uint64_t>(1, std::stoull(value()));
    } else if (arg == "--timeout") {
      options.timeout = std::stod(value());
    } else {
      return false;
    }
  }
  return options.list || !options.target.empty();
}

}  // namespace

void fail(std::string_view what) {
  if (g_keep_going) {
    // Unwinds the target to the driver, which catches this type only.
    throw KeptFailure{std::string(what)};
  }
  report_and_exit("failure", what);
}

}  // namespace zentar::fuzz

int main(int argc, char** argv) {
  using namespace zentar::fuzz;
  Options options;
  if (!parse_options(argc, argv, options)) return usage();
  if (options.list) {
    for (const Target& t : kTargets) std::printf("%.*s\n", static_cast<int>(t.name.size()), t.name.data());
    return 0;
  }
  const Target* target = find_target(options.target);
  if (target == nullptr) {
    std::fprintf(stderr, "zentar_fuzz: no target `%s`\n", options.target.c_str());
    return 2;
  }
  std::error_code error;
  fs::create_directories(options.out, error);
  const std::string out = fs::absolute(options.out, error).string();
  if (out.size() >= sizeof(g_out_dir) || target->name.size() >= sizeof(g_target_name)) {
    return usage();
  }
  std::memcpy(g_out_dir, out.data(), out.size());
  std::memcpy(g_target_name, target->name.data(), target->name.size());
  g_seed = options.seed;
  g_keep_going = options.keep_going;
  g_root = options.root;

  __sanitizer_set_death_callback(on_sanitizer_death);
  std::set_terminate(on_terminate);
  ::signal(SIGABRT, on_signal);
  ::signal(SIGILL, on_signal);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::jthread guard(watchdog, options.timeout);
  return options.replay.empty() ? fuzz(*target, options) : replay(*target, options);
}
