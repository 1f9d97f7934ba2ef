#include "compiler/identity/formulations.hpp"

#include <variant>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/identity/types.hpp"

namespace zentar::compiler {
namespace {

// The record format of one authored form (field 1).
constexpr std::uint16_t kAuthoredFormRecordVersion = 1;
// Field 6: the binder kinds.
constexpr std::uint16_t kWeakBinder = 1;
constexpr std::uint16_t kIntervalBinder = 2;
constexpr std::uint16_t kFiniteBinder = 3;
constexpr std::uint16_t kHarmonicBinder = 4;
// The key buffer's bound, the default `encoding_bytes`.
constexpr std::uint64_t kFormulationKeyByteLimit = 134'217'728;

// A list's length as its 32-bit count, under the label of its member check.
EncodeResult write_count(CanonicalSourceBuffer& buffer, std::uint64_t count,
                         std::string_view label) {
  const std::uint32_t value = ZT_TRY(canonical_u32_length(count, label));
  return append_canonical_u32(buffer, value);
}

EncodeResult write_names(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                         std::span<const std::string> names, std::string_view label) {
  ZT_TRY_VOID(write_count(buffer, names.size(), label));
  for (const std::string& name : names) ZT_TRY_VOID(write_source_name(buffer, encoder, name));
  return {};
}

EncodeResult write_expression(CanonicalSourceBuffer& buffer, const lang::AstExpression& expression,
                              SourceIdentityEncoder& encoder) {
  return expression_source_identity(buffer, expression, encoder, 1);
}

EncodeResult write_pair(CanonicalSourceBuffer& buffer, const lang::AstExpressionPair& pair,
                        SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_expression(buffer, pair.first, encoder));
  return write_expression(buffer, pair.second, encoder);
}

EncodeResult write_equalities(CanonicalSourceBuffer& buffer,
                              std::span<const lang::AstExpressionPair> equations,
                              SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_count(buffer, equations.size(), "Formulation equalities"));
  for (const lang::AstExpressionPair& equation : equations) {
    ZT_TRY_VOID(write_pair(buffer, equation, encoder));
  }
  return {};
}

EncodeResult write_interval_name(CanonicalSourceBuffer& buffer,
                                 const lang::formulation_binder::Interval& interval,
                                 SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(append_canonical_u16(buffer, kIntervalBinder));
  return write_source_name(buffer, encoder, interval.name);
}

// Field 7: the endpoint binder names and the parent Domain, without a count.
EncodeResult write_interval_endpoints(CanonicalSourceBuffer& buffer,
                                      const lang::formulation_binder::Interval& interval,
                                      SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_source_name(buffer, encoder, interval.lower));
  ZT_TRY_VOID(write_source_name(buffer, encoder, interval.upper));
  return write_source_name(buffer, encoder, interval.parent);
}

EncodeResult write_weak_tests(CanonicalSourceBuffer& buffer,
                              const lang::formulation_binder::Weak& weak,
                              SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(append_canonical_u16(buffer, kWeakBinder));
  ZT_TRY_VOID(write_count(buffer, weak.tests.size(), "Formulation tests"));
  for (const lang::AstTestFunction& test : weak.tests) {
    ZT_TRY_VOID(write_expression(buffer, test.dimension, encoder));
    if (test.regularity) {
      ZT_TRY_VOID(append_canonical_u8(buffer, 1));
      ZT_TRY_VOID(write_source_name(buffer, encoder, *test.regularity));
    } else {
      ZT_TRY_VOID(append_canonical_u8(buffer, 0));
    }
    ZT_TRY_VOID(write_source_name(buffer, encoder, test.name));
    ZT_TRY_VOID(write_source_name(buffer, encoder, test.trial));
    ZT_TRY_VOID(count_source_members(encoder, test.zero_on.size(), "test boundaries"));
    ZT_TRY_VOID(write_names(buffer, encoder, test.zero_on, "test boundaries"));
  }
  return {};
}

EncodeResult write_harmonic(CanonicalSourceBuffer& buffer,
                            const lang::formulation_binder::Harmonic& harmonic,
                            SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(append_canonical_u16(buffer, kHarmonicBinder));
  ZT_TRY_VOID(write_expression(buffer, harmonic.angular_frequency, encoder));
  ZT_TRY_VOID(write_count(buffer, harmonic.excitations.size(), "harmonic excitations"));
  for (const lang::AstExcitation& excitation : harmonic.excitations) {
    ZT_TRY_VOID(write_source_name(buffer, encoder, excitation.input));
    ZT_TRY_VOID(write_expression(buffer, excitation.amplitude, encoder));
  }
  ZT_TRY_VOID(write_count(buffer, harmonic.amplitudes.size(), "harmonic amplitudes"));
  for (const lang::AstAmplitudeMapping& mapping : harmonic.amplitudes) {
    const lang::AstFieldDeclaration& amplitude = mapping.amplitude;
    ZT_TRY_VOID(write_source_name(buffer, encoder, amplitude.name));
    ZT_TRY_VOID(write_source_name(buffer, encoder, mapping.unknown));
    ZT_TRY_VOID(encode_source_type(buffer, amplitude.kind, encoder, 1));
    ZT_TRY_VOID(
        append_canonical_u8(buffer, static_cast<std::uint8_t>(amplitude.spatial_regularity)));
    if (amplitude.support) {
      ZT_TRY_VOID(append_canonical_u8(buffer, 1));
      ZT_TRY_VOID(write_source_name(buffer, encoder, *amplitude.support));
    } else {
      ZT_TRY_VOID(append_canonical_u8(buffer, 0));
    }
  }
  return {};
}

