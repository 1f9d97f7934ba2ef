#pragma once
// The one double-to-text routine. Every mode writes the shortest decimal
// digits that read back to the same double; the modes differ in layout, in
// the sign of zero and in what a non-finite value becomes, because each
// text has readers that depend on exactly that form.

#include <cstdint>
#include <string>

namespace zentar::core {

enum class NumberTextMode : std::uint8_t {
  // Messages: positional notation as std::to_chars fixed lays it out (2.0 is
  // "2", 1e-10 is "0.0000000001"; a large integral value prints its exact
  // value, 1e23 is "99999999999999991611392"). -0.0 keeps its sign ("-0");
  // NaN is "NaN", the infinities "inf" and "-inf".
  Message,
  // Source text of a bound: the Message layout. -0.0 is "-0", which the
  // parser reads back as a negative zero, so a printed bound reparses to the
  // text it was printed from. Non-finite values are never written here; they
  // would come out as std::to_chars writes them.
  Source,
  // Exact decimal literals: the shortest scientific digits laid out
  // positionally, so a large value is its digits then zeros (1e23 is "1"
  // and 23 zeros). -0.0 is "-0". Non-finite values are refused by the
  // callers first; they come out as "nan" or "inf" with a sign.
  Decimal,
  // Canonical JSON: positional with at least one fraction digit for decimal
  // exponents -5 to 15 ("1200.0", "0.00001"), else "d.ddde+XX" / "d.ddde-XX"
  // with the shortest exponent ("1e+16", "5e-324"); -0.0 is "-0.0";
  // non-finite values are "null".
  Json,
};

// Appends `value` in `mode` to `out`.
void append_number_text(double value, NumberTextMode mode, std::string& out);
std::string number_text(double value, NumberTextMode mode);

}  // namespace zentar::core
