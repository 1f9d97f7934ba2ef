#include "schema/kernel/expression/property/property_release.hpp"

#include <set>
#include <utility>
#include <variant>

#include "schema/kernel/expression/property/property_derivative.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::schema {
namespace {

std::unexpected<core::Diagnostic> refuse(std::string_view message) {
  return std::unexpected(property_diagnostic(message));
}

// The code point starting at text[i] and its length, or nothing for bytes
// that are not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> decode_utf8(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return std::pair{static_cast<char32_t>(lead), std::size_t{1}};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - i < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{value, length};
}

bool is_input_name(std::string_view name) {
  return name.size() <= kMaxPropertyInputBytes && check_identifier_text(name);
}

// A concrete real scalar: an exact dimension, no spatial rank, the domain
// Real (the extent is not looked at).
bool is_concrete_real_scalar(const PureValueClass& cls) {
  return cls.dimension.has_value() && !cls.spatial_rank.has_value() &&
         cls.scalar_domain == core::ScalarDomain::Real;
}

core::Expected<void> check_identities(const std::string& contract, const std::string& release,
                                      const std::string& citation, const std::string& license,
                                      const std::optional<std::string>& branch) {
  for (const std::string* text : {&contract, &release, &citation, &license}) {
    if (!is_bounded_identity_text(*text)) {
      return refuse("property identities must be nonempty bounded text");
    }
  }
  if (branch && !is_bounded_identity_text(*branch)) {
    return refuse("property identities must be nonempty bounded text");
  }
  return {};
}

core::Expected<void> check_inputs(const std::vector<std::string>& inputs) {
  std::set<std::string_view> seen;
  for (const std::string& name : inputs) {
    if (!is_input_name(name) || !seen.insert(name).second) {
      return refuse("property inputs require distinct bounded identifiers");
    }
  }
  return {};
}

core::Expected<void> check_value_classes(const PureOperatorDefinition& calculus) {
  bool concrete = is_concrete_real_scalar(calculus.result());
  for (const PureValueClass& formal : calculus.formals()) {
    concrete = concrete && is_concrete_real_scalar(formal);
  }
  if (!concrete) {
    return refuse("analytic property requires concrete real scalar input and output contracts");
  }
  return {};
}

core::Expected<void> check_input_count(const std::vector<std::string>& inputs,
                                       const PureOperatorDefinition& calculus) {
  if (inputs.size() != calculus.formals().size()) {
    return refuse("property input names must match the exact calculus formal slots");
  }
  return {};
}

// Proves the derivatives an analytic release promises.
core::Expected<void> check_analytic_profile(const PureOperatorDefinition& definition,
                                            PropertyDerivativeProfile profile) {
  switch (profile) {
    case PropertyDerivativeProfile::ValueOnly:
      return {};
    case PropertyDerivativeProfile::FirstPartials:
      for (std::size_t j = 0; j < definition.formals().size(); ++j) {
        if (j > kMaxPropertyFormalIndex) return refuse("property formal limit exceeded");
        ZT_TRY_VOID(property_first_partial(definition, static_cast<std::uint16_t>(j)));
      }
      return {};
    case PropertyDerivativeProfile::FirstOpenIntervals: {
      const PureOperatorDefinition opened = ZT_TRY(open_property_validity_interval(definition));
      ZT_TRY_VOID(property_first_partial(opened, 0));
      return {};
    }
  }
  return {};
}

}  // namespace

bool is_bounded_identity_text(std::string_view text) {
  if (text.empty() || text.size() > kMaxPropertyIdentityBytes) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = decode_utf8(text, i);
    if (!decoded) return false;
    const char32_t c = decoded->first;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    i += decoded->second;
  }
  return true;
}

core::Diagnostic property_diagnostic(std::string_view message) {
  return core::new_error_diagnostic("ZT0301", message);
}

core::Expected<PropertyRelease> check_property_contract(std::string contract, std::string release,
                                                        std::vector<std::string> inputs,
                                                        std::optional<std::string> branch,
                                                        PropertyDerivativeProfile derivatives,
                                                        std::string citation, std::string license,
                                                        PropertyMeaning meaning) {
  ZT_TRY_VOID(check_identities(contract, release, citation, license, branch));
  ZT_TRY_VOID(check_inputs(inputs));
  const PureOperatorDefinition* calculus = property_meaning_calculus(meaning);
  if (calculus != nullptr) ZT_TRY_VOID(check_value_classes(*calculus));

  if (std::holds_alternative<property_meaning::Constant>(meaning)) {
    if (!inputs.empty() || derivatives != PropertyDerivativeProfile::ValueOnly) {
      return refuse("constant property contracts have no independent inputs or partial products");
    }
  } else if (std::holds_alternative<property_meaning::Analytic>(meaning)) {
    ZT_TRY_VOID(check_input_count(inputs, *calculus));
    ZT_TRY_VOID(check_analytic_profile(*calculus, derivatives));
  } else {
    // The table's derivative calculus was built with the table.
    ZT_TRY_VOID(check_input_count(inputs, *calculus));
    if (derivatives == PropertyDerivativeProfile::FirstPartials) {
      return refuse("table derivatives require the explicit first_open_intervals profile");
    }
  }
  return PropertyRelease{std::move(contract), std::move(release), std::nullopt, std::nullopt,
                         std::move(inputs),   std::move(branch),  derivatives,  std::move(citation),
                         std::move(license),  std::move(meaning)};
}

core::Expected<PropertyRelease> with_property_composition(PropertyRelease release,
                                                          std::optional<std::string> composition) {
  if (composition && !is_bounded_identity_text(*composition)) {
    return refuse("property composition requires a bounded identity");
  }
  release.composition = std::move(composition);
  return release;
}

core::Expected<PropertyRelease> with_property_consumer(PropertyRelease release,
                                                       std::string component,
                                                       std::string requirement) {
  if (!is_bounded_identity_text(component) || !is_bounded_identity_text(requirement)) {
    return refuse("property consumer requires bounded component and requirement identities");
  }
  release.consumer = PropertyConsumer{std::move(component), std::move(requirement)};
  return release;
}

bool property_validity_is_checked(const PropertyMeaning& meaning) {
  const PureOperatorDefinition* calculus = property_meaning_calculus(meaning);
  if (calculus == nullptr) return false;
  const auto& nodes = calculus->nodes();
  return calculus->root() < nodes.size() &&
         std::holds_alternative<calculus::Require>(nodes[calculus->root()]);
}

}  // namespace zentar::schema
