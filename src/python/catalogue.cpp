#include "python/catalogue.hpp"

#include <array>
#include <utility>

#include "python/array.hpp"
#include "python/authoring_declaration.hpp"
#include "python/authoring_expression.hpp"
#include "python/authoring_module.hpp"
#include "python/error.hpp"
#include "python/authoring_formulation.hpp"
#include "python/py_value_type.hpp"
#include "python/py_expression.hpp"
#include "python/py_model_declarations.hpp"
#include "python/py_module_assembly.hpp"
#include "python/py_nominal_declarations.hpp"
#include "python/type_source_text.hpp"

namespace zentar::python {

namespace {

constexpr RegisteredName kOrder[] = {
    {"Diagnostic", NameKind::Class},
    {"AuthoredFormulation", NameKind::Class},
    {"StructuralSemanticFingerprint", NameKind::Class},
    {"PropertyBinding", NameKind::Class},
    {"Revision", NameKind::Class},
    {"ValueEdit", NameKind::Class},
    {"ParameterRef", NameKind::Class},
    {"FieldRef", NameKind::Class},
    {"DomainRef", NameKind::Class},
    {"ObservableRef", NameKind::Class},
    {"ConstraintRef", NameKind::Class},
    {"ActivationRef", NameKind::Class},
    {"Model", NameKind::Class},
    {"QuantityLabel", NameKind::Class},
    {"CoordinateInterval", NameKind::Class},
    {"MathReference", NameKind::Class},
    {"MathRendering", NameKind::Class},
    {"ExecutionSession", NameKind::Class},
    {"ExecutionCheckpoint", NameKind::Class},
    {"ClockDomain", NameKind::Class},
    {"Notation", NameKind::Class},
    {"ProjectUpdate", NameKind::Class},
    {"preview_local_project", NameKind::Function},
    {"add_bundled_dependency", NameKind::Function},
    {"add_git_dependency", NameKind::Function},
    {"fetch_project", NameKind::Function},
    {"open_project", NameKind::Function},
    {"vendor_project", NameKind::Function},
    {"update_project", NameKind::Function},
    {"resolve_local_project", NameKind::Function},
    {"add_local_dependency", NameKind::Function},
    {"remove_local_dependency", NameKind::Function},
    {"compile_package", NameKind::Function},
    {"_check_package_conformance", NameKind::Function},
    {"Array", NameKind::Class},
    {"GeometrySolidOperation", NameKind::Class},
    {"GeometryFaceHandle", NameKind::Class},
    {"GeometryBuildReceipt", NameKind::Class},
    {"LinearSolver", NameKind::Class},
    {"Preconditioner", NameKind::Class},
    {"Reduction", NameKind::Class},
    {"SolverProvider", NameKind::Class},
    {"HermitianEigen", NameKind::Class},
    {"EigenPlanView", NameKind::Class},
    {"EigenCoordinateMap", NameKind::Class},
    {"EigenExclusion", NameKind::Class},
    {"Q1", NameKind::Class},
    {"TetrahedralEdge", NameKind::Class},
    {"TetrahedralFace", NameKind::Class},
    {"MiniP1", NameKind::Class},
    {"P1", NameKind::Class},
    {"ScopedSpatialPolicy", NameKind::Class},
    {"CellCenteredTpfa", NameKind::Class},
    {"CellCentered", NameKind::Class},
    {"SolverPlanningObjective", NameKind::Class},
    {"Linear", NameKind::Class},
    {"ConstraintTolerance", NameKind::Class},
    {"ActiveSet", NameKind::Class},
    {"StrictInterior", NameKind::Class},
    {"Newton", NameKind::Class},
    {"ResolvedLinear", NameKind::Class},
    {"ResolvedNewton", NameKind::Class},
    {"ResolvedExecution", NameKind::Class},
    {"AlgebraicPlanView", NameKind::Class},
    {"OdePlanView", NameKind::Class},
    {"LinearPlanView", NameKind::Class},
    {"IncompressibleFlowPlanView", NameKind::Class},
    {"FormulationKind", NameKind::Class},
    {"FormulationSelectionMode", NameKind::Class},
    {"FormulationView", NameKind::Class},
    {"FixedReferenceFsiPlanView", NameKind::Class},
    {"PressureGauge2d", NameKind::Class},
    {"BackwardEuler", NameKind::Class},
    {"Tsitouras45", NameKind::Class},
    {"ImplicitMidpoint", NameKind::Class},
    {"Plan", NameKind::Class},
    {"IncompressibleScaling", NameKind::Class},
    {"IncompressibleScales", NameKind::Class},
    {"IncompressibleScalingComponent2d", NameKind::Class},
    {"IncompressibleScalingMode", NameKind::Class},
    {"IncompressibleScalingRule2d", NameKind::Class},
    {"IncompressibleScalingAuthorityKind", NameKind::Class},
    {"IncompressibleScalingAuthority2d", NameKind::Class},
    {"IncompressibleScalingComponentRecord2d", NameKind::Class},
    {"IncompressibleScalingReceipt2d", NameKind::Class},
    {"GuardTolerance", NameKind::Class},
    {"EventPolicy", NameKind::Class},
    {"SensitivityTolerance", NameKind::Class},
    {"ForwardSensitivity", NameKind::Class},
    {"_resolve_plan", NameKind::Function},
    {"EvaluationMapPlan", NameKind::Class},
    {"EvaluationMapCancellation", NameKind::Class},
    {"CompleteEvaluationMap", NameKind::Class},
    {"EvaluationMapTerminalReport", NameKind::Class},
    {"EvaluationMapJvp", NameKind::Class},
    {"EvaluationMapVjp", NameKind::Class},
    {"DifferentiationMode", NameKind::Class},
    {"DerivativeImplementation", NameKind::Class},
    {"LinearizationState", NameKind::Class},
    {"DifferentiationEvidence", NameKind::Class},
    {"DifferentiablePrimal", NameKind::Class},
    {"DifferentiableJvp", NameKind::Class},
    {"DifferentiableVjp", NameKind::Class},
    {"DifferentiableEvaluation", NameKind::Class},
    {"DifferentiableProgram", NameKind::Class},
    {"_compile_differentiable", NameKind::Function},
    {"LinearElasticityEvidence", NameKind::Class},
    {"linear_elasticity_evidence", NameKind::Function},
    {"_jax_ffi_targets", NameKind::Function},
    {"_jax_ffi_abi_layout", NameKind::Function},
    {"Observation", NameKind::Class},
    {"ObservableStateTangent", NameKind::Class},
    {"Eigenpair", NameKind::Class},
    {"TimeFunctionalQuadrature", NameKind::Class},
    {"TrajectoryObservation", NameKind::Class},
    {"FiniteSpectrum", NameKind::Class},
    {"Series", NameKind::Class},
    {"FieldOutput", NameKind::Class},
    {"Result", NameKind::Class},
    {"NonlinearSolveSummary", NameKind::Class},
    {"ConstraintMeasurement", NameKind::Class},
    {"ProfilePhase", NameKind::Class},
    {"ProfileEvent", NameKind::Class},
    {"Profile", NameKind::Class},
    {"RunStatus", NameKind::Class},
    {"TransientRunProgress", NameKind::Class},
    {"TransientRunCancellation", NameKind::Class},
    {"Run", NameKind::Class},
    {"submit_plan", NameKind::Function},
    {"FsiDomainEvidence", NameKind::Class},
    {"FsiConnectionEvidence", NameKind::Class},
    {"FsiInterfaceActionEvidence", NameKind::Class},
    {"FsiStateEvidence", NameKind::Class},
    {"FsiEvidence", NameKind::Class},
    {"evidence", NameKind::Function},
    {"Geometry", NameKind::Class},
    {"GeometrySelection", NameKind::Class},
    {"GmshMesher", NameKind::Class},
    {"CartesianMesher", NameKind::Class},
    {"AffineTriangleMesher", NameKind::Class},
    {"MeshPlan", NameKind::Class},
    {"Mesh", NameKind::Class},
    {"resolve", NameKind::Function},
    {"generate", NameKind::Function},
    {"_module_from_declarations", NameKind::Function},
    {"Dimension", NameKind::Class},
    {"ValueType", NameKind::Class},
    {"Enum", NameKind::Class},
    {"EnumValue", NameKind::Class},
    {"FiniteSpace", NameKind::Class},
    {"IndexSet", NameKind::Class},
    {"_nominal_type", NameKind::Function},
    {"BoundarySide", NameKind::Class},
    {"Domain", NameKind::Class},
    {"FieldRole", NameKind::Class},
    {"SpatialRegularity", NameKind::Class},
    {"Initial", NameKind::Class},
    {"Field", NameKind::Class},
    {"Parameter", NameKind::Class},
    {"PhysicalDomain", NameKind::Class},
    {"ConservingPort", NameKind::Class},
    {"Connection", NameKind::Class},
    {"Expression", NameKind::Class},
    {"Relation", NameKind::Class},
    {"equal", NameKind::Function},
    {"not_equal", NameKind::Function},
    {"less", NameKind::Function},
    {"less_equal", NameKind::Function},
    {"greater", NameKind::Function},
    {"greater_equal", NameKind::Function},
    {"logical_and", NameKind::Function},
    {"logical_or", NameKind::Function},
    {"logical_not", NameKind::Function},
    {"Observable", NameKind::Class},
    {"integral", NameKind::Function},
    {"measure", NameKind::Function},
    {"derivative", NameKind::Function},
    {"across", NameKind::Function},
    {"through", NameKind::Function},
    {"grad", NameKind::Function},
    {"div", NameKind::Function},
    {"trace", NameKind::Function},
    {"connect", NameKind::Function},
    {"ModuleError", NameKind::Exception},
    {"_AstExpression", NameKind::Class},
    {"_AstType", NameKind::Class},
    {"_AstDeclaration", NameKind::Class},
    {"_AstDefinition", NameKind::Class},
    {"_AstFormulation", NameKind::Class},
    {"_AstModule", NameKind::Class},
    {"_compile_module", NameKind::Function},
    {"GeometryGraph", NameKind::Class},
    {"GeometryOperation", NameKind::Class},
    {"GeometryRegionHandle", NameKind::Class},
    {"GeometryBoundaryHandle", NameKind::Class},
    {"ConvergenceReason", NameKind::Class},
    {"LinearSolveSummary", NameKind::Class},
    {"SteadyStokesEvidence", NameKind::Class},
    {"steady_stokes_evidence", NameKind::Function},
    {"BoundaryForce", NameKind::Class},
    {"BoundaryFlux", NameKind::Class},
    {"DerivedFieldSnapshot", NameKind::Class},
    {"FieldSample", NameKind::Class},
    {"FieldSnapshot", NameKind::Class},
    {"InitialField", NameKind::Class},
    {"State", NameKind::Class},
    {"Trajectory", NameKind::Class},
    {"_ViewerScene", NameKind::Class},
    {"_compose_view", NameKind::Function},
    {"compile", NameKind::Function},
    {"_input_unit_catalog", NameKind::Function},
    {"_complete_source_cell", NameKind::Function},
    {"_hover_source_cell", NameKind::Function},

};

// ---- enumeration classes ------------------------------------------------------
// Members in ordinal order; the class, its members and their representation,
// integer value, equality and hash are generated from these entries alone.

constexpr std::string_view kFormulationKindVariants[] = {
    "FiniteHermitianPencil", "FirstOrderEvolution", "HarmonicResponse",
    "PrimalGalerkin",        "MixedGalerkin",       "IntegralConservative"};
const ClassDescription kFormulationKindDescription = {
    .name = "FormulationKind",
    .doc =
        "Closed mathematical Formulation families exposed by resolved Plans.\n"
        "FirstOrderEvolution describes automatic time normalization.\n\n"
        "Authority: `crates/zentar-python/src/common_plan/capability_view::PyFormulationKind`.",
    .variants = kFormulationKindVariants,
};
constexpr std::string_view kFormulationSelectionModeVariants[] = {"Automatic", "Exact", "Authored"};
const ClassDescription kFormulationSelectionModeDescription = {
    .name = "FormulationSelectionMode",
    .doc =
        "Whether resolution selected a Formulation or admitted an exact request.\n\n"
        "Authority: "
        "`crates/zentar-python/src/common_plan/capability_view::PyFormulationSelectionMode`.",
    .variants = kFormulationSelectionModeVariants,
};
constexpr std::string_view kSolverPlanningObjectiveVariants[] = {"Robust", "Fast", "LowMemory"};
const ClassDescription kSolverPlanningObjectiveDescription = {
    .name = "SolverPlanningObjective",
    .doc = "Program-owned preference used by the versioned host-serial solver planner.",
    .variants = kSolverPlanningObjectiveVariants,
};
constexpr std::string_view kLinearSolverVariants[] = {"ConjugateGradient", "MinimumResidual",
                                                      "BiConjugateGradientStabilized", "SparseLu"};
const ClassDescription kLinearSolverDescription = {
    .name = "LinearSolver",
    .doc = "",
    .variants = kLinearSolverVariants,
};
constexpr std::string_view kPreconditionerVariants[] = {"Identity", "Jacobi"};
const ClassDescription kPreconditionerDescription = {
    .name = "Preconditioner",
    .doc = "",
    .variants = kPreconditionerVariants,
};
constexpr std::string_view kReductionVariants[] = {"Reproducible", "Fast"};
const ClassDescription kReductionDescription = {
    .name = "Reduction",
    .doc = "",
    .variants = kReductionVariants,
};
constexpr std::string_view kPressureGauge2dVariants[] = {"ZeroIntegral", "BoundaryTraction"};
const ClassDescription kPressureGauge2dDescription = {
    .name = "PressureGauge2d",
    .doc = "Closed pressure representative selected by transient resolution.",
    .variants = kPressureGauge2dVariants,
};
constexpr std::string_view kIncompressibleScalingModeVariants[] = {"Manual", "Automatic",
                                                                   "Derived"};
const ClassDescription kIncompressibleScalingModeDescription = {
    .name = "IncompressibleScalingMode",
    .doc = "",
    .variants = kIncompressibleScalingModeVariants,
};
constexpr std::string_view kIncompressibleScalingComponent2dVariants[] = {
    "Length", "Velocity", "Pressure", "Gauge", "WeakFunctional"};
const ClassDescription kIncompressibleScalingComponent2dDescription = {
    .name = "IncompressibleScalingComponent2d",
    .doc = "",
    .variants = kIncompressibleScalingComponent2dVariants,
};
constexpr std::string_view kIncompressibleScalingRule2dVariants[] = {"ManualOverrideV1",
                                                                     "ExactChannelHeightV1",
                                                                     "ExactInletMaximumV1",
                                                                     "ViscousStokesPressureV1",
                                                                     "GaugeRateV1",
                                                                     "WeakFunctionalV1",
                                                                     "ExactPartitionLengthV1",
                                                                     "SolidShearWaveVelocityV1",
                                                                     "FluidDynamicPressureV1"};
const ClassDescription kIncompressibleScalingRule2dDescription = {
    .name = "IncompressibleScalingRule2d",
    .doc = "",
    .variants = kIncompressibleScalingRule2dVariants,
};
constexpr std::string_view kIncompressibleScalingAuthorityKindVariants[] = {
    "ManualRequest",         "ExactGeometrySpan",   "ModelInletMaximum",
    "ModelDynamicViscosity", "ModelSolidShearWave", "ModelFluidMassDensity"};
const ClassDescription kIncompressibleScalingAuthorityKindDescription = {
    .name = "IncompressibleScalingAuthorityKind",
    .doc = "",
    .variants = kIncompressibleScalingAuthorityKindVariants,
};
constexpr std::string_view kDifferentiationModeVariants[] = {"Primal", "Jvp", "Vjp"};
const ClassDescription kDifferentiationModeDescription = {
    .name = "DifferentiationMode",
    .doc = "Primal, JVP, or VJP occurrence.",
    .variants = kDifferentiationModeVariants,
};
constexpr std::string_view kDerivativeImplementationVariants[] = {"AnalyticAssembled",
                                                                  "OperatorIr"};
const ClassDescription kDerivativeImplementationDescription = {
    .name = "DerivativeImplementation",
    .doc = "Derivative action source.",
    .variants = kDerivativeImplementationVariants,
};
constexpr std::string_view kLinearizationStateVariants[] = {"Established", "Reused"};
const ClassDescription kLinearizationStateDescription = {
    .name = "LinearizationState",
    .doc = "Accepted-linearization reuse disposition.",
    .variants = kLinearizationStateVariants,
};
constexpr std::string_view kRunStatusVariants[] = {
    "Created", "Validating", "Queued", "Running", "Cancelling", "Cancelled", "Completed", "Failed"};
const ClassDescription kRunStatusDescription = {
    .name = "RunStatus",
    .doc = "Monotone public state of one native execution occurrence.",
    .variants = kRunStatusVariants,
};
constexpr std::string_view kConvergenceReasonVariants[] = {"InitialResidualSatisfied",
                                                           "ResidualToleranceSatisfied"};
const ClassDescription kConvergenceReasonDescription = {
    .name = "ConvergenceReason",
    .doc = "Accepted reason for linear-solve convergence.",
    .variants = kConvergenceReasonVariants,
};
constexpr std::string_view kTimeFunctionalQuadratureVariants[] = {"AcceptedStepSimpson"};
const ClassDescription kTimeFunctionalQuadratureDescription = {
    .name = "TimeFunctionalQuadrature",
    .doc = "Numerical quadrature over retained native steps, independent of requested outputs.",
    .variants = kTimeFunctionalQuadratureVariants,
};
constexpr std::string_view kBoundarySideVariants[] = {"Lower", "Upper"};
const ClassDescription kBoundarySideDescription = {
    .name = "BoundarySide",
    .doc = "Closed orientation of one Cartesian boundary Domain.",
    .variants = kBoundarySideVariants,
};
constexpr std::string_view kFieldRoleVariants[] = {"Variable", "State"};
const ClassDescription kFieldRoleDescription = {
    .name = "FieldRole",
    .doc = "Author-declared evolution role independent of spatial support.",
    .variants = kFieldRoleVariants,
};
constexpr std::string_view kSpatialRegularityVariants[] = {"Unspecified", "L2",   "H1",
                                                           "HCurl",       "HDiv", "Smooth"};
const ClassDescription kSpatialRegularityDescription = {
    .name = "SpatialRegularity",
    .doc = "Authored continuum regularity on a Field's own spatial support.",
    .variants = kSpatialRegularityVariants,
};

struct NamedEnumeration {
  std::string_view name;
  PyClass cls;
};

NamedEnumeration kEnumerations[] = {
    {"FormulationKind", PyClass(kFormulationKindDescription, 0, nullptr)},
    {"FormulationSelectionMode", PyClass(kFormulationSelectionModeDescription, 0, nullptr)},
    {"SolverPlanningObjective", PyClass(kSolverPlanningObjectiveDescription, 0, nullptr)},
    {"LinearSolver", PyClass(kLinearSolverDescription, 0, nullptr)},
    {"Preconditioner", PyClass(kPreconditionerDescription, 0, nullptr)},
    {"Reduction", PyClass(kReductionDescription, 0, nullptr)},
    {"PressureGauge2d", PyClass(kPressureGauge2dDescription, 0, nullptr)},
    {"IncompressibleScalingMode", PyClass(kIncompressibleScalingModeDescription, 0, nullptr)},
    {"IncompressibleScalingComponent2d",
     PyClass(kIncompressibleScalingComponent2dDescription, 0, nullptr)},
    {"IncompressibleScalingRule2d", PyClass(kIncompressibleScalingRule2dDescription, 0, nullptr)},
    {"IncompressibleScalingAuthorityKind",
     PyClass(kIncompressibleScalingAuthorityKindDescription, 0, nullptr)},
    {"DifferentiationMode", PyClass(kDifferentiationModeDescription, 0, nullptr)},
    {"DerivativeImplementation", PyClass(kDerivativeImplementationDescription, 0, nullptr)},
    {"LinearizationState", PyClass(kLinearizationStateDescription, 0, nullptr)},
    {"RunStatus", PyClass(kRunStatusDescription, 0, nullptr)},
    {"ConvergenceReason", PyClass(kConvergenceReasonDescription, 0, nullptr)},
    {"TimeFunctionalQuadrature", PyClass(kTimeFunctionalQuadratureDescription, 0, nullptr)},
    {"BoundarySide", PyClass(kBoundarySideDescription, 0, nullptr)},
    {"FieldRole", PyClass(kFieldRoleDescription, 0, nullptr)},
    {"SpatialRegularity", PyClass(kSpatialRegularityDescription, 0, nullptr)},
};

// ---- other implemented classes ------------------------------------------------

struct NamedClass {
  std::string_view name;
  PyClass& (*cls)();
};

constexpr NamedClass kClasses[] = {
    {"Diagnostic", diagnostic_class},
    {"Array", array_class},
    // authoring values and modules
    {"_AstExpression", ast_expression_class},
    {"_AstType", ast_type_class},
    {"_AstDeclaration", ast_declaration_class},
    {"_AstDefinition", ast_definition_class},
    {"_AstModule", ast_module_class},
    // value types and formulations
    {"Dimension", dimension_class},
    {"ValueType", value_type_class},
    {"_AstFormulation", ast_formulation_class},
    // nominal and model declarations
    {"Enum", enum_class},
    {"EnumValue", enum_value_class},
    {"FiniteSpace", finite_space_class},
    {"IndexSet", index_set_class},
    {"Domain", domain_class},
    {"Initial", initial_class},
    {"Field", field_class},
    {"Parameter", parameter_class},
    {"PhysicalDomain", physical_domain_class},
    {"ConservingPort", conserving_port_class},
    {"Connection", connection_class},
    {"Expression", expression_class},
    {"Relation", relation_class},
    {"Observable", observable_class},
    {"Notation", notation_class},
};

}  // namespace

std::span<const RegisteredName> registration_order() {
  return kOrder;
}

PyClass* find_enumeration(std::string_view name) {
  for (NamedEnumeration& entry : kEnumerations) {
    if (entry.name == name) return &entry.cls;
  }
  return nullptr;
}

PyClass* find_class(std::string_view name) {
  for (const NamedClass& entry : kClasses) {
    if (entry.name == name) return &entry.cls();
  }
  return find_enumeration(name);
}

PyMethodDef* find_function(std::string_view name) {
  // nominal and model declarations
  if (PyMethodDef* def = model_declaration_function(name)) return def;
  if (PyMethodDef* def = expression_function(name)) return def;
  if (PyMethodDef* def = module_assembly_function(name)) return def;
  // type source text
  if (PyMethodDef* def = type_source_function(name)) return def;
  return nullptr;
}

}  // namespace zentar::python
