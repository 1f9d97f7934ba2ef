import decimal
import math
from fractions import Fraction

import numpy as np
import pytest

F, D = Fraction, decimal.Decimal
BOOL, INT, REAL, CPLX = ("bool", ()), ("int", ()), ("real", ()), ("complex", ())
VEC3, MAT22, INT2 = ("real", (3,)), ("real", (2, 2)), ("int", (2,))

BROADCAST = "value must match every declared shape axis; scalar broadcasting is not admitted"
SHAPE = "value shape differs from the complete declared type"
NOT_BOOL = "value components must be real or complex numbers, not bool"
INT_ONLY = "integer values require exact int components, not bool"


def not_number(type_name):
    """The component refusal, which names the type of the refused value."""
    return f"value components must be real or complex numbers, not {type_name}"


def not_int(type_name):
    return f"integer values require exact int components, not {type_name}"
BOOL_ONLY = "Boolean values require bool, not numeric values"
INEXACT = "real components require numbers that a double holds exactly"


@pytest.fixture(scope="module")
def kit():
    import _zentar_authoring_testkit

    return _zentar_authoring_testkit


# (Python value, declared type) -> the value read back, or (exception, message).
VALUE_TABLE = [
    (True, BOOL, True),
    (False, BOOL, False),
    (1, BOOL, (TypeError, BOOL_ONLY)),
    (0, BOOL, (TypeError, BOOL_ONLY)),
    (np.bool_(True), BOOL, (TypeError, BOOL_ONLY)),
    (True, REAL, (TypeError, NOT_BOOL)),
    (np.bool_(True), REAL, (TypeError, not_number("numpy.bool_"))),
    (True, INT, (TypeError, INT_ONLY)),
    (2, INT, 2),
    (-(2**63), INT, -(2**63)),
    (2**63, INT, (OverflowError, None)),
    (2.0, INT, (TypeError, not_int("float"))),
    ("2", INT, (TypeError, not_int("str"))),
    (None, INT, (TypeError, not_int("NoneType"))),
    (np.int64(2), INT, (TypeError, not_int("numpy.int64"))),
    ([1, 2], INT2, (1, 2)),
    ([1, True], INT2, (TypeError, INT_ONLY)),
    (2, REAL, 2.0),
    (2.5, REAL, 2.5),
    (np.float64(2.5), REAL, 2.5),
    (2**53, REAL, 9007199254740992.0),
    # An integer a double cannot hold is refused, never rounded.
    (2**53 + 1, REAL, (TypeError, INEXACT)),
    (np.int64(2**53 + 1), REAL, (TypeError, INEXACT)),
    (np.int64(3), REAL, 3.0),
    (2**1024, REAL, (OverflowError, None)),
    (F(1, 2), REAL, 0.5),
    (F(1, 3), REAL, (TypeError, INEXACT)),
    (F(2**1100, 1), REAL, (TypeError, INEXACT)),
    (D("0.5"), REAL, 0.5),
    (D("0.1"), REAL, (TypeError, INEXACT)),
    (np.float32(0.5), REAL, (TypeError, not_number("numpy.float32"))),
    ("1", REAL, (TypeError, not_number("str"))),
    (None, REAL, (TypeError, not_number("NoneType"))),
    ([1.0, "x", 3.0], VEC3, (TypeError, not_number("str"))),
    (1 + 0j, REAL, 1.0),
    (1 + 2j, REAL, (ValueError, "a real mathematical type requires zero imaginary components")),
    (complex(1, math.nan), REAL, (ValueError, "mathematical components must be finite")),
    (math.inf, REAL, (ValueError, "mathematical components must be finite")),
    (1 + 2j, CPLX, 1 + 2j),
    (2.0, CPLX, 2 + 0j),
    (0, VEC3, (0.0, 0.0, 0.0)),
    (0.0, VEC3, (0.0, 0.0, 0.0)),
    (1.0, VEC3, (ValueError, "a shaped value requires contextual zero or complete components")),
    ([1.0, 2.0, 3], VEC3, (1.0, 2.0, 3.0)),
    ((1, 2, 3), VEC3, (1.0, 2.0, 3.0)),
    ([1.0, 2.0], VEC3, (ValueError, SHAPE)),
    ([[1.0, 2.0], [3.0, 4.0]], MAT22, ((1.0, 2.0), (3.0, 4.0))),
    ([[1.0, 2.0], 3.0], MAT22, (ValueError, BROADCAST)),
    ([np.array([1.0, 2.0]), [3.0, 4.0]], MAT22, (ValueError, BROADCAST)),
    (np.array([1.0, 2.0, 3.0]), VEC3, (TypeError, not_number("numpy.ndarray"))),
    ([1.0], REAL, (TypeError, not_number("list"))),
    ("a", ("enum", ()), (TypeError, "enum values require an exact EnumValue, not strings or numbers")),
]


def test_value_conversion_table(kit):
    failures = []
    for value, declared, expected in VALUE_TABLE:
        try:
            got = kit.value_literal(value, declared)
        except Exception as error:  # noqa: BLE001 - the table compares exceptions
            got = (type(error), str(error))
            if isinstance(expected, tuple) and expected[1] is None:
                got = (type(error), None)
        if got != expected or type(got) is not type(expected):
            failures.append((value, declared, expected, got))
        elif not isinstance(expected, tuple) and isinstance(expected, float):
            assert type(got) is float
    assert failures == []


def test_values_come_back_with_element_kinds(kit):
    matrix = kit.value_literal([[1, 2, 3], [4, 5, 6]], ("real", (2, 3)))
    assert all(type(x) is float for row in matrix for x in row)
    assert type(kit.value_literal(1 + 2j, CPLX)) is complex
    assert kit.value_literal(0, ("complex", (2,))) == (0j, 0j)
    assert kit.value_literal(0, INT2) == (0, 0)
    assert kit.value_literal(True, BOOL) is True


