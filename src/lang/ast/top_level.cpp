#include "lang/ast/top_level.hpp"

namespace zentar::lang {

std::string_view debug_name(DerivativeProfile value) {
  switch (value) {
    case DerivativeProfile::ValueOnly:
      return "ValueOnly";
    case DerivativeProfile::FirstPartials:
      return "FirstPartials";
    case DerivativeProfile::FirstOpenIntervals:
      return "FirstOpenIntervals";
  }
  return "?";
}

std::string_view source_token(DerivativeProfile value) {
  switch (value) {
    case DerivativeProfile::ValueOnly:
      return "value_only";
    case DerivativeProfile::FirstPartials:
      return "first_partials";
    case DerivativeProfile::FirstOpenIntervals:
      return "first_open_intervals";
  }
  return "?";
}

ZT_DEBUG_RECORD(AstEnum, metadata, name, tags, range, is_public)
ZT_DEBUG_RECORD(AstRecordMember, metadata, name, type, range)
ZT_DEBUG_RECORD(AstRecord, metadata, name, members, range, is_public)
ZT_DEBUG_RECORD(AstPropertyInput, name, type)
ZT_DEBUG_RECORD(AstPropertyContract, metadata, name, result, inputs, derivatives, branch, range,
                is_public)
ZT_DEBUG_RECORD(AstPropertyTable, asset, axis_name, axis, value_name, value, validity, range)
ZT_DEBUG_TUPLE(release_source::Analytic, value)
ZT_DEBUG_TUPLE(release_source::Table, table)
ZT_DEBUG_RECORD(AstPropertyRelease, metadata, name, contract, source, validity, branch, source_unit,
                scale, citation, license, range, is_public)
ZT_DEBUG_RECORD(AstMaterialBinding, metadata, name, release, range)
ZT_DEBUG_RECORD(AstMaterial, metadata, name, bindings, range, is_public)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::release_source::Analytic, lang::release_source::Table>;
}  // namespace zentar
