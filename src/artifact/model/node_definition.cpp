#include "artifact/model/node_definition.hpp"

#include <array>
#include <utility>

#include "artifact/model/json_names.hpp"

namespace zentar::artifact {
namespace {

// --- Shapes --------------------------------------------------------------------

constexpr std::array<std::string_view, 1> kMembers = {"members"};
constexpr std::array<std::string_view, 2> kRecordInstanceMembers = {"definition", "expression"};
constexpr std::array<std::string_view, 3> kObservableMembers = {"value_type", "expression",
                                                                "reduction"};
constexpr std::array<std::string_view, 1> kFactorsMembers = {"factors"};
constexpr std::array<std::string_view, 1> kLabelsMembers = {"labels"};
constexpr std::array<std::string_view, 1> kExtentMembers = {"extent"};
constexpr std::array<std::string_view, 1> kDomainMembers = {"domain"};
constexpr std::array<std::string_view, 1> kRepresentationMembers = {"representation"};
constexpr std::array<std::string_view, 3> kFieldMembers = {"value_type", "role",
                                                           "spatial_regularity"};
constexpr std::array<std::string_view, 1> kParameterMembers = {"value"};
constexpr std::array<std::string_view, 2> kSignalPortMembers = {"direction", "value_type"};
constexpr std::array<std::string_view, 2> kBoundaryPortMembers = {"connector", "boundary"};
constexpr std::array<std::string_view, 3> kRelationMembers = {"initial", "meaning", "expression"};
constexpr std::array<std::string_view, 1> kActivationMembers = {"activation"};
constexpr std::array<std::string_view, 1> kConnectionMembers = {"connection"};
constexpr std::array<std::string_view, 1> kClockMembers = {"clock"};

// Declaration order = the variant order of WireNodeDefinition.
constexpr std::array<KindShape, 18> kNodeKinds = {
    KindShape{"Record", "record", kMembers},
    KindShape{"RecordInstance", "record-instance", kRecordInstanceMembers},
    KindShape{"Observable", "observable", kObservableMembers},
    KindShape{"Enum", "enum", kMembers},
    KindShape{"FiniteProduct", "finite-product", kFactorsMembers},
    KindShape{"FiniteSpace", "finite-space", kLabelsMembers},
    KindShape{"IndexSet", "index-set", kExtentMembers},
    KindShape{"Domain", "domain", kDomainMembers},
    KindShape{"Representation", "representation", kRepresentationMembers},
    KindShape{"Field", "field", kFieldMembers},
    KindShape{"Parameter", "parameter", kParameterMembers},
    KindShape{"SignalPort", "signal-port", kSignalPortMembers},
    KindShape{"ScalarPhysicalPort", "scalar-physical-port", kDomainMembers},
    KindShape{"BoundaryPhysicalPort", "boundary-physical-port", kBoundaryPortMembers},
    KindShape{"Relation", "relation", kRelationMembers},
    KindShape{"Activation", "activation", kActivationMembers},
    KindShape{"Connection", "connection", kConnectionMembers},
    KindShape{"ClockDomain", "clock-domain", kClockMembers}};
constexpr TaggedShape kNodeDefinitionShape{"WireNodeDefinition", "kind", kNodeKinds};

constexpr std::array<std::string_view, 2> kRepresentationSpellings = {"abstract", "continuum"};
constexpr std::array<std::string_view, 2> kRoleSpellings = {"variable", "state"};
constexpr std::array<std::string_view, 6> kRegularitySpellings = {"unspecified", "l2",   "h1",
                                                                  "hcurl",       "hdiv", "smooth"};
constexpr std::array<std::string_view, 2> kDirectionSpellings = {"input", "output"};

template <class E, std::size_t N>
ReadResult<E> read_plain(const JsonValue& value, const std::array<std::string_view, N>& spellings) {
  const std::size_t index = ZT_TRY(read_spelling(value, spellings));
  return static_cast<E>(index);
}

template <class E, std::size_t N>
std::string_view spelling_of(E value, const std::array<std::string_view, N>& spellings) {
  return spellings[static_cast<std::size_t>(value)];
}

ReadResult<std::pair<std::string, WireValueType>> read_record_member(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "a tuple of size 2"));
  std::string name = ZT_TRY(read_string(pair[0]));
  WireValueType type = ZT_TRY(read_wire_value_type(pair[1]));
  return std::pair{std::move(name), std::move(type)};
}

