#include "program_fixture.hpp"

namespace zentar::sem::testing {

core::ValueLiteral real(double x, const core::DimExponents& dim) {
  auto literal = core::value_literal_from_real(core::plain_real_type(dim), x);
  EXPECT_TRUE(literal.has_value());
  return *literal;
}

std::string on(const RawId& node, const std::string& message, std::string_view code) {
  return "error[" + std::string(code) + "]: " + message + " (at " +
         core::display_graph_path(semantic_node_graph_path(node.ulid, node.kind)) + ")";
}

std::string at(const RawId& node, std::uint32_t expression, const std::string& message,
               std::string_view code) {
  return "error[" + std::string(code) + "]: " + message + " (at " +
         core::display_graph_path(
             semantic_expression_graph_path(node.ulid, node.kind, expression)) +
         ")";
}

std::vector<std::string> rendered(const std::vector<core::Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const core::Diagnostic& d : diagnostics) out.push_back(core::display_diagnostic(d));
  return out;
}

schema::CartesianCoordinateSource fixed(double x) {
  return schema::cartesian_source::Fixed{metres(x)};
}

schema::CartesianCoordinateSource from(std::uint64_t parameter) {
  return schema::cartesian_source::Parameter{u(parameter)};
}

void expect_refusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    ProgramBuilder builder;
    c.build(builder);
    EXPECT_EQ(builder.refusals(), c.refusals) << c.name;
  }
}

schema::ExprId Expr::add(schema::ExprNode node) {
  auto id = schema::push_expr_node(builder_, std::move(node));
  EXPECT_TRUE(id.has_value());
  return id ? *id : 0;
}

schema::ExprId Expr::symbol(schema::ExprSymbol symbol) {
  return add(schema::ExprNode{schema::expr::Symbol{std::move(symbol)}});
}

schema::ExprId Expr::field(std::uint64_t n) {
  return symbol({schema::symbol::Field{u(n)}});
}

schema::ExprId Expr::rate(std::uint64_t n) {
  return symbol({schema::symbol::Derivative{u(n), 1}});
}

schema::ExprId Expr::pre(std::uint64_t n) {
  return symbol({schema::symbol::Pre{u(n)}});
}

schema::ExprId Expr::next(std::uint64_t n) {
  return symbol({schema::symbol::Next{u(n)}});
}

schema::ExprId Expr::parameter(std::uint64_t n) {
  return symbol({schema::symbol::Parameter{u(n)}});
}

schema::ExprId Expr::observable(std::uint64_t n) {
  return symbol({schema::symbol::Observable{u(n)}});
}

schema::ExprId Expr::port(std::uint64_t n) {
  return symbol({schema::symbol::Port{u(n)}});
}

schema::ExprId Expr::time() {
  return symbol({schema::symbol::Time{}});
}

schema::ExprId Expr::constant(core::ValueLiteral value) {
  return add(schema::ExprNode{schema::expr::Constant{std::move(value)}});
}

schema::ExprId Expr::zero(core::ValueType type) {
  return constant(core::ValueLiteral{std::move(type), core::payload::Zero{}});
}

schema::ExprId Expr::sub(schema::ExprId a, schema::ExprId b) {
  return add(schema::ExprNode{schema::expr::Sub{a, b}});
}

schema::ExprId Expr::plus(schema::ExprId a, schema::ExprId b) {
  return add(schema::ExprNode{schema::expr::Add{a, b}});
}

schema::ExprId Expr::mul(schema::ExprId a, schema::ExprId b) {
  return add(schema::ExprNode{schema::expr::Mul{a, b}});
}

schema::ExprId Expr::div(schema::ExprId a, schema::ExprId b) {
  return add(schema::ExprNode{schema::expr::Div{a, b}});
}

schema::ExprDag Expr::finish(const std::vector<schema::ExprId>& roots) {
  auto dag = schema::finish_expr_dag(std::move(builder_), roots);
  EXPECT_TRUE(dag.has_value()) << (dag ? "" : dag.error().message);
  return std::move(dag).value();
}

