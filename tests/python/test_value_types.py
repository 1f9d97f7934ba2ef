import os
import struct
import subprocess
import sys
from fractions import Fraction

import pytest

from zentar import _zentar

Dimension, ValueType = _zentar.Dimension, _zentar.ValueType
SpatialRegularity = _zentar.SpatialRegularity
V = ValueType

BOOLEAN = "Boolean values require dimensionless invariant scalar types"
FINITE = "finite coordinates and maps require admitted scalar domains and explicit basis axes"
CHANNEL = "finite basis coordinates are not channel arrays"
ZERO_ARRAY = "array extent must be positive"
SPATIAL_SCALAR = "spatial components require a scalar type"
TWO_AXES = "tensor requires at least two spatial axes"
EXTENT_TYPE = "type extent must be an integer"
MAGNITUDE = "dimension exponents require magnitudes at most 2147483647 and positive denominators"


def notes(error):
    return getattr(error, "__notes__", [])


def names_argument(error, name):
    return any(f"`{name}`" in note for note in notes(error))


def siphash13(data):
    """The zero-key SipHash-1-3 of `data`, as the interpreter computes it for
    bytes when hash randomization is off."""
    code = f"import sys; print(hash(bytes.fromhex({data.hex()!r})))"
    env = dict(os.environ, PYTHONHASHSEED="0")
    out = subprocess.run([sys.executable, "-c", code], env=env, check=True, capture_output=True)
    return int(out.stdout)


# ---- Dimension ------------------------------------------------------------------


def test_dimension_normalizes_exponents_and_reads_them_back_as_fractions():
    assert Dimension() == Dimension(mass=0)
    assert Dimension(length=Fraction(4, 2)) == Dimension(length=2)
    assert hash(Dimension(length=Fraction(4, 2))) == hash(Dimension(length=2))
    assert Dimension(time=Fraction(3, -6)) == Dimension(time=Fraction(-1, 2))
    half = Dimension(length=Fraction(1, 2)).exponents
    assert half[1] == Fraction(1, 2) and type(half[1]) is Fraction
    full = Dimension(
        mass=1, length=2, time=-3, current=4, temperature=5, amount=6, luminous_intensity=-7
    ).exponents
    assert full == tuple(Fraction(v) for v in (1, 2, -3, 4, 5, 6, -7))
    assert Dimension(mass=-(2**31 - 1)).exponents[0] == -(2**31 - 1)
    # Not the same object on each read.
    d = Dimension()
    assert d.exponents is not d.exponents


def test_dimension_text_lists_all_seven_exponents():
    assert repr(Dimension()) == (
        "Dimension(mass=0, length=0, time=0, current=0, temperature=0, amount=0, "
        "luminous_intensity=0)"
    )
    text = "Dimension(mass=0, length=1, time=Fraction(-1, 2), current=0, temperature=0, " \
        "amount=0, luminous_intensity=0)"
    assert repr(Dimension(length=1, time=Fraction(-1, 2))) == text
    assert str(Dimension(length=1, time=Fraction(-1, 2))) == text


@pytest.mark.parametrize(
    "value, error, message",
    [
        (True, TypeError, "dimension exponent must be an int or fractions.Fraction"),
        (1.0, TypeError, "dimension exponent must be an int or fractions.Fraction"),
        ("1", TypeError, "dimension exponent must be an int or fractions.Fraction"),
        (2**31, OverflowError, None),
        (Fraction(1, 2**31), OverflowError, None),
        (-(2**31), ValueError, MAGNITUDE),
        (Fraction(-(2**31), 1), ValueError, MAGNITUDE),
    ],
)
def test_dimension_refusals_name_the_argument(value, error, message):
    with pytest.raises(error) as caught:
        Dimension(temperature=value)
    if message is not None:
        assert str(caught.value) == message
    assert names_argument(caught.value, "temperature")


