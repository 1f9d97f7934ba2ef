import math
from decimal import Decimal
from fractions import Fraction

import numpy as np

import pytest

from zentar import _zentar as z

INEXACT = "numeric operands require numbers that a decimal literal holds exactly"
OPERAND = "expected an Expression, Field, Parameter, Observable, or real/complex number"
TRUTH = "symbolic Zentar values have no truth value; construct a Relation explicitly"
BOUNDS = "channel bounds must be explicit nonnegative integers"
LIMITS = "native expression exceeds the shared AST depth or node limit"

u = z.Field("u", role=z.FieldRole.State)
k = z.Parameter("k", value=2.0)
o = z.Observable("o", value_type=z.ValueType.real(), expression=u)
body = z.Domain.box("body", (0, 1))
face = body.boundary("face", axis=0, side=z.BoundarySide.Lower)
heat = z.PhysicalDomain(
    "heat", across_name="T", across_type=z.ValueType.real(), through_name="Q",
    through_type=z.ValueType.real(),
)
port = z.ConservingPort("p", domain=heat)
mode = z.Enum("Mode", members=["on", "off"])
DECLARATIONS = (mode, body, face, u, k, o, heat, port)


def written(expression):
    """The source text of `expression` as the left side of one Relation."""
    relation = z.Relation("r", equations=[(expression, 0)])
    source = z._module_from_declarations("M", *DECLARATIONS, relation).source()
    line = source.split("relation r {\n", 1)[1].split("\n", 1)[0].strip()
    assert line.endswith(" = 0;"), line
    return line[: -len(" = 0;")]


@pytest.mark.parametrize(
    "build, text",
    [
        (lambda: u + 1, "u + 1"),
        (lambda: 1 + u, "1 + u"),
        (lambda: u - 2.5, "u - 2.5"),
        (lambda: 2 - u, "2 - u"),
        (lambda: u / u, "u / u"),
        (lambda: k * u * o, "k * u * o"),
        (lambda: -(u + k), "-(u + k)"),
        (lambda: u * 0.1, "u * 0.1"),
        (lambda: u * 1e200, "u * 1e200"),
        (lambda: u + 10**30, "u + 1" + "0" * 30),
        (lambda: u[0], "u[0]"),
        (lambda: u[1:3], "u[1:3]"),
        (lambda: (u + 1)[2], "(u + 1)[2]"),
        (lambda: u + (1 + 2j), "u + math.complex(1, 2)"),
        # Fractions, Decimals and integers of other libraries keep their exact
        # value: a number never passes a double unless it is a float.
        (lambda: u * Fraction(1, 8), "u * 0.125"),
        (lambda: Decimal("2.50") + u, "2.5 + u"),
        (lambda: u + np.int64(2**53 + 1), "u + 9007199254740993"),
        (lambda: z.equal(u, 1), "u == 1"),
        (lambda: z.less_equal(1, k), "1 <= k"),
        (lambda: z.logical_and(True, z.greater(u, 0)), "true and u > 0"),
        (lambda: z.logical_not(True), "not true"),
        (lambda: z.integral(u, z.measure(body)), "integral(u, measure(body))"),
        (lambda: z.derivative(u) + z.grad(u) * z.div(u), "derivative(u) + grad(u) * div(u)"),
        (lambda: z.across(port) - z.through(port), "p.T - p.Q"),
        (lambda: z.trace(u, from_=face), "trace(u, from = face)"),
        (lambda: z.trace(u, on=face, from_=body), "trace(u, on = face, from = body)"),
        (lambda: z.not_equal(mode.member("off"), u), "Mode.off != u"),
    ],
)
def test_nodes_keep_source_order(build, text):
    assert written(build()) == text


@pytest.mark.parametrize(
    "build, exception, message",
    [
        (lambda: u + "x", TypeError, OPERAND),
        (lambda: None + u, TypeError, OPERAND),
        (lambda: u * [1], TypeError, OPERAND),
        (lambda: k - math.inf, ValueError, "native decimal value must be finite"),
        (lambda: u * 1e300, ValueError, "decimal token exceeds the 256-byte limit"),
        (lambda: u * 1e-300, ValueError, "decimal token exceeds the 256-byte limit"),
        (lambda: u * Fraction(10**300), ValueError, "decimal token exceeds the 256-byte limit"),
        (lambda: u * Fraction(1, 3), TypeError, INEXACT),
        (lambda: z.equal(u, Decimal("-inf")), ValueError, "native decimal value must be finite"),
        (lambda: u + 2**852, ValueError, "numeric literal exceeds the 256-byte decimal limit"),
        (lambda: u ** 2, TypeError, None),
        (lambda: u // 2, TypeError, None),
        (lambda: +u, TypeError, None),
        (lambda: u == u, TypeError, TRUTH),
        (lambda: u < 0, TypeError, TRUTH),
        (lambda: k != None, TypeError, TRUTH),  # noqa: E711
        (lambda: (u + 1) >= u, TypeError, TRUTH),
        (lambda: bool(u), TypeError, TRUTH),
        (lambda: not (k * 1), TypeError, TRUTH),
        (lambda: u if u + 1 else 0, TypeError, TRUTH),
        (lambda: bool(o), TypeError, "symbolic Zentar expressions have no truth value"),
        (lambda: u[True], TypeError, BOUNDS),
        (lambda: u[0.5], TypeError, BOUNDS),
        (lambda: u[:3], TypeError, BOUNDS),
        (lambda: u[1:], TypeError, BOUNDS),
        (lambda: u[0:4:1], ValueError, "channel slices do not accept a step"),
        (lambda: u[-1], OverflowError, None),
        (lambda: u[2**32], OverflowError, None),
        (lambda: o[0], TypeError, None),
        (lambda: mode.member("on") + u * "x", TypeError, OPERAND),
        (lambda: z.derivative(u + 1), TypeError, None),
        (lambda: z.measure(u), TypeError, None),
        (lambda: z.across(u), TypeError, None),
        (lambda: z.equal(u), TypeError, None),
    ],
)
def test_refusals(build, exception, message):
    with pytest.raises(exception) as info:
        build()
    if message is not None:
        assert str(info.value) == message


def test_trace_checks_its_domains_before_the_operand():
    with pytest.raises(TypeError) as info:
        z.trace("x", on="face")
    assert str(info.value) != OPERAND and any("`on`" in n for n in info.value.__notes__)


def test_expressions_are_opaque_values():
    e = u + 1
    assert repr(e) == "Expression(<symbolic>)" and str(e) == repr(e)
    assert repr(z.logical_not(True)) == "Expression(<symbolic>)"
    assert {e: 1, u: 2, k: 3}[u] == 2 and hash(e) != -1
    with pytest.raises(TypeError):
        z.Expression()
    # Operands are left unchanged.
    assert written(e) == "u + 1" and written(e * 2) == "(u + 1) * 2" and written(e) == "u + 1"


def assembly_error(expression):
    relation = z.Relation("r", equations=[(expression, 0)])
    with pytest.raises(z.ValidationError) as info:
        z._module_from_declarations("M", *DECLARATIONS, relation)
    return str(info.value)


def test_deferred_failures_are_reported_at_assembly():
    nan = u + complex(math.nan, 1)
    assert repr(nan) == "Expression(<symbolic>)"
    assert "native expression contains a non-finite numeric literal" in assembly_error(nan * 2)
    e = u
    for _ in range(255):
        e = -e
    assert written(e).startswith("-" * 255)
    deeper = -e
    assert LIMITS in assembly_error(deeper)
    assert LIMITS in assembly_error(z.grad(deeper) + 1)
