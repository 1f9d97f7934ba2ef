#pragma once
// The small tagged records of a node's behaviour in time or across a
// junction: when an Activation is active, how a Connection joins its ends,
// which clock a ClockDomain follows (with exact rational times), and how an
// Observable reduces its expression. Writers copy; readers check only the
// record's shape; the conversions back into the kernel's forms check the
// rest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/expression.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/graph_records.hpp"
#include "artifact/model/json_names.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "graph/kernel_definition.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "schema/kernel/time.hpp"

namespace zentar::artifact {

// --- Activation kinds ----------------------------------------------------------

namespace wire_activation {
struct Continuous {
  friend bool operator==(const Continuous&, const Continuous&) = default;
};
struct Periodic {
  friend bool operator==(const Periodic&, const Periodic&) = default;
};
struct Event {
  WireExpression guard;
  schema::EventDirection direction = schema::EventDirection::Any;
  std::int64_t priority = 0;
  friend bool operator==(const Event&, const Event&) = default;
};
struct Guard {
  WireExpression guard;
  friend bool operator==(const Guard&, const Guard&) = default;
};
}  // namespace wire_activation

// Variant index is the declaration order: "continuous", "periodic", "event",
// "guard".
using WireActivationKind = std::variant<wire_activation::Continuous, wire_activation::Periodic,
                                        wire_activation::Event, wire_activation::Guard>;

// --- Connection kinds ----------------------------------------------------------

namespace wire_connection {
struct Signal {
  WireId driver;  // kind "port"
  friend bool operator==(const Signal&, const Signal&) = default;
};
struct Conserving {
  friend bool operator==(const Conserving&, const Conserving&) = default;
};
struct SpatialPeriodic {
  friend bool operator==(const SpatialPeriodic&, const SpatialPeriodic&) = default;
};
}  // namespace wire_connection

// Variant index is the declaration order: "signal", "conserving",
// "spatial-periodic".
using WireConnectionKind = std::variant<wire_connection::Signal, wire_connection::Conserving,
                                        wire_connection::SpatialPeriodic>;

// --- Clock kinds -----------------------------------------------------------------

// An exact model time as written; canonical (reduced, zero as 0/1) only
// after model_time_from_wire has accepted it.
struct WireRationalTime {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 1;
  friend bool operator==(const WireRationalTime&, const WireRationalTime&) = default;
};

namespace wire_clock {
struct Continuous {
  friend bool operator==(const Continuous&, const Continuous&) = default;
};
struct Periodic {
  WireRationalTime period;
  WireRationalTime phase;
  friend bool operator==(const Periodic&, const Periodic&) = default;
};
struct Aperiodic {
  friend bool operator==(const Aperiodic&, const Aperiodic&) = default;
};
struct Inherited {
  friend bool operator==(const Inherited&, const Inherited&) = default;
};
}  // namespace wire_clock

// Variant index is the declaration order: "continuous", "periodic",
// "aperiodic", "inherited".
using WireClockKind = std::variant<wire_clock::Continuous, wire_clock::Periodic,
                                   wire_clock::Aperiodic, wire_clock::Inherited>;

// --- Observable reductions -------------------------------------------------------

namespace wire_reduction {
struct Value {
  friend bool operator==(const Value&, const Value&) = default;
};
// "volume-integral", "boundary-integral" or "spherical-volume-integral",
// by `kind`.
struct Integral {
  schema::ObservableReductionKind kind = schema::ObservableReductionKind::VolumeIntegral;
  WireId input;   // kind "domain"
  WireId domain;  // kind "domain"
  // Lower, upper: node ids of the Observable's own expression.
  std::optional<std::array<std::uint32_t, 2>> limits;
  friend bool operator==(const Integral&, const Integral&) = default;
};
}  // namespace wire_reduction

using WireObservableReduction = std::variant<wire_reduction::Value, wire_reduction::Integral>;

// --- Writing and reading -----------------------------------------------------------

WriteResult write_wire_activation_kind(std::string& out, const WireActivationKind& kind);
void write_wire_connection_kind(std::string& out, const WireConnectionKind& kind);
void write_wire(std::string& out, const WireRationalTime& time);
void write_wire_clock_kind(std::string& out, const WireClockKind& kind);
void write_wire_observable_reduction(std::string& out, const WireObservableReduction& reduction);

ReadResult<WireActivationKind> read_wire_activation_kind(const JsonValue& value);
ReadResult<WireConnectionKind> read_wire_connection_kind(const JsonValue& value);
ReadResult<WireRationalTime> read_wire_rational_time(const JsonValue& value);
ReadResult<WireClockKind> read_wire_clock_kind(const JsonValue& value);
ReadResult<WireObservableReduction> read_wire_observable_reduction(const JsonValue& value);

// --- Conversion ----------------------------------------------------------------------
// Every failure is ZT0901 without details; kernel refusals keep only their
// message.

// An event or guard converts its expression (its failure is returned).
core::Expected<WireActivationKind> activation_kind_to_wire(const schema::ActivationKind& kind);
core::Expected<schema::ActivationKind> activation_kind_from_wire(const WireActivationKind& wire);

WireConnectionKind connection_kind_to_wire(const graph::ConnectionSemantics& kind);
core::Expected<graph::ConnectionSemantics> connection_kind_from_wire(
    const WireConnectionKind& wire);

// The period and phase copied as they stand.
WireClockKind clock_kind_to_wire(const schema::ClockDomainKind& kind);
// `clock` is the ClockDomain being read.
core::Expected<schema::ClockDomainKind> clock_kind_from_wire(const WireClockKind& wire,
                                                             const core::Ulid& clock);
// Refuses a zero denominator and a fraction that is not already reduced.
core::Expected<schema::ModelTime> model_time_from_wire(const WireRationalTime& wire);

// Absent means a plain value ("value").
WireObservableReduction observable_reduction_to_wire(
    const std::optional<schema::ObservableReduction>& reduction);
// `expression` is the Observable's own expression, already read: integral
// limits must name its nodes.
core::Expected<std::optional<schema::ObservableReduction>> observable_reduction_from_wire(
    const WireObservableReduction& wire, const schema::ExprDag& expression);
// None for "value"; an integral's input, then its domain.
std::vector<const WireId*> observable_reduction_references(const WireObservableReduction& wire);

// --- Per-expression services of an activation kind ------------------------------------
// "continuous" and "periodic" give the neutral answer; "event" and "guard"
// apply the service to their guard expression.

const WireExpression* activation_guard(const WireActivationKind& wire);
WireExpression* activation_guard(WireActivationKind& wire);

core::Expected<PureOperatorCounts> expression_pure_operator_counts(const WireActivationKind& wire);
core::Expected<std::size_t> expression_literal_component_total(const WireActivationKind& wire);
core::Expected<void> check_expression_literal_payloads(const WireActivationKind& wire,
                                                       const DecoderLimits& limits);
std::vector<const WireId*> expression_wire_references(const WireActivationKind& wire);
core::Expected<void> check_expression_definition_features(const WireActivationKind& wire);
core::Expected<void> check_expression_definition_digests(WireActivationKind& wire);

}  // namespace zentar::artifact