def test_dimension_is_keyword_only_and_immutable():
    with pytest.raises(TypeError):
        Dimension(1)
    with pytest.raises(TypeError):
        Dimension(weight=1)
    with pytest.raises(AttributeError):
        Dimension().exponents = ()


def test_dimension_comparisons():
    assert (Dimension() == 0) is False
    assert (Dimension() != 0) is True
    assert Dimension(mass=1) != Dimension(length=1)
    with pytest.raises(TypeError):
        Dimension() < Dimension()


def test_dimension_hash_is_stable_sipHash_of_the_exponents():
    d = Dimension(length=1, time=Fraction(-1, 2))
    data = struct.pack("<Q", 7) + b"".join(
        struct.pack("<ii", f.numerator, f.denominator) for f in d.exponents
    )
    assert hash(d) == siphash13(data)


# ---- SpatialRegularity ------------------------------------------------------------


def test_spatial_regularity_members_are_shared():
    assert SpatialRegularity.H1 is SpatialRegularity.H1
    assert int(SpatialRegularity.Smooth) == 5
    assert repr(SpatialRegularity.L2) == "SpatialRegularity.L2"
    assert (SpatialRegularity.H1 == 2) is False
    with pytest.raises(TypeError):
        SpatialRegularity()


# ---- ValueType ------------------------------------------------------------------

LENGTH = Dimension(length=1)


@pytest.mark.parametrize(
    "make, domain, shape, rank, frame",
    [
        (lambda: V.boolean(), "boolean", [], 0, "invariant"),
        (lambda: V.integer(), "integer", [], 0, "invariant"),
        (lambda: V.real(), "real", [], 0, "invariant"),
        (lambda: V.complex(LENGTH), "complex", [], 0, "invariant"),
        (lambda: V.vector(V.real(LENGTH), 3), "real", [3], 0, "spatial_cartesian"),
        (lambda: V.tensor(V.complex(), 2, 3), "complex", [2, 3], 0, "spatial_cartesian"),
        (lambda: V.array(V.integer(), 2), "integer", [2], 1, "invariant"),
        (lambda: V.array(V.vector(V.real(), 3), 4), "real", [4, 3], 1, "spatial_cartesian"),
        (
            lambda: V.array(V.array(V.vector(V.real(), 3), 4), 5),
            "real",
            [5, 4, 3],
            2,
            "spatial_cartesian",
        ),
        (lambda: V.tensor(V.real(), *([1] * 4097)), "real", [1] * 4097, 0, "spatial_cartesian"),
    ],
)
def test_value_type_constructions(make, domain, shape, rank, frame):
    t = make()
    assert (t.scalar_domain, t.shape, t.array_rank, t.frame) == (domain, shape, rank, frame)
    assert t == make() and hash(t) == hash(make())


def test_value_type_keeps_dimension_and_text():
    t = V.vector(V.real(LENGTH), 3)
    assert t.dimension == LENGTH and type(t.dimension) is Dimension
    assert V.array(V.complex(LENGTH), 2).dimension == LENGTH
    assert repr(V.vector(V.real(), 3)) == (
        "ValueType(domain=real, dimension=[(0, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1), "
        "(0, 1)], shape=[3], array_rank=0, frame=spatial_cartesian)"
    )
    assert str(V.real(Dimension(time=Fraction(-1, 2)))).startswith(
        "ValueType(domain=real, dimension=[(0, 1), (0, 1), (-1, 2), "
    )


def test_value_type_equality():
    assert V.real() == V.real(Dimension())
    assert V.real() == V.real(None)
    assert V.real() != V.complex()
    assert V.real() != V.real(LENGTH)
    assert (V.real() == 1.0) is False and (V.real() != 1.0) is True
    assert V.vector(V.real(), 3) != V.array(V.real(), 3)
    assert V.tensor(V.real(), 2, 3) != V.tensor(V.real(), 3, 2)
    with pytest.raises(TypeError):
        V.real() < V.real()
    assert bool(V.boolean()) is True
    assert len({V.real(), V.real(Dimension()), V.complex()}) == 2