ReadResult<std::vector<std::string>> read_strings(const JsonValue& value) {
  return read_vector(value, read_string);
}

ReadResult<std::array<WireFiniteFactor, 2>> read_two_factors(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "an array of length 2"));
  WireFiniteFactor first = ZT_TRY(read_wire_finite_factor(pair[0]));
  WireFiniteFactor second = ZT_TRY(read_wire_finite_factor(pair[1]));
  return std::array<WireFiniteFactor, 2>{std::move(first), std::move(second)};
}

using Definition = ReadResult<WireNodeDefinition>;

Definition read_members(std::size_t kind, const RecordFields& f) {
  switch (kind) {
    case 0: {
      auto members = ZT_TRY(
          f.read("members", [](const JsonValue& v) { return read_vector(v, read_record_member); }));
      return WireNodeDefinition{wire_node::Record{std::move(members)}};
    }
    case 1: {
      WireId definition = ZT_TRY(f.read("definition", read_wire_id_record));
      WireExpression expression = ZT_TRY(f.read("expression", read_wire_expression));
      return WireNodeDefinition{
          wire_node::RecordInstance{std::move(definition), std::move(expression)}};
    }
    case 2: {
      WireValueType type = ZT_TRY(f.read("value_type", read_wire_value_type));
      WireExpression expression = ZT_TRY(f.read("expression", read_wire_expression));
      WireObservableReduction reduction =
          ZT_TRY(f.read("reduction", read_wire_observable_reduction));
      return WireNodeDefinition{
          wire_node::Observable{std::move(type), std::move(expression), std::move(reduction)}};
    }
    case 3: {
      auto members = ZT_TRY(f.read("members", read_strings));
      return WireNodeDefinition{wire_node::Enum{std::move(members)}};
    }
    case 4: {
      auto factors = ZT_TRY(f.read("factors", read_two_factors));
      return WireNodeDefinition{wire_node::FiniteProduct{std::move(factors)}};
    }
    case 5: {
      auto labels = ZT_TRY(f.read("labels", read_strings));
      return WireNodeDefinition{wire_node::FiniteSpace{std::move(labels)}};
    }
    case 6: {
      const std::uint32_t extent = ZT_TRY(f.read("extent", read_u32));
      return WireNodeDefinition{wire_node::IndexSet{extent}};
    }
    case 7: {
      WireDomainKind domain = ZT_TRY(f.read("domain", read_wire_domain_kind));
      return WireNodeDefinition{wire_node::Domain{std::move(domain)}};
    }
    case 8: {
      const auto representation = ZT_TRY(f.read("representation", [](const JsonValue& v) {
        return read_plain<WireRepresentation>(v, kRepresentationSpellings);
      }));
      return WireNodeDefinition{wire_node::Representation{representation}};
    }
    case 9: {
      WireValueType type = ZT_TRY(f.read("value_type", read_wire_value_type));
      const auto role = ZT_TRY(f.read(
          "role", [](const JsonValue& v) { return read_plain<WireFieldRole>(v, kRoleSpellings); }));
      const auto regularity = ZT_TRY(f.read("spatial_regularity", [](const JsonValue& v) {
        return read_plain<schema::SpatialRegularity>(v, kRegularitySpellings);
      }));
      return WireNodeDefinition{wire_node::Field{std::move(type), role, regularity}};
    }
    case 10: {
      WireValueLiteral value = ZT_TRY(f.read("value", read_wire_value_literal));
      return WireNodeDefinition{wire_node::Parameter{std::move(value)}};
    }
    case 11: {
      const auto direction = ZT_TRY(f.read("direction", [](const JsonValue& v) {
        return read_plain<graph::SignalDirection>(v, kDirectionSpellings);
      }));
      WireValueType type = ZT_TRY(f.read("value_type", read_wire_value_type));
      return WireNodeDefinition{wire_node::SignalPort{direction, std::move(type)}};
    }
    case 12: {
      WireId domain = ZT_TRY(f.read("domain", read_wire_id_record));
      return WireNodeDefinition{wire_node::ScalarPhysicalPort{std::move(domain)}};
    }
    case 13: {
      WireId connector = ZT_TRY(f.read("connector", read_wire_id_record));
      WireId boundary = ZT_TRY(f.read("boundary", read_wire_id_record));
      return WireNodeDefinition{
          wire_node::BoundaryPhysicalPort{std::move(connector), std::move(boundary)}};
    }
    case 14: {
      const bool initial = ZT_TRY(f.read("initial", read_bool));
      WireRelationMeaning meaning = ZT_TRY(f.read("meaning", read_wire_relation_meaning));
      WireExpression expression = ZT_TRY(f.read("expression", read_wire_expression));
      return WireNodeDefinition{
          wire_node::Relation{initial, std::move(meaning), std::move(expression)}};
    }
    case 15: {
      WireActivationKind activation = ZT_TRY(f.read("activation", read_wire_activation_kind));
      return WireNodeDefinition{wire_node::Activation{std::move(activation)}};
    }
    case 16: {
      WireConnectionKind connection = ZT_TRY(f.read("connection", read_wire_connection_kind));
      return WireNodeDefinition{wire_node::Connection{std::move(connection)}};
    }
    default: {
      WireClockKind clock = ZT_TRY(f.read("clock", read_wire_clock_kind));
      return WireNodeDefinition{wire_node::ClockDomain{std::move(clock)}};
    }
  }
}

