#include "artifact/model/activation.hpp"

#include <array>
#include <utility>

#include "artifact/model/domain_kind.hpp"
#include "artifact/model/json_names.hpp"

namespace zentar::artifact {
namespace {

// --- Shapes --------------------------------------------------------------------

constexpr std::array<std::string_view, 3> kEventMembers = {"guard", "direction", "priority"};
constexpr std::array<std::string_view, 1> kGuardMembers = {"guard"};
constexpr std::array<KindShape, 4> kActivationKinds = {
    KindShape{"Continuous", "continuous", {}}, KindShape{"Periodic", "periodic", {}},
    KindShape{"Event", "event", kEventMembers}, KindShape{"Guard", "guard", kGuardMembers}};
constexpr TaggedShape kActivationShape{"WireActivationKind", "kind", kActivationKinds};

constexpr std::array<std::string_view, 3> kDirectionSpellings = {"any", "rising", "falling"};

constexpr std::array<std::string_view, 1> kSignalMembers = {"driver"};
constexpr std::array<KindShape, 3> kConnectionKinds = {
    KindShape{"Signal", "signal", kSignalMembers}, KindShape{"Conserving", "conserving", {}},
    KindShape{"SpatialPeriodic", "spatial-periodic", {}}};
constexpr TaggedShape kConnectionShape{"WireConnectionKind", "kind", kConnectionKinds};

constexpr std::array<std::string_view, 2> kTimeMembers = {"numerator", "denominator"};
constexpr RecordShape kTimeShape{"WireRationalTime", kTimeMembers};

constexpr std::array<std::string_view, 2> kPeriodicClockMembers = {"period", "phase"};
constexpr std::array<KindShape, 4> kClockKinds = {
    KindShape{"Continuous", "continuous", {}},
    KindShape{"Periodic", "periodic", kPeriodicClockMembers},
    KindShape{"Aperiodic", "aperiodic", {}}, KindShape{"Inherited", "inherited", {}}};
constexpr TaggedShape kClockShape{"WireClockKind", "kind", kClockKinds};

constexpr std::array<std::string_view, 3> kIntegralMembers = {"input", "domain", "limits"};
// Kinds 1 to 3 follow ObservableReductionKind's order.
constexpr std::array<KindShape, 4> kReductionKinds = {
    KindShape{"Value", "value", {}},
    KindShape{"VolumeIntegral", "volume-integral", kIntegralMembers},
    KindShape{"BoundaryIntegral", "boundary-integral", kIntegralMembers},
    KindShape{"SphericalVolumeIntegral", "spherical-volume-integral", kIntegralMembers}};
constexpr TaggedShape kReductionShape{"WireObservableReduction", "kind", kReductionKinds};

std::size_t reduction_kind_index(const WireObservableReduction& reduction) {
  if (const auto* integral = std::get_if<wire_reduction::Integral>(&reduction)) {
    return static_cast<std::size_t>(integral->kind) + 1;
  }
  return 0;
}

ReadResult<schema::EventDirection> read_direction(const JsonValue& value) {
  const std::size_t index = ZT_TRY(read_spelling(value, kDirectionSpellings));
  return static_cast<schema::EventDirection>(index);
}

ReadResult<std::array<std::uint32_t, 2>> read_limits(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "an array of length 2"));
  const std::uint32_t lower = ZT_TRY(read_u32(pair[0]));
  const std::uint32_t upper = ZT_TRY(read_u32(pair[1]));
  return std::array<std::uint32_t, 2>{lower, upper};
}

}  // namespace

// --- Writing -----------------------------------------------------------------------

WriteResult write_wire_activation_kind(std::string& out, const WireActivationKind& kind) {
  RecordWriter record(out);
  record.write_tag("kind", kActivationKinds[kind.index()].spelling);
  if (const auto* event = std::get_if<wire_activation::Event>(&kind)) {
    ZT_TRY_VOID(record.write_field("guard", event->guard));
    (void)record.write_field("direction",
                             kDirectionSpellings[static_cast<std::size_t>(event->direction)]);
    (void)record.write_field("priority", event->priority);
  } else if (const auto* guard = std::get_if<wire_activation::Guard>(&kind)) {
    ZT_TRY_VOID(record.write_field("guard", guard->guard));
  }
  return record.finish();
}