@pytest.mark.parametrize(
    "value, expected",
    [
        (1 + 2j, (1.0, 2.0)),
        (3, (3.0, 0.0)),
        (np.int64(5), (5.0, 0.0)),
        (F(3, 4), (0.75, 0.0)),
        (math.nan, (None, 0.0)),
    ],
)
def test_components(kit, value, expected):
    re, im = kit.components(value)
    assert (math.isnan(re) if expected[0] is None else re == expected[0]) and im == expected[1]


def test_dimension_exponents(kit):
    assert kit.dimension_exponent(-3) == (-3, 1)
    assert kit.dimension_exponent(F(1, 2)) == (1, 2)
    assert kit.dimension_exponent(F(2, 4)) == (1, 2)  # Fraction itself reduces
    for value in (True, 1.5, "1", np.int64(1)):
        with pytest.raises(TypeError, match="^dimension exponent must be an int or fractions.Fraction$"):
            kit.dimension_exponent(value)
    with pytest.raises(ValueError, match="^dimension exponents require magnitudes"):
        kit.dimension_exponent(-(2**31))
    for value in (2**31, F(1, 2**31)):
        with pytest.raises(OverflowError):
            kit.dimension_exponent(value)


def test_dimension_fractions(kit):
    assert kit.dimension_fractions((0,) * 7) == (F(0),) * 7
    fractions = kit.dimension_fractions((1, 1, -2, 0, 0, 0, 0))
    assert fractions == (F(1), F(1), F(-2), F(0), F(0), F(0), F(0))
    assert all(type(f) is F for f in fractions)


@pytest.mark.parametrize(
    "value, text",
    [
        (3, "3"),
        # An int keeps every digit; it never passes a double.
        (2**53 + 1, "9007199254740993"),
        (-(2**70), "-1180591620717411303424"),
        # Integers with __index__ keep every digit too; Fractions and Decimals
        # keep their exact value. Only floats take the float protocol.
        (np.int64(2**53 + 1), "9007199254740993"),
        (np.uint64(2**64 - 1), "18446744073709551615"),
        (F(1, 8), "0.125"),
        (F(-7, 20), "-0.35"),
        (D("0.1"), "0.1"),
        (D("1.50E+3"), "1500"),
        (D("1e-290"), "1e-290"),
        (0.1, "0.1"),
        (1e200, "1e200"),
        (np.float32(0.5), "0.5"),
        (True, "true"),
        (1 + 2j, "math.complex(1, 2)"),
        # A complex part that cannot be written is carried by the expression.
        (complex(1e300, 0), ("error", "native expression contains a non-finite numeric literal")),
        (complex(0, math.nan), ("error", "native expression contains a non-finite numeric literal")),
    ],
)
def test_number_operands(kit, value, text):
    expected = text if isinstance(text, tuple) else ("ok", text)
    assert kit.number_operand(value) == expected


OPERAND = "expected an Expression, Field, Parameter, Observable, or real/complex number"
TOKEN = "decimal token exceeds the 256-byte limit"


@pytest.mark.parametrize(
    "value, error, message",
    [
        (F(1, 3), TypeError, "numeric operands require numbers that a decimal literal holds exactly"),
        (D("NaN"), ValueError, "native decimal value must be finite"),
        (math.inf, ValueError, "native decimal value must be finite"),
        (-math.inf, ValueError, "native decimal value must be finite"),
        # Finite doubles whose plain decimal text passes the token limit.
        (1e300, ValueError, TOKEN),
        (-1e-300, ValueError, TOKEN),
        (F(10**300), ValueError, TOKEN),
        (2**900, ValueError, "numeric literal exceeds the 256-byte decimal limit"),
        # Exact values too large for a decimal token are refused by the token
        # limit, never rounded.
        (F(10**400), ValueError, TOKEN),
        ("x", TypeError, OPERAND),
        (None, TypeError, OPERAND),
        ([1.0], TypeError, OPERAND),
    ],
)
def test_number_operand_refusals(kit, value, error, message):
    with pytest.raises(error) as info:
        kit.number_operand(value)
    assert str(info.value) == message


def test_typed_inputs(kit):
    assert kit.typed_input([1, 2.5, True, 1 + 0j]) == ("ok", "[1, 2.5, true, math.complex(1, 0)]")
    assert kit.typed_input([[np.int64(2**53 + 1)], [F(1, 4)]]) == ("ok", "[[9007199254740993], [0.25]]")
    cases = [
        ([], ValueError, "channel arrays must be nonempty"),
        ([1, math.nan], ValueError, "typed input components must be finite"),
        ([1, "a"], TypeError, not_number("str")),
        ([np.bool_(True)], TypeError, not_number("numpy.bool_")),
        ([F(1, 3)], TypeError, "numeric operands require numbers that a decimal literal holds exactly"),
        ([1.0, 1e300], ValueError, TOKEN),
    ]
    for value, error, message in cases:
        with pytest.raises(error) as info:
            kit.typed_input(value)
        assert str(info.value) == message
    nested = 1.0
    for _ in range(63):
        nested = [nested]
    assert kit.typed_input(nested)[0] == "ok"
    with pytest.raises(ValueError, match="^typed input exceeds expression depth or node bounds$"):
        kit.typed_input([nested])
    with pytest.raises(ValueError, match="^typed input exceeds expression depth or node bounds$"):
        kit.typed_input([0] * 4096)
    assert kit.typed_input([0] * 4095)[0] == "ok"
