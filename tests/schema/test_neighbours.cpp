#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/neighbours/connection_ports.hpp"
#include "schema/kernel/neighbours/linear_solver_defaults.hpp"
#include "schema/kernel/neighbours/model_source_path.hpp"
#include "schema/kernel/neighbours/open_directory.hpp"
#include "schema/kernel/neighbours/package_names.hpp"
#include "schema/kernel/neighbours/periodic_pair.hpp"
#include "schema/kernel/typing/pullback.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema {
namespace {

core::RawId node(core::OntologyKind kind, std::uint64_t n) {
  return core::RawId{kind, core::Ulid{0, n}};
}
core::RawId domain(std::uint64_t n) {
  return node(core::OntologyKind::Domain, n);
}

// A face of the box [0, 2] x [0, 1] at one end of axis 0.
CartesianBoundary face(BoundarySide side, double coordinate) {
  CartesianBoundary b;
  b.intervals = {{0.0, 2.0}, {0.0, 1.0}};
  b.axis_count = 2;
  b.axis = 0;
  b.coordinate = coordinate;
  b.side = side;
  return b;
}

std::optional<PeriodicPairRefusal> refusal_of(std::vector<BoundaryPhysicalSide> sides) {
  auto pair = periodic_boundary_pair(std::span<const BoundaryPhysicalSide>(sides));
  if (pair) return std::nullopt;
  return pair.error();
}

TEST(Neighbours, PeriodicPair) {
  const BoundaryPhysicalSide lower{domain(1), domain(2), domain(9), face(BoundarySide::Lower, 0.0)};
  const BoundaryPhysicalSide upper{domain(1), domain(3), domain(9), face(BoundarySide::Upper, 2.0)};
  // The upper side may come first; the pair is the lower side's view.
  const std::vector<BoundaryPhysicalSide> sides = {upper, lower};
  const auto pair = periodic_boundary_pair(std::span<const BoundaryPhysicalSide>(sides));
  ASSERT_TRUE(pair);
  EXPECT_EQ(*pair, (PeriodicPair{{{0.0, 2.0}, {0.0, 1.0}}, 2, 0, 0.0, 2.0}));
  EXPECT_EQ(kPeriodicPairRefusalMessage, "spatial-periodic boundary pair is not valid");

  const auto with = [&](auto change) {
    BoundaryPhysicalSide l = lower;
    BoundaryPhysicalSide u = upper;
    change(l, u);
    return refusal_of({l, u});
  };
  using P = PeriodicPairRefusal;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::optional<P>, P>> cases = {
      {refusal_of({lower}), P::SideCount},
      {refusal_of({lower, upper, upper}), P::SideCount},
      {refusal_of({lower, lower}), P::SideMismatch},
      // The side is looked at before the Connectors.
      {with([](auto&, auto& u) {
         u.face.side = BoundarySide::Lower;
         u.connector = domain(4);
       }),
       P::SideMismatch},
      {with([](auto&, auto& u) { u.connector = domain(4); }), P::ConnectorMismatch},
      {with([](auto&, auto& u) { u.parent = domain(4); }), P::ParentMismatch},
      {with([](auto&, auto& u) { u.face.axis = 1; }), P::AxisMismatch},
      {with([](auto&, auto& u) { u.face.axis_count = 3; }), P::AxisMismatch},
      {with([](auto&, auto& u) { u.boundary = domain(2); }), P::Geometry},
      {with([](auto&, auto& u) { u.face.intervals[1].upper = 1.5; }), P::Geometry},
      {with([&](auto& l, auto& u) {
         l.face.intervals[1].upper = nan;
         u.face.intervals[1].upper = nan;
       }),
       P::Geometry},
      {with([&](auto& l, auto&) { l.face.coordinate = nan; }), P::Geometry},
      {with([&](auto&, auto& u) { u.face.coordinate = inf; }), P::Geometry},
      {with([](auto&, auto& u) { u.face.coordinate = 0.0; }), P::Geometry},
      {with([](auto&, auto& u) { u.face.coordinate = -1.0; }), P::Geometry},
      // Finite ends whose difference overflows.
      {with([](auto& l, auto& u) {
         l.face.coordinate = -std::numeric_limits<double>::max();
         u.face.coordinate = std::numeric_limits<double>::max();
       }),
       P::Geometry},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].first, std::optional(cases[i].second));
  }
}

struct Port {
  int tag = 0;
};