void write_wire_connection_kind(std::string& out, const WireConnectionKind& kind) {
  RecordWriter record(out);
  record.write_tag("kind", kConnectionKinds[kind.index()].spelling);
  if (const auto* signal = std::get_if<wire_connection::Signal>(&kind)) {
    (void)record.write_field("driver", signal->driver);
  }
  (void)record.finish();
}

void write_wire(std::string& out, const WireRationalTime& time) {
  RecordWriter record(out);
  (void)record.write_field("numerator", time.numerator);
  (void)record.write_field("denominator", time.denominator);
  (void)record.finish();
}

void write_wire_clock_kind(std::string& out, const WireClockKind& kind) {
  RecordWriter record(out);
  record.write_tag("kind", kClockKinds[kind.index()].spelling);
  if (const auto* periodic = std::get_if<wire_clock::Periodic>(&kind)) {
    (void)record.write_field("period", periodic->period);
    (void)record.write_field("phase", periodic->phase);
  }
  (void)record.finish();
}

void write_wire_observable_reduction(std::string& out, const WireObservableReduction& reduction) {
  RecordWriter record(out);
  record.write_tag("kind", kReductionKinds[reduction_kind_index(reduction)].spelling);
  if (const auto* integral = std::get_if<wire_reduction::Integral>(&reduction)) {
    (void)record.write_field("input", integral->input);
    (void)record.write_field("domain", integral->domain);
    (void)record.write_field("limits", integral->limits);
  }
  (void)record.finish();
}

// --- Reading -----------------------------------------------------------------------

ReadResult<WireActivationKind> read_wire_activation_kind(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kActivationShape));
  switch (tagged.kind) {
    case 0:
      return wire_activation::Continuous{};
    case 1:
      return wire_activation::Periodic{};
    case 2: {
      WireExpression guard = ZT_TRY(tagged.fields.read("guard", read_wire_expression));
      const schema::EventDirection direction =
          ZT_TRY(tagged.fields.read("direction", read_direction));
      const std::int64_t priority = ZT_TRY(tagged.fields.read("priority", read_i64));
      return wire_activation::Event{std::move(guard), direction, priority};
    }
    default: {
      WireExpression guard = ZT_TRY(tagged.fields.read("guard", read_wire_expression));
      return wire_activation::Guard{std::move(guard)};
    }
  }
}

ReadResult<WireConnectionKind> read_wire_connection_kind(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kConnectionShape));
  switch (tagged.kind) {
    case 0: {
      WireId driver = ZT_TRY(tagged.fields.read("driver", read_wire_id_record));
      return wire_connection::Signal{std::move(driver)};
    }
    case 1:
      return wire_connection::Conserving{};
    default:
      return wire_connection::SpatialPeriodic{};
  }
}

ReadResult<WireRationalTime> read_wire_rational_time(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kTimeShape));
  const std::uint64_t numerator = ZT_TRY(fields.read("numerator", read_u64));
  const std::uint64_t denominator = ZT_TRY(fields.read("denominator", read_u64));
  return WireRationalTime{numerator, denominator};
}

ReadResult<WireClockKind> read_wire_clock_kind(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kClockShape));
  switch (tagged.kind) {
    case 0:
      return wire_clock::Continuous{};
    case 1: {
      const WireRationalTime period = ZT_TRY(tagged.fields.read("period", read_wire_rational_time));
      const WireRationalTime phase = ZT_TRY(tagged.fields.read("phase", read_wire_rational_time));
      return wire_clock::Periodic{period, phase};
    }
    case 2:
      return wire_clock::Aperiodic{};
    default:
      return wire_clock::Inherited{};
  }
}

ReadResult<WireObservableReduction> read_wire_observable_reduction(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kReductionShape));
  if (tagged.kind == 0) return wire_reduction::Value{};
  WireId input = ZT_TRY(tagged.fields.read("input", read_wire_id_record));
  WireId domain = ZT_TRY(tagged.fields.read("domain", read_wire_id_record));
  auto limits = ZT_TRY(tagged.fields.read_optional("limits", read_limits));
  return wire_reduction::Integral{static_cast<schema::ObservableReductionKind>(tagged.kind - 1),
                                  std::move(input), std::move(domain), limits};
}

// --- Conversion --------------------------------------------------------------------