// Writes the kind's members after its tag.
struct MemberWriter {
  RecordWriter& r;

  WriteResult operator()(const wire_node::Record& k) const {
    return r.write_field("members", k.members);
  }
  WriteResult operator()(const wire_node::RecordInstance& k) const {
    (void)r.write_field("definition", k.definition);
    return r.write_field("expression", k.expression);
  }
  WriteResult operator()(const wire_node::Observable& k) const {
    (void)r.write_field("value_type", k.value_type);
    ZT_TRY_VOID(r.write_field("expression", k.expression));
    return r.write_field_with(
        "reduction", [&](std::string& o) { write_wire_observable_reduction(o, k.reduction); });
  }
  WriteResult operator()(const wire_node::Enum& k) const {
    return r.write_field("members", k.members);
  }
  WriteResult operator()(const wire_node::FiniteProduct& k) const {
    return r.write_field("factors", k.factors);
  }
  WriteResult operator()(const wire_node::FiniteSpace& k) const {
    return r.write_field("labels", k.labels);
  }
  WriteResult operator()(const wire_node::IndexSet& k) const {
    return r.write_field("extent", k.extent);
  }
  WriteResult operator()(const wire_node::Domain& k) const {
    return r.write_field_with("domain",
                              [&](std::string& o) { write_wire_domain_kind(o, k.domain); });
  }
  WriteResult operator()(const wire_node::Representation& k) const {
    return r.write_field("representation", spelling_of(k.representation, kRepresentationSpellings));
  }
  WriteResult operator()(const wire_node::Field& k) const {
    (void)r.write_field("value_type", k.value_type);
    (void)r.write_field("role", spelling_of(k.role, kRoleSpellings));
    return r.write_field_with("spatial_regularity", [&](std::string& o) {
      write_spatial_regularity(k.spatial_regularity, o);
    });
  }
  WriteResult operator()(const wire_node::Parameter& k) const {
    return r.write_field("value", k.value);
  }
  WriteResult operator()(const wire_node::SignalPort& k) const {
    (void)r.write_field("direction", spelling_of(k.direction, kDirectionSpellings));
    return r.write_field("value_type", k.value_type);
  }
  WriteResult operator()(const wire_node::ScalarPhysicalPort& k) const {
    return r.write_field("domain", k.domain);
  }
  WriteResult operator()(const wire_node::BoundaryPhysicalPort& k) const {
    (void)r.write_field("connector", k.connector);
    return r.write_field("boundary", k.boundary);
  }
  WriteResult operator()(const wire_node::Relation& k) const {
    (void)r.write_field("initial", k.initial);
    (void)r.write_field_with("meaning",
                             [&](std::string& o) { write_wire_relation_meaning(o, k.meaning); });
    return r.write_field("expression", k.expression);
  }
  WriteResult operator()(const wire_node::Activation& k) const {
    return r.write_field_with(
        "activation", [&](std::string& o) { return write_wire_activation_kind(o, k.activation); });
  }
  WriteResult operator()(const wire_node::Connection& k) const {
    return r.write_field_with("connection",
                              [&](std::string& o) { write_wire_connection_kind(o, k.connection); });
  }
  WriteResult operator()(const wire_node::ClockDomain& k) const {
    return r.write_field_with("clock", [&](std::string& o) { write_wire_clock_kind(o, k.clock); });
  }
};

}  // namespace

