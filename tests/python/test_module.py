import subprocess
import sys

import pytest

from zentar import _zentar

EXCEPTIONS = [
    "ZentarError",
    "ValidationError",
    "CompatibilityError",
    "CapabilityError",
    "ExecutionError",
    "CancellationError",
    "InternalError",
]


def test_all_starts_with_version_exceptions_then_diagnostic():
    names = _zentar.__all__
    assert names[0] == "__version__"
    assert names[1:8] == EXCEPTIONS
    assert names[8] == "Diagnostic"
    assert len(names) == len(set(names))
    for name in names:
        assert hasattr(_zentar, name)


def test_registered_names_keep_the_fixed_relative_order():
    names = _zentar.__all__
    order = [
        "Diagnostic",
        "Array",
        "LinearSolver",
        "Preconditioner",
        "Reduction",
        "SolverPlanningObjective",
        "FormulationKind",
        "FormulationSelectionMode",
        "PressureGauge2d",
        "IncompressibleScalingComponent2d",
        "IncompressibleScalingMode",
        "IncompressibleScalingRule2d",
        "IncompressibleScalingAuthorityKind",
        "DifferentiationMode",
        "DerivativeImplementation",
        "LinearizationState",
        "TimeFunctionalQuadrature",
        "RunStatus",
        "BoundarySide",
        "FieldRole",
        "SpatialRegularity",
        "ModuleError",
        "ConvergenceReason",
    ]
    assert [n for n in names if n in order] == order


def test_exception_hierarchy_and_class_attributes():
    base = _zentar.ZentarError
    assert base.__module__ == "zentar._zentar"
    assert base.category == "unknown" and base.diagnostics == ()
    texts = ["validation", "compatibility", "capability", "execution", "cancellation", "internal"]
    for name, text in zip(EXCEPTIONS[1:], texts):
        cls = getattr(_zentar, name)
        assert cls.__bases__ == (base,)
        assert cls.category == text and cls.diagnostics == ()
        assert not issubclass(cls, ValueError)
    assert _zentar.CancellationError.__doc__ == "An Zentar operation was cancelled."
    error = _zentar.ValidationError("anything")
    assert error.category == "validation" and error.diagnostics == ()
    module_error = _zentar.ModuleError
    assert issubclass(module_error, ValueError) and not issubclass(module_error, base)
    assert module_error.__module__ == "zentar"
    assert not hasattr(module_error, "category")


def test_reexecuting_the_module_reuses_process_wide_objects():
    first = sys.modules.pop("zentar._zentar")
    try:
        import importlib

        second = importlib.import_module("zentar._zentar")
        assert second is not first
        for name in ["ZentarError", "InternalError", "ModuleError", "Array", "RunStatus"]:
            assert getattr(second, name) is getattr(first, name)
        assert second.RunStatus.Queued is first.RunStatus.Queued
        assert second.__all__ == first.__all__
    finally:
        sys.modules["zentar._zentar"] = first


def test_import_does_not_import_numpy_or_start_threads():
    code = (
        "import sys, threading, zentar; "
        "assert 'numpy' not in sys.modules, 'numpy imported'; "
        "assert threading.active_count() == 1"
    )
    subprocess.run([sys.executable, "-c", code], check=True)


@pytest.mark.parametrize("cls", [_zentar.Diagnostic, _zentar.Array, _zentar.RunStatus])
def test_classes_refuse_instantiation_subclassing_and_new_attributes(cls):
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    assert cls.__module__ == "zentar._zentar"
    assert cls.__bases__ == (object,)


def test_adding_a_module_function(kit):
    import types

    module = types.ModuleType("m")
    kit.register_demo(module)
    assert module.__all__ == ["demo"]
    assert module.demo.__self__ is module and module.demo.__module__ == "m"
    assert module.demo.__name__ == "demo"
    assert module.demo(1, 2, 3, e=4)["e"] == 4
    bad = types.ModuleType("bad")
    bad.__all__ = ()
    with pytest.raises(TypeError):
        kit.register_demo(bad)
    assert not hasattr(bad, "demo")

