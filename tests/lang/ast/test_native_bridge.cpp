#include <gtest/gtest.h>

#include "lang/ast/native_bridge.hpp"
#include "lang/ast/native_checks.hpp"
#include "native_fixture.hpp"

namespace zentar::lang {
namespace {

using test::field;
using test::ref;
using test::ulid;

AstModuleState bridge(NativeModelDocument document) {
  EXPECT_TRUE(check_native_document(document));
  core::Expected<AstModuleState> state = bridge_native_document(std::move(document));
  EXPECT_TRUE(state) << (state ? "" : state.error().message);
  return state ? std::move(*state) : AstModuleState{};
}

const AstModelDefinition& model_of(const AstModuleState& state) {
  return state.document->models.at(0);
}

core::GraphPath at(std::string document, std::string segment) {
  return core::GraphPath{{std::move(document), std::move(segment)}};
}

TEST(NativeBridge, EmptyDocumentIsOneEmptyPublicModel) {
  const AstModuleState state = bridge(NativeModelDocument{"plant", {}});
  ASSERT_TRUE(state.document);
  ASSERT_EQ(state.document->models.size(), 1u);
  const AstModelDefinition& model = model_of(state);
  EXPECT_EQ(model.name, "plant");
  EXPECT_TRUE(model.is_public);
  EXPECT_TRUE(model.body.empty());
  EXPECT_EQ(model.range, (TextRange{0, 1}));
  EXPECT_EQ(*synthetic_range_graph_path(state, TextRange{0, 1}), core::GraphPath{{"plant"}});
  EXPECT_FALSE(state.source);
  EXPECT_TRUE(state.names->entries.empty());
}

TEST(NativeBridge, RangesFollowDeclarationsAndTheirNodes) {
  const native::PhysicalDomain electrical = test::physical("E");
  const native::ConservingPort b = test::port("b", electrical);
  const native::ConservingPort a = test::port("a", electrical);
  const native::Field x = field("x");
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(x);
  document.declarations.emplace_back(electrical);
  document.declarations.emplace_back(b);
  document.declarations.emplace_back(a);
  document.declarations.emplace_back(native::ConservingConnection{{b, a}});
  for (int i = 0; i < 2; ++i) {
    std::vector<NativeEquation> equations;
    equations.push_back(NativeEquation{ref(x), test::real_leaf("0")});
    document.declarations.emplace_back(native::Initial{std::move(equations)});
  }
  const AstModuleState state = bridge(std::move(document));
  const AstModelDefinition& model = model_of(state);
  ASSERT_EQ(model.body.size(), 7u);

  // The Field's own range comes first, its type's nodes after it.
  const auto& f = std::get<model_item::Field>(model.body[0]).value;
  EXPECT_EQ(f.range, (TextRange{0, 1}));
  EXPECT_EQ(f.kind.range, (TextRange{2, 3}));
  EXPECT_EQ(*synthetic_range_graph_path(state, TextRange{0, 1}), at("m", "x"));
  EXPECT_EQ(*synthetic_range_graph_path(state, TextRange{2, 3}), at("m", "x"));

  const auto& port = std::get<model_item::Port>(model.body[2]).value;
  EXPECT_EQ(std::get<port_interface::ScalarPhysical>(port.interface).domain, "E");

  const auto& connection = std::get<model_item::Connection>(model.body[4]).value;
  ASSERT_EQ(connection.endpoints.size(), 2u);
  EXPECT_EQ(std::get<expr::Name>(connection.endpoints[0].kind).name, "b");
  EXPECT_EQ(std::get<expr::Name>(connection.endpoints[1].kind).name, "a");
  EXPECT_EQ(*synthetic_range_graph_path(state, connection.range), at("m", "connection[a,b]"));

  for (std::size_t i : {5u, 6u}) {
    const auto& initial = std::get<model_item::Initial>(model.body[i]).value;
    EXPECT_EQ(*synthetic_range_graph_path(state, initial.range), at("m", "initial"));
    EXPECT_EQ(*synthetic_range_graph_path(state, initial.equations[0].lhs.range),
              at("m", "initial"));
  }
  // The Model definition takes the last ordinal.
  EXPECT_EQ(model.range.start + 1, static_cast<std::uint32_t>(state.source_map->size()));
}

TEST(NativeBridge, NominalDeclarationsAndValues) {
  const DomainHandle omega = test::box_domain("omega", 2);
  const DomainHandle wall = test::boundary_domain("wall", omega, 1, BoundarySide::Upper);
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::Enum{ulid(1), {"on", "off"}, "E"});
  document.declarations.emplace_back(native::FiniteSpace{std::nullopt, ulid(2), {"u", "v"}, "F"});
  document.declarations.emplace_back(native::FiniteSpace{
      std::pair{test::atomic_basis(2, 2), test::atomic_basis(2, 2)}, ulid(3), {}, "FF"});
  document.declarations.emplace_back(native::IndexSet{ulid(4), 5, "I"});
  document.declarations.emplace_back(native::SpatialDomain{omega});
  document.declarations.emplace_back(native::SpatialDomain{wall});
  native::Parameter mode = test::parameter("mode", 0.0);
  mode.value = test::enum_literal(1, 2, 1);
  document.declarations.emplace_back(mode);
  document.declarations.emplace_back(
      field("c",
            *core::coordinates_value_type(test::atomic_basis(2, 2), core::ScalarDomain::Real,
                                          core::DimExponents{}),
            omega));
  document.declarations.emplace_back(
      native::Observable{test::scalar_type(core::ScalarDomain::Real),
                         native_integral(test::real_leaf("1"), native_measure(omega)), omega,
                         DeclarationIdentity::fresh(), "area"});
  const AstModuleState state = bridge(std::move(document));