void write_spatial_regularity(schema::SpatialRegularity regularity, std::string& out) {
  write_json_string(spelling_of(regularity, kRegularitySpellings), out);
}

std::string_view wire_node_definition_spelling(const WireNodeDefinition& definition) {
  return kNodeKinds[definition.kind.index()].spelling;
}

WriteResult write_wire(std::string& out, const WireNodeDefinition& definition) {
  RecordWriter record(out);
  record.write_tag("kind", wire_node_definition_spelling(definition));
  ZT_TRY_VOID(std::visit(MemberWriter{record}, definition.kind));
  return record.finish();
}

ReadResult<WireNodeDefinition> read_wire_node_definition(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kNodeDefinitionShape));
  return read_members(tagged.kind, tagged.fields);
}

std::vector<const WireExpression*> wire_node_expressions(const WireNodeDefinition& definition) {
  if (const auto* k = std::get_if<wire_node::RecordInstance>(&definition.kind)) {
    return {&k->expression};
  }
  if (const auto* k = std::get_if<wire_node::Observable>(&definition.kind)) {
    return {&k->expression};
  }
  if (const auto* k = std::get_if<wire_node::Relation>(&definition.kind)) {
    return {&k->expression};
  }
  if (const auto* k = std::get_if<wire_node::Activation>(&definition.kind)) {
    if (const WireExpression* guard = activation_guard(k->activation)) return {guard};
  }
  return {};
}

std::vector<WireExpression*> wire_node_expressions(WireNodeDefinition& definition) {
  std::vector<WireExpression*> out;
  for (const WireExpression* e : wire_node_expressions(std::as_const(definition))) {
    out.push_back(const_cast<WireExpression*>(e));
  }
  return out;
}

}  // namespace zentar::artifact

namespace zentar {
template class core::Variant<
    artifact::wire_node::Record, artifact::wire_node::RecordInstance,
    artifact::wire_node::Observable, artifact::wire_node::Enum, artifact::wire_node::FiniteProduct,
    artifact::wire_node::FiniteSpace, artifact::wire_node::IndexSet, artifact::wire_node::Domain,
    artifact::wire_node::Representation, artifact::wire_node::Field, artifact::wire_node::Parameter,
    artifact::wire_node::SignalPort, artifact::wire_node::ScalarPhysicalPort,
    artifact::wire_node::BoundaryPhysicalPort, artifact::wire_node::Relation,
    artifact::wire_node::Activation, artifact::wire_node::Connection,
    artifact::wire_node::ClockDomain>;
}  // namespace zentar
