#pragma once
// One fuzz target: a check over one byte string, run in-process by the
// driver. A target calls the engine's public entry points and nothing else;
// it catches nothing, because every failure path in the engine is a coded
// diagnostic and an escaping exception is a fault like a crash.

#include <span>
#include <string>
#include <string_view>

namespace zentar::fuzz {

// Inputs larger than this are cut: the engine's own limits sit far above,
// and small inputs keep the run rate high.
inline constexpr std::size_t kMaxInputBytes = 64 * 1024;

// Rejected: the engine refused the input with a diagnostic (a fine outcome).
// Accepted: it took the input and every round-trip check held.
enum class Outcome { Rejected, Accepted };

struct Target {
  std::string_view name;
  // On Accepted, `canonical` holds the engine's canonical form of the input
  // (formatted source, canonical JSON, encoded record). The driver keeps an
  // accepted input as a parent for later mutations only when that form is
  // new: without coverage feedback, this is what tells a change of meaning
  // from a change in a comment or in white space.
  Outcome (*run)(std::string_view bytes, std::string& canonical);
  // Words the mutator splices in besides those it finds in the seeds.
  std::span<const std::string_view> dictionary;
};

// Reports the running input as failing with `what`, writes it to a file and
// ends the process with a non-zero status.
[[noreturn]] void fail(std::string_view what);

// fail(what + ": " + detail) unless `condition` holds.
inline void check(bool condition, std::string_view what, std::string_view detail = {}) {
  if (condition) return;
  if (detail.empty()) fail(what);
  std::string text(what);
  text += ": ";
  text += detail;
  fail(text);
}

// The targets, each defined in its own file.
extern const Target kLangTarget;
extern const Target kJsonTarget;
extern const Target kModelEnvelopeTarget;
extern const Target kTransactionEnvelopeTarget;

}  // namespace zentar::fuzz
