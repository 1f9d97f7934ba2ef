#include "artifact/model/relation_meaning.hpp"

#include <cmath>
#include <utility>

#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/pure_operator.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"

namespace zentar::artifact {

core::Expected<core::DynQuantity> quantity_from_wire(const WireQuantity& quantity) {
  if (!std::isfinite(quantity.value)) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0901", "wire quantity value must be finite"));
  }
  return core::DynQuantity{quantity.value, quantity.dimension};
}

WireRelationMeaning relation_meaning_to_wire(const schema::RelationMeaning& meaning) {
  if (const auto* conditions = std::get_if<schema::relation_meaning::Conditions>(&meaning)) {
    return wire_relation_meaning::Conditions{conditions->conditions};
  }
  const auto& law = std::get<schema::relation_meaning::Conservation>(meaning).law;
  wire_relation_meaning::Conservation out;
  if (law.storage) out.storage = WireStorage{law.storage->value, law.storage->accumulation};
  out.flux = law.flux;
  out.source = law.source;
  return out;
}

core::Expected<graph::RelationDefinition> relation_meaning_from_wire(
    const schema::RelationId& node, const WireRelationMeaning& meaning, bool initial,
    schema::ExprDag dag) {
  core::Expected<schema::RelationDefinition> built = std::unexpected(core::Diagnostic{});
  if (const auto* law = std::get_if<wire_relation_meaning::Conservation>(&meaning)) {
    if (initial) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0901", "conservation Law cannot be an initialization-only Relation"));
    }
    const std::size_t count = dag.nodes().size();
    schema::ConservationLawRoots roots;
    if (law->storage) {
      if (law->storage->value >= count || law->storage->accumulation >= count) {
        return std::unexpected(core::new_error_diagnostic(
            "ZT0901", "Law term index is outside its owning Relation DAG"));
      }
      roots.storage = schema::ConservationStorage{law->storage->value, law->storage->accumulation};
    }
    if (law->flux >= count || law->source >= count) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0901", "Law term index is outside its owning Relation DAG"));
    }
    roots.flux = law->flux;
    roots.source = law->source;
    built = schema::new_conservation_relation(node, std::move(dag), roots);
  } else {
    const auto& conditions = std::get<wire_relation_meaning::Conditions>(meaning).conditions;
    if (initial) {
      bool paired = conditions.size() == dag.roots().size() / 2;
      for (const schema::ConditionKind kind : conditions) {
        paired = paired && kind == schema::ConditionKind::Equality;
      }
      if (!paired) {
        return std::unexpected(core::new_error_diagnostic(
            "ZT0901", "initial Relation requires only paired equality conditions"));
      }
      built = schema::new_equation_relation(node, std::move(dag));
    } else {
      built = schema::new_condition_relation(node, std::move(dag), conditions);
    }
  }
  schema::RelationDefinition relation = ZT_TRY(recode_kernel_refusal(std::move(built)));
  return graph::RelationDefinition{std::move(relation), initial};
}

// --- writing and reading -------------------------------------------------------

namespace {

constexpr std::string_view kConditionSpellings[] = {"equality", "inequality", "complementarity"};

constexpr std::string_view kQuantityMembers[] = {"value", "dimension"};
constexpr RecordShape kQuantityShape{"WireQuantity", kQuantityMembers};
constexpr std::string_view kStorageMembers[] = {"value", "accumulation"};
constexpr RecordShape kStorageShape{"WireStorage", kStorageMembers};

constexpr std::string_view kConditionsMembers[] = {"conditions"};
constexpr std::string_view kConservationMembers[] = {"storage", "flux", "source"};
constexpr KindShape kMeaningKinds[] = {
    {"Conditions", "conditions", kConditionsMembers},
    {"Conservation", "conservation", kConservationMembers},
};
constexpr TaggedShape kMeaningShape{"WireRelationMeaning", "kind", kMeaningKinds};

ReadResult<schema::ConditionKind> read_condition_kind(const JsonValue& value) {
  const std::size_t index = ZT_TRY(read_spelling(value, kConditionSpellings));
  return static_cast<schema::ConditionKind>(index);
}

}  // namespace

void write_wire(std::string& out, const WireQuantity& quantity) {
  RecordWriter record(out);
  record.write_field("value", quantity.value);
  record.write_field("dimension", quantity.dimension);
  (void)record.finish();
}

void write_wire(std::string& out, const WireStorage& storage) {
  RecordWriter record(out);
  record.write_field("value", storage.value);
  record.write_field("accumulation", storage.accumulation);
  (void)record.finish();
}

void write_wire_relation_meaning(std::string& out, const WireRelationMeaning& meaning) {
  RecordWriter record(out);
  if (const auto* conditions = std::get_if<wire_relation_meaning::Conditions>(&meaning)) {
    record.write_tag("kind", "conditions");
    record.write_field_with("conditions", [&](std::string& o) {
      return write_sequence_with(o, conditions->conditions,
                                 [](std::string& oo, schema::ConditionKind kind) {
                                   write_json_string(schema::condition_kind_name(kind), oo);
                                 });
    });
  } else {
    const auto& law = std::get<wire_relation_meaning::Conservation>(meaning);
    record.write_tag("kind", "conservation");
    record.write_field("storage", law.storage);
    record.write_field("flux", law.flux);
    record.write_field("source", law.source);
  }
  (void)record.finish();
}

ReadResult<WireQuantity> read_wire_quantity(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kQuantityShape));
  WireQuantity out;
  out.value = ZT_TRY(fields.read("value", read_f64));
  out.dimension = ZT_TRY(fields.read("dimension", read_wire_dimension));
  return out;
}

ReadResult<WireStorage> read_wire_storage(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kStorageShape));
  WireStorage out;
  out.value = ZT_TRY(fields.read("value", read_u32));
  out.accumulation = ZT_TRY(fields.read("accumulation", read_u32));
  return out;
}

ReadResult<WireRelationMeaning> read_wire_relation_meaning(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kMeaningShape));
  const RecordFields& fields = tagged.fields;
  if (tagged.kind == 0) {
    auto conditions = ZT_TRY(fields.read(
        "conditions", [](const JsonValue& v) { return read_vector(v, read_condition_kind); }));
    return wire_relation_meaning::Conditions{std::move(conditions)};
  }
  wire_relation_meaning::Conservation out;
  out.storage = ZT_TRY(fields.read_optional("storage", read_wire_storage));
  out.flux = ZT_TRY(fields.read("flux", read_u32));
  out.source = ZT_TRY(fields.read("source", read_u32));
  return out;
}

}  // namespace zentar::artifact