def test_value_type_hash_is_stable_sipHash_of_its_members():
    t = V.array(V.vector(V.real(LENGTH), 3), 4)
    dimension = struct.pack("<Q", 7) + b"".join(
        struct.pack("<ii", f.numerator, f.denominator) for f in LENGTH.exponents
    )
    data = (
        struct.pack("<Q", 3)  # real
        + dimension
        + struct.pack("<QII", 2, 4, 3)  # shape
        + struct.pack("<QQQ", 1, 1, 0)  # frame, array rank, meaning Ordinary
    )
    assert hash(t) == siphash13(data)


def test_value_type_cannot_be_constructed_or_changed():
    with pytest.raises(TypeError):
        ValueType()
    with pytest.raises(AttributeError):
        V.real().shape = [1]
    assert V.boolean.__doc__ is None
    assert V.integer.__doc__ == "Exact signed 64-bit, dimensionless integer type."
    assert ValueType.__doc__ == "Immutable mathematical type shared with native model admission."


@pytest.mark.parametrize(
    "make, error, message, note",
    [
        (lambda: V.vector(V.real(), 0), ValueError, "value-shape extent at axis 0 must be positive", None),
        (lambda: V.tensor(V.real(), 2, 0, 3), ValueError, "value-shape extent at axis 1 must be positive", None),
        (lambda: V.tensor(V.real(), 3), ValueError, TWO_AXES, None),
        (lambda: V.tensor(V.real(), "x"), ValueError, TWO_AXES, None),
        (lambda: V.tensor(V.real()), ValueError, TWO_AXES, None),
        (lambda: V.vector(V.boolean(), 3), ValueError, BOOLEAN, None),
        (lambda: V.array(V.boolean(), 3), ValueError, BOOLEAN, None),
        (lambda: V.vector(V.vector(V.real(), 3), 3), ValueError, SPATIAL_SCALAR, None),
        (lambda: V.tensor(V.array(V.real(), 2), 3, 3), ValueError, SPATIAL_SCALAR, None),
        (lambda: V.array(V.real(), 0), ValueError, ZERO_ARRAY, None),
        (lambda: V.vector(V.real(), True), TypeError, EXTENT_TYPE, "extent"),
        (lambda: V.vector(V.real(), 3.0), TypeError, EXTENT_TYPE, "extent"),
        (lambda: V.vector(V.real(), -1), OverflowError, None, "extent"),
        (lambda: V.array(V.real(), 2**32), OverflowError, None, "extent"),
        (lambda: V.vector(V.real(), 2**32 - 1), None, None, None),
        (lambda: V.vector(3, 3), TypeError, None, "scalar"),
        (lambda: V.array(Dimension(), 3), TypeError, None, "element"),
        (lambda: V.real(LENGTH.exponents), TypeError, None, "dimension"),
        (lambda: V.real(V.real()), TypeError, None, "dimension"),
        (lambda: V.tensor(V.real(), 2**16, 2**16, 2**16, 2**16, 2), ValueError,
         "mathematical component count is not representable", None),
    ],
)
def test_value_type_refusals(make, error, message, note):
    if error is None:
        make()
        return
    with pytest.raises(error) as caught:
        make()
    if message is not None:
        assert str(caught.value) == message
    if note is None:
        assert notes(caught.value) == []
    else:
        assert names_argument(caught.value, note)


def test_tensor_extents_are_converted_without_a_note():
    with pytest.raises(TypeError) as caught:
        V.tensor(V.real(), 2, True)
    assert str(caught.value) == EXTENT_TYPE and notes(caught.value) == []
    with pytest.raises(OverflowError) as caught:
        V.tensor(V.real(), 2, -1)
    assert notes(caught.value) == []


# ---- value types over finite spaces and index sets ------------------------------

FiniteSpace, IndexSet = _zentar.FiniteSpace, _zentar.IndexSet