TEST(Neighbours, ConnectionPorts) {
  const std::map<core::RawId, Port, bool (*)(const core::RawId&, const core::RawId&)> ports(
      {{node(core::OntologyKind::Port, 1), Port{7}}},
      [](const core::RawId& a, const core::RawId& b) { return a.ulid < b.ulid; });
  const auto lookup = [&](const core::RawId& id) -> const Port* {
    auto it = ports.find(id);
    return it == ports.end() ? nullptr : &it->second;
  };
  const core::RawId connection = node(core::OntologyKind::Connection, 5);
  std::vector<core::Diagnostic> diagnostics;
  const Port* found =
      connects_target_port(connection, node(core::OntologyKind::Port, 1), lookup, diagnostics);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->tag, 7);
  EXPECT_TRUE(diagnostics.empty());

  EXPECT_EQ(
      connects_target_port(connection, node(core::OntologyKind::Field, 2), lookup, diagnostics),
      nullptr);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(core::display_diagnostic(diagnostics[0]),
            "error[ZT0302]: Connects target Field:00000000000000000000000002 has no Port "
            "definition (at semantic.Connection.Connection:00000000000000000000000005)");

  // Port 1 sits on boundary 20 (in the table), Port 2 on boundary 21 (not).
  const auto placement = [](const core::RawId& id) -> std::optional<BoundaryPhysicalPlacement> {
    if (id.ulid == core::Ulid{0, 1}) return BoundaryPhysicalPlacement{domain(10), domain(20)};
    if (id.ulid == core::Ulid{0, 2}) return BoundaryPhysicalPlacement{domain(10), domain(21)};
    return std::nullopt;
  };
  const std::map<core::RawId, std::string, bool (*)(const core::RawId&, const core::RawId&)> table(
      {{domain(20), "box face"}},
      [](const core::RawId& a, const core::RawId& b) { return a.ulid < b.ulid; });
  const auto entry =
      boundary_physical_port_entry(node(core::OntologyKind::Port, 1), placement, table);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->member, node(core::OntologyKind::Port, 1));
  EXPECT_EQ(entry->connector, domain(10));
  EXPECT_EQ(entry->boundary, domain(20));
  EXPECT_EQ(entry->entry, &table.begin()->second);
  EXPECT_FALSE(boundary_physical_port_entry(node(core::OntologyKind::Port, 2), placement, table));
  EXPECT_FALSE(boundary_physical_port_entry(node(core::OntologyKind::Port, 3), placement, table));
}

std::string outcome(const core::Expected<std::string>& result) {
  return result ? "ok " + *result : result.error().message;
}

TEST(Neighbours, VersionsAndQualifiedNames) {
  EXPECT_TRUE(check_engine_version());
  const std::vector<std::pair<std::string, std::string>> versions = {
      {"0.1.3", "ok 0.1.3"},
      {"1.0.0-alpha.1+build.007", "ok 1.0.0-alpha.1+build.007"},
      {"18446744073709551615.0.0", "ok 18446744073709551615.0.0"},
      {"1.2", "invalid exact SemVer `1.2`: expected major.minor.patch"},
      {"v1.2.3", "invalid exact SemVer `v1.2.3`: unexpected character in major version number"},
      {"01.2.3", "invalid exact SemVer `01.2.3`: invalid leading zero in major version number"},
      {"1..3", "invalid exact SemVer `1..3`: empty minor version number"},
      {"1.2.18446744073709551616",
       "invalid exact SemVer `1.2.18446744073709551616`: value of patch version number exceeds "
       "u64"},
      {"1.2.3-",
       "invalid exact SemVer `1.2.3-`: empty identifier segment in pre-release identifier"},
      {"1.2.3-01",
       "invalid exact SemVer `1.2.3-01`: invalid leading zero in pre-release identifier"},
      {"1.2.3+a_b", "invalid exact SemVer `1.2.3+a_b`: unexpected character in build metadata"},
      {" 1.2.3", "invalid exact SemVer ` 1.2.3`: unexpected character in major version number"},
  };
  for (const auto& [text, want] : versions) EXPECT_EQ(outcome(parse_canonical_version(text)), want);

  const std::string long_name = "a" + std::string(511, 'b');
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Zentar.Mechanics.Interfaces", "ok Zentar.Mechanics.Interfaces"},
      {"_x9", "ok _x9"},
      {long_name, "ok " + long_name},
      {"", "qualified name must contain between 1 and 512 bytes"},
      {long_name + "c", "qualified name must contain between 1 and 512 bytes"},
      {"a..b", "invalid qualified name `a..b`; expected portable ASCII identifiers"},
      {"a.", "invalid qualified name `a.`; expected portable ASCII identifiers"},
      {"1a", "invalid qualified name `1a`; expected portable ASCII identifiers"},
      {"a-b", "invalid qualified name `a-b`; expected portable ASCII identifiers"},
      {"caf\xc3\xa9", "invalid qualified name `caf\xc3\xa9`; expected portable ASCII identifiers"},
  };
  for (const auto& [text, want] : names) EXPECT_EQ(outcome(parse_qualified_name(text)), want);
  EXPECT_EQ(parse_qualified_name("").error().code, core::Code("ZT0604"));
  EXPECT_EQ(parse_canonical_version("1.2").error().code, core::Code("ZT0604"));
}