RawId ProgramBuilder::define(graph::KernelDefinition definition) {
  const RawId node = graph::kernel_definition_id(definition);
  graph::push_transaction_op(transaction_, graph::op::DefineKernelNode(std::move(definition)));
  members_.push_back(node);
  return node;
}

RawId ProgramBuilder::domain(std::uint64_t n, schema::DomainKind kind) {
  return define(schema::DomainDefinition{u(n), std::move(kind)});
}

RawId ProgramBuilder::abstract(std::uint64_t n) {
  return domain(n, schema::domain_kind::Abstract{});
}

RawId ProgramBuilder::interval(std::uint64_t n, double lower, double upper) {
  auto interval = schema::new_coordinate_interval(metres(lower), metres(upper));
  EXPECT_TRUE(interval.has_value());
  return domain(n, schema::domain_kind::CoordinateInterval{*interval});
}

RawId ProgramBuilder::product(std::uint64_t n, std::vector<std::uint64_t> factors, bool depend) {
  std::vector<Ulid> ulids;
  for (std::uint64_t f : factors) ulids.push_back(u(f));
  const RawId node = domain(n, schema::domain_kind::CoordinateProduct{ulids});
  if (depend) {
    for (std::uint64_t f : factors) connect(node, dom(f), EdgeKind::DependsOn);
  }
  return node;
}

RawId ProgramBuilder::box(
    std::uint64_t n,
    std::vector<std::pair<schema::CartesianCoordinateSource, schema::CartesianCoordinateSource>>
        axes,
    bool depend) {
  std::vector<schema::CartesianAxisSources> coordinates;
  graph::RawIdSet parameters;
  for (auto& [lower, upper] : axes) {
    for (const auto* source : {&lower, &upper}) {
      if (const auto* p = std::get_if<schema::cartesian_source::Parameter>(source)) {
        parameters.insert(RawId{OntologyKind::Parameter, p->parameter});
      }
    }
    coordinates.push_back({lower, upper});
  }
  const RawId node = domain(n, schema::domain_kind::CartesianBoxSources{coordinates});
  if (depend) {
    for (const RawId& p : parameters) connect(node, p, EdgeKind::DependsOn);
  }
  return node;
}

RawId ProgramBuilder::square(std::uint64_t n, double x0) {
  return box(n, {{fixed(x0), fixed(x0 + 1.0)}, {fixed(0.0), fixed(1.0)}});
}

RawId ProgramBuilder::face(std::uint64_t n, std::uint64_t parent, std::uint64_t axis,
                           schema::BoundarySide side) {
  const RawId node = domain(n, schema::domain_kind::CartesianBoundary{axis, side});
  connect(node, dom(parent), EdgeKind::BoundaryOf);
  return node;
}

RawId ProgramBuilder::interface(std::uint64_t n, std::uint64_t a, std::uint64_t b, bool depend) {
  const RawId node = domain(n, schema::domain_kind::PhysicalInterface{{u(a), u(b)}});
  if (depend) {
    connect(node, dom(a), EdgeKind::DependsOn);
    connect(node, dom(b), EdgeKind::DependsOn);
  }
  return node;
}

RawId ProgramBuilder::parameter(std::uint64_t n, core::ValueLiteral declared) {
  return define(graph::ParameterDefinition{graph::ParameterId{u(n)}, std::move(declared)});
}

RawId ProgramBuilder::field(std::uint64_t n, core::ValueType type, bool state,
                            std::optional<schema::SpatialRegularity> regularity) {
  return define(graph::FieldDefinition{graph::FieldId{u(n)}, std::move(type), state, regularity});
}

RawId ProgramBuilder::relation(std::uint64_t n, schema::ExprDag dag, bool initial,
                               std::vector<schema::ConditionKind> conditions) {
  if (conditions.empty())
    conditions.assign(dag.roots().size() / 2, schema::ConditionKind::Equality);
  return define(
      graph::RelationDefinition{{schema::RelationId{u(n)}, std::move(dag),
                                 schema::relation_meaning::Conditions{std::move(conditions)}},
                                initial});
}