@pytest.fixture(scope="module")
def spaces():
    three = FiniteSpace("S", labels=["x", "y", "z"])
    two = FiniteSpace("T", labels=["a", "b"])
    return three, two, FiniteSpace.product("P", three, two), IndexSet("I", extent=4)


def test_finite_value_types(spaces):
    three, two, product, index_set = spaces
    cases = [
        (V.coordinates(V.real(LENGTH), three), "real", [3]),
        (V.coordinates(V.complex(), product, dual=True), "complex", [6]),
        (V.coordinates(V.integer(), three), "integer", [3]),
        (V.linear_map(V.real(), three, two), "real", [2, 3]),
        (V.counts(three), "integer", [3]),
        (V.index(index_set), "integer", []),
    ]
    for t, domain, shape in cases:
        assert (t.scalar_domain, t.shape, t.array_rank, t.frame) == (domain, shape, 0, "invariant")
    assert V.coordinates(V.real(LENGTH), three).dimension == LENGTH
    # The meaning tells types of equal shape apart; spaces by identity, not name.
    assert V.coordinates(V.real(), three) == V.coordinates(V.real(), three)
    assert V.coordinates(V.real(), three) != V.coordinates(V.real(), three, dual=True)
    assert V.coordinates(V.real(), three) != V.coordinates(V.real(), FiniteSpace("S", labels=["x", "y", "z"]))
    assert V.coordinates(V.real(), three) != V.array(V.real(), 3)
    assert V.linear_map(V.real(), three, two) != V.linear_map(V.real(), three, two, target_dual=True)
    assert hash(V.counts(three)) == hash(V.counts(three))
    assert V.index(index_set) != V.integer()
    # vector and tensor keep only domain and dimension.
    assert V.vector(V.index(index_set), 3) == V.vector(V.integer(), 3)


def test_finite_value_type_refusals(spaces):
    three, two, product, index_set = spaces
    cases = [
        (lambda: V.coordinates(V.integer(), three, dual=True), FINITE),
        (lambda: V.coordinates(V.integer(), product), FINITE),
        (lambda: V.coordinates(V.boolean(), three), FINITE),
        (lambda: V.linear_map(V.integer(), three, two), FINITE),
        (lambda: V.counts(product), FINITE),
        (lambda: V.coordinates(V.vector(V.real(), 3), three), "finite components require an invariant scalar type"),
        (lambda: V.linear_map(V.array(V.real(), 2), three, two), "finite components require an invariant scalar type"),
        (lambda: V.array(V.index(index_set), 2), CHANNEL),
        (lambda: V.array(V.coordinates(V.real(), three), 2), CHANNEL),
        (lambda: V.array(V.counts(three), 2), CHANNEL),
    ]
    for call, message in cases:
        with pytest.raises(ValueError) as caught:
            call()
        assert str(caught.value) == message
    for call, name in [
        (lambda: V.coordinates(V.real(), three, dual=1), "dual"),
        (lambda: V.coordinates(V.real(), index_set), "space"),
        (lambda: V.linear_map(V.real(), three, two, source_dual=None), "source_dual"),
        (lambda: V.index(three), "set"),
        (lambda: V.counts("S"), "space"),
    ]:
        with pytest.raises(TypeError) as caught:
            call()
        assert names_argument(caught.value, name)
    with pytest.raises(TypeError):
        V.coordinates(V.real(), three, True)


# ---- field connectors over value types ------------------------------------------

Module, ModuleError = _zentar._AstModule, _zentar.ModuleError
KELVIN = V.real(Dimension(temperature=1))
WATT = V.real(Dimension(mass=1, length=2, time=-3))


def connector_module(*inputs):
    return Module([], [], [], list(inputs))