TEST(Neighbours, ModelSourcePath) {
  const auto segments = model_source_module_path("src/fluids/pipes.znt");
  ASSERT_TRUE(segments) << segments.error().message;
  EXPECT_EQ(*segments, (std::vector<std::string>{"fluids", "pipes"}));

  std::string deep = "src/";
  for (int i = 0; i < 32; ++i) deep += "m/";
  deep.back() = 'x';
  deep += ".znt";
  const std::string long_segment = "src/" + std::string(513, 'a') + ".znt";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lib/pipes.znt", "must be below the `src/` source root"},
      {"/src/pipes.znt", "must be below the `src/` source root"},
      {"src/pipes.zn", "must have an `.znt` extension"},
      {"src/pipes", "must have an `.znt` extension"},
      {"src/.znt", "must name a module below `src/`"},
      {"src/a//b.znt", "must name a module below `src/`"},
      {"src/a.b.znt", "must name a module below `src/`"},
      {"src/1a.znt", "must name a module below `src/`"},
      {deep, "must name a module below `src/`"},
      {long_segment, "must name a module below `src/`"},
  };
  for (const auto& [path, ending] : cases) {
    const auto result = model_source_module_path(path);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().code.text(), "ZT0604");
    EXPECT_EQ(result.error().message, "model source `" + path + "` " + ending);
  }
}

TEST(Neighbours, OpenDirectory) {
  char pattern[] = "/tmp/zentar-open-dir-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string file = root + "/file";
  const std::string link = root + "/link";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(::symlink(root.c_str(), link.c_str()), 0);

  int descriptor = -1;
  {
    auto opened = open_directory(root);
    ASSERT_TRUE(opened);
    descriptor = (*opened)->descriptor();
    SharedDirectory copy = *opened;
    opened->reset();
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), FD_CLOEXEC);  // still held by the copy
  }
  EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);  // closed with the last holder

  using Kind = OpenDirectoryError::Kind;
  EXPECT_EQ(open_directory(file).error(), (OpenDirectoryError{Kind::NotDirectory, file, 0}));
  EXPECT_EQ(open_directory(root + "/missing").error(),
            (OpenDirectoryError{Kind::Platform, root + "/missing", ENOENT}));
  EXPECT_EQ(open_directory(link).error(), (OpenDirectoryError{Kind::Platform, link, ELOOP}));
  const std::string with_nul = root + std::string(1, '\0') + "x";
  EXPECT_EQ(open_directory(with_nul).error(),
            (OpenDirectoryError{Kind::Platform, with_nul, EINVAL}));

  ::unlink(link.c_str());
  ::unlink(file.c_str());
  ::rmdir(root.c_str());
}

TEST(Neighbours, LinearSolverProviderDefaults) {
  EXPECT_EQ(kReferenceLinearProviderId, "zentar.reference");
  EXPECT_EQ(kQlinLinearProviderId, "zentar.qlin");
  const auto support = default_hermitian_eigen_support();
  ASSERT_FALSE(support);
  EXPECT_EQ(core::display_diagnostic(support.error()),
            "error[ZT0807]: this provider does not support dense Hermitian eigenproblems");
  EXPECT_EQ(default_hermitian_eigen_solve(support), support.error());
  EXPECT_EQ(core::display_diagnostic(default_hermitian_eigen_solve({})),
            "error[ZT0807]: this provider has no Hermitian eigenpair implementation");
}

// The factors of a coordinate map, checked on types alone: refusals of an
// empty or uneven map, and a Jacobian whose unit quotient leaves the
// exponent range, in both forms of Domain reference.
template <class D>
void check_map_factor_refusals(D source_domain, D target_domain) {
  using namespace typing_test;
  const auto src = ExpressionSupport<D>{support::Coordinates<D>{
      source_domain, {CoordinateFactor<D>{source_domain, dim(0, -1, 0), 1}}}};
  const auto dst = ExpressionSupport<D>{support::Coordinates<D>{
      target_domain, {CoordinateFactor<D>{target_domain, dim(0, 2147483647, 0), 1}}}};
  const std::vector<ExpressionType<D>> sources = {typed<D>(real(dim(0, -1, 0)), src)};
  const auto target = typed<D>(real(dim(0, 2147483647, 0)), dst);
  const std::vector<MapRowTypes<D>> rows = {{target, typed<D>(real(dim(0, 2147483647, 0)))}};

  EXPECT_EQ(message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian,
                                                        sources, rows)),
            "coordinate Jacobian overflows the physical-dimension exponent range");
  EXPECT_EQ(message_of<D>(
                coordinate_map_factor_type<D>(CoordinateMapFactorKind::VolumeScale, sources, rows)),
            "coordinate Jacobian overflows the physical-dimension exponent range");
  const auto orientation =
      coordinate_map_factor_type<D>(CoordinateMapFactorKind::Orientation, sources, rows);
  ASSERT_TRUE(orientation);
  EXPECT_EQ(orientation->value_type, real());
  const std::string inexact = fmt_kernel_typing_error(
      KernelTypingError<D>(KernelTypingErrorKind::CoordinatePullbackRequiresExactMap));
  EXPECT_EQ(
      message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian, {}, {})),
      inexact);
  EXPECT_EQ(message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian,
                                                        sources, {})),
            inexact);
}

TEST(Neighbours, CoordinateMapFactorTyping) {
  check_map_factor_refusals<core::RawId>(domain(1), domain(2));
  check_map_factor_refusals<UnnamedDomain>(UnnamedDomain{}, UnnamedDomain{});
}

}  // namespace
}  // namespace zentar::schema