RawId ProgramBuilder::law(std::uint64_t n, schema::ExprDag dag,
                          schema::ConservationLawRoots roots) {
  return define(graph::RelationDefinition{
      {schema::RelationId{u(n)}, std::move(dag), schema::relation_meaning::Conservation{roots}},
      false});
}

RawId ProgramBuilder::activation(std::uint64_t n, schema::ActivationKind kind) {
  return define(schema::ActivationDefinition{schema::ActivationId{u(n)}, std::move(kind)});
}

RawId ProgramBuilder::activate(std::uint64_t n, const RawId& target, schema::ActivationKind kind) {
  const RawId node = activation(n, std::move(kind));
  connect(node, target, EdgeKind::Activates);
  return node;
}

RawId ProgramBuilder::periodic_clock(std::uint64_t n) {
  auto clock = schema::new_periodic_clock(
      schema::ClockDomainId{u(n)}, *schema::new_model_time(1, 10), *schema::new_model_time(0, 1));
  EXPECT_TRUE(clock.has_value());
  return define(std::move(*clock));
}

RawId ProgramBuilder::port(std::uint64_t n, graph::PortPayload payload) {
  return define(graph::PortDefinition{graph::PortId{u(n)}, std::move(payload)});
}

RawId ProgramBuilder::signal(std::uint64_t n, graph::SignalDirection direction,
                             core::ValueType type) {
  return port(n, graph::port_payload::Signal{direction, std::move(type)});
}

RawId ProgramBuilder::record(std::uint64_t n, std::vector<core::ValueType> types) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < types.size(); ++i) names.push_back("m" + std::to_string(i));
  return define(
      graph::RecordDefinition{{schema::RecordId{u(n)}, std::move(names)}, std::move(types)});
}

RawId ProgramBuilder::record_instance(std::uint64_t n, std::uint64_t record,
                                      schema::ExprDag members) {
  return define(schema::RecordInstanceDefinition{schema::RecordInstanceId{u(n)},
                                                 schema::RecordId{u(record)}, std::move(members)});
}

void ProgramBuilder::depends(const RawId& from, std::initializer_list<RawId> targets) {
  for (const RawId& target : targets) connect(from, target, EdgeKind::DependsOn);
}

void ProgramBuilder::mark_boundary(const RawId& node) {
  boundary_.push_back(node);
}

void ProgramBuilder::connect(const RawId& from, const RawId& to, EdgeKind kind) {
  graph::push_transaction_op(transaction_, graph::op::Connect{from, to, kind});
}

void ProgramBuilder::set_value(const RawId& target, core::ValueLiteral value) {
  graph::push_transaction_op(transaction_, graph::op::SetValue{std::move(value), target});
}

RawId ProgramBuilder::bare(OntologyKind kind, std::uint64_t n) {
  graph::push_transaction_op(transaction_, graph::op::AddNode{id(kind, n), kind});
  members_.push_back(id(kind, n));
  return id(kind, n);
}

void ProgramBuilder::outside(graph::GraphOp op) {
  graph::push_transaction_op(transaction_, std::move(op));
}

graph::GraphStore ProgramBuilder::commit() {
  graph::ModelView view{u(kView), std::string(kModelViewName),
                        graph::RawIdSet(members_.begin(), members_.end()),
                        graph::RawIdSet(boundary_.begin(), boundary_.end())};
  graph::push_transaction_op(transaction_, graph::op::DefineModelView{std::move(view)});
  graph::GraphStore store;
  auto receipt = graph::commit_graph_transaction(store, std::move(transaction_));
  EXPECT_TRUE(receipt.has_value()) << (receipt ? "" : rendered(receipt.error()).front());
  return store;
}

core::ExpectedMany<SemanticProgram> ProgramBuilder::admit() {
  const graph::GraphStore store = commit();
  return admit_semantic_program(store.snapshot(), u(kView));
}

std::vector<std::string> ProgramBuilder::refusals() {
  auto program = admit();
  return program ? std::vector<std::string>{} : rendered(program.error());
}

}  // namespace zentar::sem::testing