def test_field_connectors_print_and_parse_back():
    velocity = V.vector(V.real(Dimension(length=1, time=-1)), 3)
    force = V.vector(V.real(Dimension(mass=1, length=1, time=-2)), 3)
    text = connector_module(
        ("Heat", "T", KELVIN, "q", WATT, False, 0),
        ("Flow", "v", velocity, "f", force, False, 1),
        ("G", "p", V.real(), "n", V.real(Dimension(length=-2)), True, 2),
    ).source()
    tail = "  pairing euclidean_boundary_duality;\n  orientation parent_outward;\n}\n"
    assert text == (
        "public connector Heat {\n  trace T: K;\n  flux q: kg * m ^ 2 * s ^ -3;\n"
        "  shape [];\n  frame invariant;\n" + tail + "\n"
        "public connector Flow {\n  trace v: m * s ^ -1;\n  flux f: kg * m * s ^ -2;\n"
        "  shape [3];\n  frame spatial;\n" + tail + "\n"
        "public connector G {\n  trace p: 1;\n  flux n: m ^ -2;\n"
        "  shape spatial_vector;\n  frame spatial;\n" + tail
    )
    assert Module.parse("c.znt", text).source() == text


def test_field_connector_refusals(spaces):
    three = spaces[0]
    coordinates = V.coordinates(V.real(), three)
    big = V.tensor(KELVIN, 2, 2, 2, 2, 2)
    cases = [
        (("H", "a", V.integer(), "b", V.boolean(), False, 0), "field connector quantities require real types"),
        (("H", "a", V.array(KELVIN, 2), "b", KELVIN, False, 0), "field connector quantities require real types"),
        (("H", "a", KELVIN, "b", V.vector(KELVIN, 3), False, 0),
         "field connector quantities require identical shape and frame"),
        (("H", "a", V.array(V.vector(KELVIN, 2), 1), "b", KELVIN, False, 0),
         "field connector quantities require real types"),
        (("H", "a", V.vector(KELVIN, 3), "b", V.vector(WATT, 3), True, 0),
         "generic spatial_vector requires scalar quantity types"),
        (("H", "a", coordinates, "b", coordinates, False, 0),
         "finite basis is absent from lexical declaration scope"),
        (("H", "a", big, "b", big, False, 0), "mathematical type exceeds source nesting or spatial-rank limits"),
        (("H", "2a", KELVIN, "b", WATT, False, 0), "Connector quantity `2a` is not an Zentar identifier"),
        (("H", "a", KELVIN, "2b", WATT, False, 0), "Connector quantity `2b` is not an Zentar identifier"),
        (("H", "a", KELVIN, "a", WATT, False, 0), "Connector quantity names must be distinct"),
        (("2H", "a", KELVIN, "b", WATT, False, 0), "Connector `2H` is not an Zentar identifier"),
    ]
    for item, message in cases:
        with pytest.raises(ModuleError) as caught:
            connector_module(item)
        assert caught.value.args == (message,)
    for item in [("H", "a", None, "b", WATT, False, 0), ("H", "a", KELVIN, "b", WATT, 1, 0),
                 ["H", "a", KELVIN, "b", WATT, False, 0]]:
        with pytest.raises(TypeError) as caught:
            connector_module(item)
        assert names_argument(caught.value, "field_connector_inputs")


def test_value_type_hash_feeds_the_basis_of_its_meaning(spaces):
    three, two = spaces[0], spaces[1]
    alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"

    def basis(space, extent, dual):
        ulid = 0
        for c in space.id:
            ulid = ulid * 32 + alphabet.index(c)
        return ulid.to_bytes(16, "little") + struct.pack("<IBQ", extent, dual, 0)

    dimensionless = struct.pack("<Q", 7) + struct.pack("<ii", 0, 1) * 7
    t = V.linear_map(V.real(), three, two, target_dual=True)
    data = (
        struct.pack("<Q", 3)
        + dimensionless
        + struct.pack("<QII", 2, 2, 3)
        + struct.pack("<QQQ", 0, 0, 4)  # invariant, rank 0, LinearMap
        + basis(three, 3, 0)
        + basis(two, 2, 1)
    )
    assert hash(t) == siphash13(data)
