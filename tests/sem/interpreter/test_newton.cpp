// The reference Newton iteration and its dense linear solve.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sem/interpreter/newton.hpp"
#include "sem/interpreter/plan.hpp"

namespace zentar::sem {
namespace {

using Vector = std::vector<double>;

class Residuals final : public ResidualFunction {
 public:
  explicit Residuals(std::function<core::Expected<Vector>(const Vector&)> f) : f_(std::move(f)) {}
  core::Expected<Vector> evaluate(std::span<const double> x) override {
    ++calls;
    return f_(Vector(x.begin(), x.end()));
  }
  int calls = 0;

 private:
  std::function<core::Expected<Vector>(const Vector&)> f_;
};

const core::GraphPath kPath = reference_graph_path("initialization", 0.0);
const std::string kAt = " (at execution.initialization.t=0.00000000000000000)";

std::string failure(const core::Expected<Vector>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

core::Expected<Vector> solve(Residuals& f, Vector x0, bool regular = false,
                             ReferenceNewtonControls controls = {}) {
  return reference_newton(std::move(x0), controls, kPath, f, regular);
}

TEST(ReferenceNewton, SolvesASmallNonlinearSystem) {
  // A circle of radius 2 cut by the diagonal.
  Residuals circle([](const Vector& x) -> core::Expected<Vector> {
    return Vector{x[0] * x[0] + x[1] * x[1] - 4.0, x[0] - x[1]};
  });
  for (const bool regular : {false, true}) {
    const auto x = solve(circle, {1.0, 0.5}, regular);
    ASSERT_TRUE(x.has_value()) << failure(x);
    EXPECT_NEAR((*x)[0], std::sqrt(2.0), 1e-12);
    EXPECT_NEAR((*x)[1], std::sqrt(2.0), 1e-12);
  }
}

TEST(ReferenceNewton, AConvergedStartNeedsARegularJacobianOnlyWhenAsked) {
  // Satisfied everywhere, so its Jacobian is zero.
  Residuals flat([](const Vector&) -> core::Expected<Vector> { return Vector{0.0}; });
  EXPECT_EQ(*solve(flat, {3.0}), Vector{3.0});
  EXPECT_EQ(flat.calls, 1);  // accepted before any Jacobian
  EXPECT_EQ(failure(solve(flat, {3.0}, true)),
            "error[ZT0504]: reference Newton Jacobian is singular" + kAt);
  // Zero unknowns succeed at once, even with the flag.
  Residuals empty([](const Vector&) -> core::Expected<Vector> { return Vector{}; });
  EXPECT_EQ(*solve(empty, {}, true), Vector{});
}

TEST(ReferenceNewton, Refusals) {
  const auto residuals = [](std::function<core::Expected<Vector>(const Vector&)> f) {
    return Residuals(std::move(f));
  };
  Residuals singular = residuals([](const Vector& x) -> core::Expected<Vector> {
    return Vector{x[0] + x[1] - 1.0, 2.0 * x[0] + 2.0 * x[1] - 2.5};
  });
  Residuals wide =
      residuals([](const Vector& x) -> core::Expected<Vector> { return Vector{x[0] + x[1]}; });
  Residuals infinite =
      residuals([](const Vector& x) -> core::Expected<Vector> { return Vector{1.0 / x[0]}; });
  int calls = 0;
  Residuals shrinking = residuals([&](const Vector& x) -> core::Expected<Vector> {
    // Three evaluations build the first Jacobian; the fourth, at the new
    // iterate, loses an equation.
    if (++calls > 3) return Vector{x[0] - 1.0};
    return Vector{x[0] - 1.0, x[1] - 2.0};
  });
  Residuals no_root = residuals(
      [](const Vector& x) -> core::Expected<Vector> { return Vector{x[0] * x[0] + 1.0}; });
  Residuals foreign = residuals([](const Vector& x) -> core::Expected<Vector> {
    if (x[0] != 0.0) return std::unexpected(core::new_error_diagnostic("ZT0502", "no value"));
    return Vector{1.0};
  });
  const std::string nonsquare =
      "error[ZT0503]: executable-kernel v0 requires a square implicit system; found 1 equations "
      "and 2 unknowns" +
      kAt;
  EXPECT_EQ(failure(solve(singular, {0.0, 0.0})),
            "error[ZT0504]: reference Newton Jacobian is singular" + kAt);
  EXPECT_EQ(failure(solve(wide, {0.0, 0.0})), nonsquare);
  EXPECT_EQ(failure(solve(infinite, {0.0})),
            "error[ZT0505]: reference evaluation produced NaN or infinity" + kAt);
  EXPECT_EQ(failure(solve(infinite, {std::nan("")})),
            "error[ZT0505]: reference evaluation produced NaN or infinity" + kAt);
  EXPECT_EQ(failure(solve(shrinking, {0.0, 0.0})),
            "error[ZT0503]: residual equation count changed during nonlinear evaluation" + kAt);
  // The residual function's own diagnostics pass through untouched.
  EXPECT_EQ(failure(solve(foreign, {0.0})), "error[ZT0502]: no value");
  // A small pivot that passes the tolerance still makes a step beyond the
  // double range: the Jacobian counts as singular, not the next iterate as
  // non-finite.
  Residuals overflowing = residuals([](const Vector& x) -> core::Expected<Vector> {
    return Vector{x[0] - 1.0, 1e-10 * x[1] + 1e299};
  });
  EXPECT_EQ(failure(solve(overflowing, {0.0, 1e302})),
            "error[ZT0504]: reference Newton Jacobian is singular" + kAt);

  ReferenceNewtonControls none;
  none.maximum_iterations = 0;
  Residuals tiny = residuals([](const Vector&) -> core::Expected<Vector> { return Vector{1e-7}; });
  EXPECT_EQ(failure(solve(tiny, {0.0}, false, none)),
            "error[ZT0504]: reference Newton solve did not converge in 0 iterations; residual "
            "infinity norm is 0.0000001" +
                kAt);
  ReferenceNewtonControls three;
  three.maximum_iterations = 3;
  const std::string stuck = failure(solve(no_root, {0.5}, false, three));
  EXPECT_EQ(stuck.rfind("error[ZT0504]: reference Newton solve did not converge in 3 iterations; "
                        "residual infinity norm is ",
                        0),
            0u)
      << stuck;
}

TEST(ReferenceNewton, DifferencesBackwardsAtTheEdgeOfTheDomain) {
  // sqrt(1 - x) = 1/2 from x = 1: the forward point leaves the domain.
  bool refused_forward = false;
  Residuals edge([&](const Vector& x) -> core::Expected<Vector> {
    if (x[0] > 1.0) {
      refused_forward = true;
      return std::unexpected(core::new_error_diagnostic("ZT0505", "outside the domain"));
    }
    return Vector{std::sqrt(1.0 - x[0]) - 0.5};
  });
  const auto x = solve(edge, {1.0});
  ASSERT_TRUE(x.has_value()) << failure(x);
  EXPECT_TRUE(refused_forward);
  EXPECT_NEAR((*x)[0], 0.75, 1e-9);
}

TEST(DenseLinearSystem, SolvesOrRefuses) {
  const auto x = solve_dense_linear_system({{0.0, 2.0, 1.0}, {1.0, 1.0, 0.0}, {2.0, 0.0, 3.0}},
                                           {7.0, 3.0, 11.0});
  ASSERT_TRUE(x.has_value());
  EXPECT_NEAR((*x)[0], 1.0, 1e-15);
  EXPECT_NEAR((*x)[1], 2.0, 1e-15);
  EXPECT_NEAR((*x)[2], 3.0, 1e-15);

  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::vector<Vector>, Vector>> refused = {
      {{{1.0, 2.0}, {2.0, 4.0}}, {1.0, 2.0}},           // singular
      {{{0.0, 0.0}, {0.0, 0.0}}, {0.0, 0.0}},           // no scale
      {{{inf, 0.0}, {0.0, 1.0}}, {1.0, 1.0}},           // infinite scale
      {{{std::nan(""), 0.0}, {0.0, 1.0}}, {1.0, 1.0}},  // NaN pivot
      {{{1.0, 0.0}, {0.0, 1e-17}}, {1.0, 1.0}},         // pivot within the tolerance
      {{{1.0, 0.0}, {0.0, 1e-10}}, {1.0, 1e300}},       // a solution beyond the double range
  };
  for (const auto& [rows, rhs] : refused) {
    EXPECT_FALSE(solve_dense_linear_system(rows, rhs).has_value());
  }
  // A pivot just above the tolerance of 2 x 2^-52 still counts.
  EXPECT_TRUE(solve_dense_linear_system({{1.0, 0.0}, {0.0, 5e-16}}, {1.0, 1.0}).has_value());
  // An empty system has no scale either.
  EXPECT_FALSE(solve_dense_linear_system(std::vector<Vector>{}, Vector{}).has_value());
}

TEST(ReferenceConfiguration, DefaultsAndValidation) {
  const auto config = default_reference_config(2.0, 0.5);
  ASSERT_TRUE(config.has_value());
  const ReferenceNewtonControls controls = newton_controls(*config);
  EXPECT_EQ(controls.absolute_tolerance, 1e-10);
  EXPECT_EQ(controls.relative_tolerance, 1e-10);
  EXPECT_EQ(controls.maximum_iterations, 32u);
  EXPECT_EQ(config->accepted_step_budget, 1'000'000u);
  EXPECT_EQ(config->event_localization_limit, 80u);
  EXPECT_EQ(config->event_commit_limit, 64u);

  const double nan = std::nan("");
  const double tiny = std::numeric_limits<double>::denorm_min();
  const auto message = [](const core::Expected<ReferenceConfig>& result) {
    return result ? std::string("success") : core::display_diagnostic(result.error());
  };
  const auto refused = [](const std::string& text) {
    return "error[ZT0501]: " + text + " (at execution.reference-config)";
  };
  EXPECT_EQ(message(default_reference_config(0.0, 1.0)), "success");
  EXPECT_EQ(message(default_reference_config(-0.0, tiny)), "success");
  for (const double step : {-0.0, 0.0, nan, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(message(default_reference_config(1.0, step)),
              refused("reference max_step must be finite and strictly positive"));
  }
  // Only the first failing field is reported.
  EXPECT_EQ(message(default_reference_config(-1.0, nan)),
            refused("reference end_time must be finite and non-negative"));

  using Edit = std::function<void(ReferenceConfig&)>;
  const std::vector<std::pair<Edit, std::string>> fields = {
      {[=](ReferenceConfig& c) { c.initial_newton_guess = nan; },
       "initial Newton guess must be finite"},
      {[](ReferenceConfig& c) { c.newton_absolute_tolerance = 0.0; },
       "Newton absolute tolerance must be finite and strictly positive"},
      {[](ReferenceConfig& c) { c.newton_relative_tolerance = -1e-12; },
       "Newton relative tolerance must be finite and non-negative"},
      {[](ReferenceConfig& c) { c.accepted_step_budget = 0; },
       "reference iteration limits must be non-zero"},
      {[](ReferenceConfig& c) { c.event_time_tolerance = -0.0; },
       "event time tolerance must be finite and strictly positive"},
      {[=](ReferenceConfig& c) { c.event_guard_tolerance = nan; },
       "event guard tolerance must be finite and strictly positive"},
      {[](ReferenceConfig& c) { c.event_commit_limit = 0; },
       "reference event limits must be non-zero"},
      {[](ReferenceConfig& c) { c.newton_relative_tolerance = 0.0; }, ""},
  };
  for (const auto& [edit, text] : fields) {
    ReferenceConfig changed = *config;
    edit(changed);
    const auto result = validate_reference_config(changed);
    EXPECT_EQ(result ? std::string("success") : core::display_diagnostic(result.error()),
              text.empty() ? "success" : refused(text));
  }
}

}  // namespace
}  // namespace zentar::sem
