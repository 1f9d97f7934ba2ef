#include "lang/ast/formulation.hpp"

#include <fmt/format.h>

#include "core/diagnostic.hpp"

namespace zentar::lang {
namespace {

// An optional plus sign and one or more decimal digits whose value fits in
// 64 unsigned bits; leading zeros are allowed.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(value, std::uint64_t{10}, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
      return std::nullopt;
    }
  }
  return value;
}

AstCheck check_spatial_rank(const operator_type::Spatial& spatial) {
  ZT_TRY_VOID(check_text_range(spatial.rank_range.start, spatial.rank_range.end));
  const std::optional<std::uint64_t> written = unsigned_decimal(spatial.rank_text);
  if (!written) {
    return std::unexpected(construction_error(
        fmt::format("exact integer `{}` must be an unsigned decimal integer fitting in u64",
                    spatial.rank_text)));
  }
  if (*written != spatial.rank) {
    return std::unexpected(construction_error(
        fmt::format("exact integer spelling `{}` does not encode stored value {}",
                    spatial.rank_text, spatial.rank)));
  }
  return {};
}

}  // namespace

AstCheck check_operator_type(const AstOperatorType& type) {
  if (const auto* t = std::get_if<operator_type::Type>(&type))
    return check_ast_type_rebuild(t->type);
  if (const auto* s = std::get_if<operator_type::Spatial>(&type)) return check_spatial_rank(*s);
  return {};
}

ZT_DEBUG_RECORD(AstExcitation, input, amplitude)
ZT_DEBUG_RECORD(AstAmplitudeMapping, amplitude, unknown)
ZT_DEBUG_RECORD(AstTestFunction, name, trial, zero_on, dimension, regularity)
ZT_DEBUG_RECORD(AstGauge, field, reference, compatibility)
ZT_DEBUG_RECORD(formulation_binder::Harmonic, angular_frequency, excitations, amplitudes)
ZT_DEBUG_RECORD(formulation_binder::Finite, space, fields)
ZT_DEBUG_RECORD(formulation_binder::Weak, tests)
ZT_DEBUG_RECORD(formulation_binder::Interval, name, lower, upper, parent)
ZT_DEBUG_RECORD(AstFormulation, metadata, name, binder, relations, equations, gauge, range)
ZT_DEBUG_TUPLE(operator_type::Type, type)
ZT_DEBUG_UNIT(operator_type::Scalar)
ZT_DEBUG_RECORD(operator_type::Spatial, rank_text, rank, rank_range)
ZT_DEBUG_RECORD(AstOperatorFormal, metadata, name, kind, range)
ZT_DEBUG_RECORD(AstPureOperator, metadata, name, formals, result, body, range, is_public)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::formulation_binder::Harmonic, lang::formulation_binder::Finite,
                             lang::formulation_binder::Weak, lang::formulation_binder::Interval>;
template class core::Variant<lang::operator_type::Type, lang::operator_type::Scalar,
                             lang::operator_type::Spatial>;
}  // namespace zentar