core::Expected<WireActivationKind> activation_kind_to_wire(const schema::ActivationKind& kind) {
  if (const auto* event = std::get_if<schema::activation::Event>(&kind)) {
    WireExpression guard = ZT_TRY(expression_to_wire(event->guard));
    return wire_activation::Event{std::move(guard), event->direction, event->priority};
  }
  if (const auto* guard = std::get_if<schema::activation::Guard>(&kind)) {
    WireExpression expression = ZT_TRY(expression_to_wire(guard->guard));
    return wire_activation::Guard{std::move(expression)};
  }
  if (std::holds_alternative<schema::activation::Periodic>(kind)) {
    return wire_activation::Periodic{};
  }
  return wire_activation::Continuous{};
}

core::Expected<schema::ActivationKind> activation_kind_from_wire(const WireActivationKind& wire) {
  if (const auto* event = std::get_if<wire_activation::Event>(&wire)) {
    schema::ExprDag guard = ZT_TRY(expression_from_wire(event->guard));
    return schema::activation::Event{std::move(guard), event->direction, event->priority};
  }
  if (const auto* guard = std::get_if<wire_activation::Guard>(&wire)) {
    schema::ExprDag expression = ZT_TRY(expression_from_wire(guard->guard));
    return schema::activation::Guard{std::move(expression)};
  }
  if (std::holds_alternative<wire_activation::Periodic>(wire)) {
    return schema::activation::Periodic{};
  }
  return schema::activation::Continuous{};
}

WireConnectionKind connection_kind_to_wire(const graph::ConnectionSemantics& kind) {
  if (const auto* signal = std::get_if<graph::connection_semantics::Signal>(&kind)) {
    return wire_connection::Signal{wire_id_of(signal->driver.ulid, WireIdKind::Port)};
  }
  if (std::holds_alternative<graph::connection_semantics::Conserving>(kind)) {
    return wire_connection::Conserving{};
  }
  return wire_connection::SpatialPeriodic{};
}

core::Expected<graph::ConnectionSemantics> connection_kind_from_wire(
    const WireConnectionKind& wire) {
  if (const auto* signal = std::get_if<wire_connection::Signal>(&wire)) {
    const core::Ulid driver = ZT_TRY(read_wire_id(signal->driver, WireIdKind::Port));
    return graph::connection_semantics::Signal{graph::PortId{driver}};
  }
  if (std::holds_alternative<wire_connection::Conserving>(wire)) {
    return graph::connection_semantics::Conserving{};
  }
  return graph::connection_semantics::SpatialPeriodic{};
}

WireClockKind clock_kind_to_wire(const schema::ClockDomainKind& kind) {
  if (const auto* periodic = std::get_if<schema::clock::Periodic>(&kind)) {
    return wire_clock::Periodic{
        WireRationalTime{periodic->period.numerator, periodic->period.denominator},
        WireRationalTime{periodic->phase.numerator, periodic->phase.denominator}};
  }
  if (std::holds_alternative<schema::clock::Aperiodic>(kind)) return wire_clock::Aperiodic{};
  if (std::holds_alternative<schema::clock::Inherited>(kind)) return wire_clock::Inherited{};
  return wire_clock::Continuous{};
}

core::Expected<schema::ModelTime> model_time_from_wire(const WireRationalTime& wire) {
  const schema::ModelTime time =
      ZT_TRY(kept_kernel_message(schema::new_model_time(wire.numerator, wire.denominator)));
  // Reducing here would give two byte strings one meaning.
  if (time.numerator != wire.numerator || time.denominator != wire.denominator) {
    return std::unexpected(
        wire_decode_diagnostic("wire rational time must already be in canonical reduced form"));
  }
  return time;
}

core::Expected<schema::ClockDomainKind> clock_kind_from_wire(const WireClockKind& wire,
                                                             const core::Ulid& clock) {
  if (const auto* periodic = std::get_if<wire_clock::Periodic>(&wire)) {
    const schema::ModelTime period = ZT_TRY(model_time_from_wire(periodic->period));
    const schema::ModelTime phase = ZT_TRY(model_time_from_wire(periodic->phase));
    schema::ClockDomainDefinition definition = ZT_TRY(kept_kernel_message(
        schema::new_periodic_clock(schema::ClockDomainId{clock}, period, phase)));
    return std::move(definition.kind);
  }
  if (std::holds_alternative<wire_clock::Aperiodic>(wire)) return schema::clock::Aperiodic{};
  if (std::holds_alternative<wire_clock::Inherited>(wire)) return schema::clock::Inherited{};
  return schema::clock::Continuous{};
}