// Field 6 (and field 7 for an interval), with the member checks each binder
// kind makes before its field.
EncodeResult write_binder(CanonicalSourceBuffer& buffer, const lang::AstFormulationBinder& binder,
                          SourceIdentityEncoder& encoder) {
  if (const auto* weak = std::get_if<lang::formulation_binder::Weak>(&binder)) {
    ZT_TRY_VOID(count_source_members(encoder, weak->tests.size(), "Formulation tests"));
    return write_canonical_field(buffer, 6,
                                 [&] { return write_weak_tests(buffer, *weak, encoder); });
  }
  if (const auto* interval = std::get_if<lang::formulation_binder::Interval>(&binder)) {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 6, [&] { return write_interval_name(buffer, *interval, encoder); }));
    return write_canonical_field(
        buffer, 7, [&] { return write_interval_endpoints(buffer, *interval, encoder); });
  }
  if (const auto* finite = std::get_if<lang::formulation_binder::Finite>(&binder)) {
    ZT_TRY_VOID(count_source_members(encoder, finite->fields.size(), "finite trial Fields"));
    return write_canonical_field(buffer, 6, [&]() -> EncodeResult {
      ZT_TRY_VOID(append_canonical_u16(buffer, kFiniteBinder));
      ZT_TRY_VOID(write_source_name(buffer, encoder, finite->space));
      return write_names(buffer, encoder, finite->fields, "finite trial Fields");
    });
  }
  const auto& harmonic = std::get<lang::formulation_binder::Harmonic>(binder);
  ZT_TRY_VOID(count_source_members(encoder, harmonic.excitations.size(), "harmonic excitations"));
  ZT_TRY_VOID(count_source_members(encoder, harmonic.amplitudes.size(), "harmonic amplitudes"));
  return write_canonical_field(buffer, 6,
                               [&] { return write_harmonic(buffer, harmonic, encoder); });
}

EncodeResult write_gauge(CanonicalSourceBuffer& buffer, const std::optional<lang::AstGauge>& gauge,
                         SourceIdentityEncoder& encoder) {
  if (!gauge) return append_canonical_u16(buffer, 0);
  ZT_TRY_VOID(append_canonical_u16(buffer, 1));
  ZT_TRY_VOID(write_source_name(buffer, encoder, gauge->field));
  ZT_TRY_VOID(write_pair(buffer, gauge->reference, encoder));
  return write_pair(buffer, gauge->compatibility, encoder);
}

// Each form is written with its own binder and gauge. (Looking them up by
// the form's name would hand a second form of the same name the first
// form's binder and gauge.)
core::Expected<CanonicalRecord> encode_authored_form(const lang::AstFormulation& form,
                                                     SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return append_canonical_u16(buffer, kAuthoredFormRecordVersion); }));
    ZT_TRY_VOID(count_source_members(encoder, form.relations.size(), "Formulation Relations"));
    ZT_TRY_VOID(write_canonical_field(buffer, 2, [&] {
      return write_names(buffer, encoder, form.relations, "Formulation Relations");
    }));
    ZT_TRY_VOID(count_source_members(encoder, form.equations.size(), "Formulation equalities"));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 3, [&] { return write_equalities(buffer, form.equations, encoder); }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 5, [&] { return write_source_name(buffer, encoder, form.name); }));
    ZT_TRY_VOID(write_binder(buffer, form.binder, encoder));
    return write_canonical_field(buffer, 8,
                                 [&] { return write_gauge(buffer, form.gauge, encoder); });
  });
}

template <class Owner>
core::Expected<core::Sha256Digest> owner_identity(const Owner& owner) {
  const CanonicalRecord key = ZT_TRY(formulation_key(owner.name, owner.formulations));
  return core::sha256(key);
}

}  // namespace

core::Expected<std::vector<CanonicalRecord>> encode_authored_form_records(
    std::span<const lang::AstFormulation> forms, SourceIdentityEncoder& encoder) {
  std::vector<CanonicalRecord> records;
  ZT_TRY_VOID(reserve_canonical_records(records, forms.size()));
  for (const lang::AstFormulation& form : forms) {
    CanonicalRecord record = ZT_TRY(encode_authored_form(form, encoder));
    ZT_TRY_VOID(charge_intermediate_bytes(encoder, record.size()));
    records.push_back(std::move(record));  // room was reserved above
  }
  sort_canonical_records(records);
  return records;
}

core::Expected<CanonicalRecord> formulation_key(std::string_view owner_name,
                                                std::span<const lang::AstFormulation> forms) {
  SourceIdentityEncoder encoder;
  ZT_TRY_VOID(count_source_members(encoder, forms.size(), "Formulation"));
  const std::vector<CanonicalRecord> records = ZT_TRY(encode_authored_form_records(forms, encoder));
  CanonicalSourceBuffer buffer(kFormulationKeyByteLimit);
  ZT_TRY_VOID(append_canonical_bytes(
      buffer, std::span(reinterpret_cast<const std::uint8_t*>(kFormulationKeyTag.data()),
                        kFormulationKeyTag.size())));
  ZT_TRY_VOID(append_canonical_u16(buffer, kFormulationKeyVersion));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, owner_name); }));
  ZT_TRY_VOID(
      write_canonical_field(buffer, 2, [&] { return encode_canonical_records(buffer, records); }));
  return finish_canonical_source(std::move(buffer));
}

core::Expected<core::Sha256Digest> formulation_source_identity(
    const lang::AstComponentDefinition& owner) {
  return owner_identity(owner);
}

core::Expected<core::Sha256Digest> formulation_source_identity(
    const lang::AstModelDefinition& owner) {
  return owner_identity(owner);
}

}  // namespace zentar::compiler
