#include "schema/kernel/pure_operator/definition.hpp"

#include <fmt/format.h>

#include <iterator>
#include <string_view>

namespace zentar::schema {
namespace {

constexpr std::string_view kErrorTexts[] = {
    "exact rational denominator is zero",
    "exact rational exceeds the bounded representation",
    "pure operator formal count is outside limits",
    "pure operator node count exceeds its limit",
    "pure operator depth exceeds its limit",
    "retained derivative value differs from its source and selected input",
    "",  // InvalidFormal carries its index
    "pure operator value class is outside portable limits",
    "pure calculus node is invalid or forward-referenced",
    "pure calculus result axis is out of range",
    "pure calculus formal component has the wrong rank",
    "pure calculus adds unequal dimensions",
    "pure calculus formal exponent exceeds its limit",
    "pure operator argument count differs from its formals",
    "pure operator argument violates its exact type rule",
    "pure operator arguments do not share one exact spatial support",
    "pure operator result SI dimension overflows",
};

}  // namespace

void fmt_pure_calculus_error(const PureCalculusError& error, std::string& out) {
  if (error.kind == PureCalculusErrorKind::InvalidFormal) {
    fmt::format_to(std::back_inserter(out), "pure operator formal {} is invalid", error.formal);
    return;
  }
  const auto index = static_cast<std::size_t>(error.kind);
  if (index < std::size(kErrorTexts)) out += kErrorTexts[index];
}

std::string fmt_pure_calculus_error(const PureCalculusError& error) {
  std::string out;
  fmt_pure_calculus_error(error, out);
  return out;
}

}  // namespace zentar::schema