  ASSERT_EQ(state.document->enums.size(), 1u);
  EXPECT_EQ(state.document->enums[0].name, "E");
  ASSERT_EQ(state.document->spaces.size(), 2u);
  EXPECT_EQ(state.document->spaces[1].name, "FF");
  EXPECT_EQ(state.names->entries.at("E"), (NameEntry{ulid(1), 12}));
  EXPECT_EQ(state.names->entries.at("FF"), (NameEntry{ulid(3), 10}));
  EXPECT_EQ(state.names->entries.at("I"), (NameEntry{ulid(4), 11}));

  const AstModelDefinition& model = model_of(state);
  ASSERT_EQ(model.body.size(), 6u);
  EXPECT_EQ(model_item_tag(model.body[0]), AstModelItemTag::IndexSet);
  const auto& box = std::get<domain_geometry::CartesianBox>(
      std::get<model_item::Domain>(model.body[1]).value.geometry);
  EXPECT_EQ(box.bounds.size(), 2u);
  const auto& side = std::get<domain_geometry::CartesianBoundary>(
      std::get<model_item::Domain>(model.body[2]).value.geometry);
  EXPECT_EQ(side, (domain_geometry::CartesianBoundary{"omega", 1, BoundarySide::Upper}));

  const auto& parameter = std::get<model_item::Parameter>(model.body[3]).value;
  EXPECT_EQ(std::get<expr::Path>(parameter.value.kind).path.text, "E.off");
  EXPECT_EQ(std::get<type_kind::Named>(parameter.kind.kind).path.text, "E");

  const auto& c = std::get<model_item::Field>(model.body[4]).value;
  EXPECT_EQ(c.support, "omega");
  EXPECT_EQ(std::get<type_kind::Coordinates>(c.kind.kind).basis.path.text, "F");

  const auto& area = std::get<model_item::Observable>(model.body[5]).value;
  EXPECT_EQ(area.domain, "omega");
  EXPECT_EQ(std::get<expr::Call>(area.value.kind).callee.text, "integral");
}

TEST(NativeBridge, PhysicalDomainsFramedParametersAndRelations) {
  const DomainHandle omega = test::box_domain("omega", 2);
  native::PhysicalDomain electrical = test::physical("E");
  electrical.through_type = test::scalar_type(core::ScalarDomain::Real, test::kLength);
  native::Parameter velocity = test::parameter("velocity", 0.0, omega);
  velocity.value =
      core::ValueLiteral{test::shaped(test::scalar_type(core::ScalarDomain::Real), {2}, 0, true),
                         core::payload::Components{{{1.0, 0.0}, {-2.0, 0.0}}}};
  const native::Field u = field("u", test::scalar_type(core::ScalarDomain::Real), omega);
  std::vector<NativeEquation> equations;
  equations.push_back(NativeEquation{native_grad(ref(u)), test::real_leaf("0")});
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::SpatialDomain{omega});
  document.declarations.emplace_back(electrical);
  document.declarations.emplace_back(velocity);
  document.declarations.emplace_back(u);
  document.declarations.emplace_back(test::relation("balance", std::move(equations), omega));
  const AstModuleState state = bridge(std::move(document));
  const AstModelDefinition& model = model_of(state);
  ASSERT_EQ(model.body.size(), 5u);

  const auto& physical = std::get<domain_geometry::ScalarPhysical>(
      std::get<model_item::Domain>(model.body[1]).value.geometry);
  EXPECT_EQ(physical.across, "v");
  EXPECT_EQ(std::get<type_kind::Named>(physical.through_type.kind).path.text, "m");
  // The across type is converted first, so its nodes take the earlier ranges.
  EXPECT_LT(physical.across_type.range.start, physical.through_type.range.start);

  const auto& parameter = std::get<model_item::Parameter>(model.body[2]).value;
  EXPECT_EQ(std::get<expr::Call>(parameter.value.kind).callee.text, "tensor_value");
  EXPECT_EQ(parameter.value.range, parameter.range);

  const auto& relation = std::get<model_item::Relation>(model.body[4]).value;
  EXPECT_EQ(relation.support, "omega");
  EXPECT_FALSE(relation.clock);
  const auto& conditions = std::get<relation_body::Equations>(relation.body).equations;
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_EQ(std::get<expr::Call>(conditions[0].lhs.kind).callee.text, "grad");
  EXPECT_EQ(*synthetic_range_graph_path(state, conditions[0].rhs.range), at("m", "balance"));
}

TEST(NativeBridge, UncheckedFaultsAreInternalFailures) {
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::Enum{ulid(1), {}, "E"});
  core::Expected<AstModuleState> state = bridge_native_document(std::move(document));
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().code.text(), "ZT0002");
  EXPECT_EQ(state.error().message, "checked enum declaration");
}

}  // namespace
}  // namespace zentar::lang
