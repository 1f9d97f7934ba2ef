import os
import subprocess
import sys
import threading

import pytest

from zentar import _zentar

ENUMERATIONS = {
    "FormulationKind": 6,
    "FormulationSelectionMode": 3,
    "SolverPlanningObjective": 3,
    "LinearSolver": 4,
    "Preconditioner": 2,
    "Reduction": 2,
    "PressureGauge2d": 2,
    "IncompressibleScalingMode": 3,
    "IncompressibleScalingComponent2d": 5,
    "IncompressibleScalingRule2d": 9,
    "IncompressibleScalingAuthorityKind": 6,
    "DifferentiationMode": 3,
    "DerivativeImplementation": 2,
    "LinearizationState": 2,
    "RunStatus": 8,
    "ConvergenceReason": 2,
    "TimeFunctionalQuadrature": 1,
    "BoundarySide": 2,
    "FieldRole": 2,
    "SpatialRegularity": 6,
}


def members(cls):
    found = [(int(v), n, v) for n, v in vars(cls).items() if isinstance(v, cls)]
    return sorted(found, key=lambda item: item[0])


def test_twenty_classes_with_seventy_three_members_in_ordinal_order():
    assert sum(ENUMERATIONS.values()) == 73
    for name, count in ENUMERATIONS.items():
        cls = getattr(_zentar, name)
        found = members(cls)
        assert [ordinal for ordinal, _, _ in found] == list(range(count))
        for ordinal, member_name, member in found:
            assert repr(member) == f"{name}.{member_name}" == str(member)


def test_value_semantics():
    assert int(_zentar.RunStatus.Failed) == 7
    assert int(_zentar.TimeFunctionalQuadrature.AcceptedStepSimpson) == 0
    assert repr(_zentar.SpatialRegularity.L2) == "SpatialRegularity.L2"
    assert _zentar.FieldRole.State == _zentar.FieldRole.State
    assert _zentar.FieldRole.State != _zentar.FieldRole.Variable
    assert (_zentar.FieldRole.State == 1) is False
    assert (_zentar.FieldRole.State != 1) is True
    # Equal ordinals of different classes are different values.
    assert _zentar.BoundarySide.Upper != _zentar.FieldRole.State
    with pytest.raises(TypeError):
        _zentar.RunStatus.Created < _zentar.RunStatus.Failed
    hashes = {hash(m) for _, _, m in members(_zentar.RunStatus)}
    assert len(hashes) == 8 and -1 not in hashes


def test_member_hash_is_the_zero_key_siphash_of_the_ordinal():
    """Every member hashes as SipHash-1-3 under the all-zero key of its ordinal
    as 8 little-endian bytes, the hash of those bytes in an interpreter whose
    hash seed is 0, so it is the same in every process."""
    every = [m for name in ENUMERATIONS for _, _, m in members(getattr(_zentar, name))]
    ordinals = sorted({int(m) for m in every})
    script = "import sys\nfor line in sys.stdin: print(hash(bytes.fromhex(line.strip())))"
    out = subprocess.run(
        [sys.executable, "-c", script],
        input="\n".join(n.to_bytes(8, "little").hex() for n in ordinals),
        capture_output=True,
        text=True,
        env=dict(os.environ, PYTHONHASHSEED="0"),
        check=True,
    ).stdout
    expected = dict(zip(ordinals, (int(h) for h in out.split())))
    for member in every:
        assert hash(member) == expected[int(member)], repr(member)
    assert hash(_zentar.SpatialRegularity.Smooth) != hash(5)


def test_docstrings():
    assert _zentar.RunStatus.__doc__ == "Monotone public state of one native execution occurrence."
    assert _zentar.LinearSolver.__doc__ is None
    assert _zentar.FormulationKind.__doc__.startswith(
        "Closed mathematical Formulation families exposed by resolved Plans.\n"
    )


def test_members_are_frozen_and_classes_not_constructible():
    member = _zentar.RunStatus.Queued
    with pytest.raises(AttributeError):
        member.extra = 1
    with pytest.raises(TypeError):
        _zentar.RunStatus()


def test_native_requests_return_the_interned_members(kit):
    run_status = kit.enumeration_class("RunStatus")
    assert kit.enumeration_member("RunStatus", 7) is run_status.Failed
    results = []

    def fetch():
        results.append(kit.enumeration_member("SpatialRegularity", 3))

    threads = [threading.Thread(target=fetch) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r is kit.enumeration_class("SpatialRegularity").HCurl for r in results)