WireObservableReduction observable_reduction_to_wire(
    const std::optional<schema::ObservableReduction>& reduction) {
  if (!reduction) return wire_reduction::Value{};
  std::optional<std::array<std::uint32_t, 2>> limits;
  if (reduction->limits) limits = std::array{reduction->limits->first, reduction->limits->second};
  return wire_reduction::Integral{reduction->kind,
                                  wire_id_of(reduction->input.ulid, WireIdKind::Domain),
                                  wire_id_of(reduction->domain.ulid, WireIdKind::Domain), limits};
}

core::Expected<std::optional<schema::ObservableReduction>> observable_reduction_from_wire(
    const WireObservableReduction& wire, const schema::ExprDag& expression) {
  const auto* integral = std::get_if<wire_reduction::Integral>(&wire);
  if (integral == nullptr) return std::optional<schema::ObservableReduction>{};
  const core::Ulid input = ZT_TRY(read_wire_id(integral->input, WireIdKind::Domain));
  const core::Ulid domain = ZT_TRY(read_wire_id(integral->domain, WireIdKind::Domain));
  schema::ObservableReduction reduction{integral->kind, schema::DomainId{input},
                                        schema::DomainId{domain}, std::nullopt};
  if (integral->limits) {
    const std::size_t nodes = expression.nodes().size();
    const auto [lower, upper] = *integral->limits;
    if (lower >= nodes) {
      return std::unexpected(
          wire_decode_diagnostic("lower integral limit is outside its expression DAG"));
    }
    if (upper >= nodes) {
      return std::unexpected(
          wire_decode_diagnostic("upper integral limit is outside its expression DAG"));
    }
    reduction.limits = std::pair<schema::ExprId, schema::ExprId>{lower, upper};
  }
  return std::optional<schema::ObservableReduction>{std::move(reduction)};
}

std::vector<const WireId*> observable_reduction_references(const WireObservableReduction& wire) {
  if (const auto* integral = std::get_if<wire_reduction::Integral>(&wire)) {
    return {&integral->input, &integral->domain};
  }
  return {};
}

// --- Per-expression services of an activation kind ------------------------------------

const WireExpression* activation_guard(const WireActivationKind& wire) {
  if (const auto* event = std::get_if<wire_activation::Event>(&wire)) return &event->guard;
  if (const auto* guard = std::get_if<wire_activation::Guard>(&wire)) return &guard->guard;
  return nullptr;
}

WireExpression* activation_guard(WireActivationKind& wire) {
  return const_cast<WireExpression*>(activation_guard(std::as_const(wire)));
}

core::Expected<PureOperatorCounts> expression_pure_operator_counts(const WireActivationKind& wire) {
  const WireExpression* guard = activation_guard(wire);
  if (guard == nullptr) return PureOperatorCounts{};
  return expression_pure_operator_counts(*guard);
}

core::Expected<std::size_t> expression_literal_component_total(const WireActivationKind& wire) {
  const WireExpression* guard = activation_guard(wire);
  if (guard == nullptr) return std::size_t{0};
  return expression_literal_component_total(*guard);
}

core::Expected<void> check_expression_literal_payloads(const WireActivationKind& wire,
                                                       const DecoderLimits& limits) {
  const WireExpression* guard = activation_guard(wire);
  if (guard == nullptr) return {};
  return check_expression_literal_payloads(*guard, limits);
}

std::vector<const WireId*> expression_wire_references(const WireActivationKind& wire) {
  const WireExpression* guard = activation_guard(wire);
  if (guard == nullptr) return {};
  return expression_wire_references(*guard);
}

core::Expected<void> check_expression_definition_features(const WireActivationKind& wire) {
  const WireExpression* guard = activation_guard(wire);
  if (guard == nullptr) return {};
  return check_expression_definition_features(*guard);
}

core::Expected<void> check_expression_definition_digests(WireActivationKind& wire) {
  WireExpression* guard = activation_guard(wire);
  if (guard == nullptr) return {};
  return check_expression_definition_digests(*guard);
}

}  // namespace zentar::artifact
