import math

import numpy as np
import pytest

from zentar import _zentar

z = _zentar
Domain, Field, Parameter, Observable = z.Domain, z.Field, z.Parameter, z.Observable
Initial, Relation, PhysicalDomain, ConservingPort = (
    z.Initial,
    z.Relation,
    z.PhysicalDomain,
    z.ConservingPort,
)
BoundarySide, FieldRole, SpatialRegularity = z.BoundarySide, z.FieldRole, z.SpatialRegularity
real = z.ValueType.real

SIDES = "each equation requires exactly two explicit sides"
OPERAND = "expected an Expression, Field, Parameter, Observable, or real/complex number"


def notes(error):
    return getattr(error, "__notes__", [])


@pytest.fixture
def heat():
    return PhysicalDomain(
        "heat", across_name="T", across_type=real(), through_name="Q", through_type=real()
    )


@pytest.fixture
def u():
    return Field("u", role=FieldRole.Variable)


# ---- refusals -----------------------------------------------------------------------

REFUSALS = [
    # (call, exception, exact message or None, argument the note names or None)
    (lambda u, h: Domain.box("b", [0, 1]), TypeError,
     "Domain.box bounds must be (lower, upper) real-number pairs", None),
    (lambda u, h: Domain.box("b", (0, 1), (0, 1, 2)), TypeError,
     "Domain.box bounds must be (lower, upper) real-number pairs", None),
    (lambda u, h: Domain.box("b", (0, "x")), TypeError,
     "Domain.box bounds must be (lower, upper) real-number pairs", None),
    (lambda u, h: Domain.box(1), TypeError, None, "name"),
    (lambda u, h: Domain(), TypeError, None, None),
    (lambda u, h: Domain.box("b", (0, 1)).boundary("l", axis=-1, side=BoundarySide.Lower),
     OverflowError, None, "axis"),
    (lambda u, h: Domain.box("b", (0, 1)).boundary("l", axis=2**64, side=BoundarySide.Lower),
     OverflowError, None, "axis"),
    (lambda u, h: Domain.box("b", (0, 1)).boundary("l", axis=0.0, side=BoundarySide.Lower),
     TypeError, None, "axis"),
    (lambda u, h: Domain.box("b", (0, 1)).boundary("l", axis=0, side=0), TypeError, None, "side"),
    (lambda u, h: Domain.box("b", (0, 1)).boundary("l", 0, BoundarySide.Lower), TypeError, None,
     None),
    (lambda u, h: Field("u", role=FieldRole.Variable, spatial_regularity=None), TypeError, None,
     "spatial_regularity"),
    (lambda u, h: Field("u", role=0), TypeError, None, "role"),
    (lambda u, h: Field("u"), TypeError, None, None),
    (lambda u, h: Field("u", role=FieldRole.State, domain="body"), TypeError, None, "domain"),
    (lambda u, h: Field("u", role=FieldRole.State, value_type=float), TypeError, None,
     "value_type"),
    (lambda u, h: Parameter("k", value=True), TypeError,
     "value components must be real or complex numbers, not bool", "value"),
    # The refusal names the type of the value given.
    (lambda u, h: Parameter("k", value="abc"), TypeError,
     "value components must be real or complex numbers, not str", "value"),
    (lambda u, h: Parameter("k", value=None), TypeError,
     "value components must be real or complex numbers, not NoneType", "value"),
    (lambda u, h: Parameter("k", value=[2.5]), TypeError,
     "value components must be real or complex numbers, not list", "value"),
    (lambda u, h: Parameter("k", value=np.float32(0.1)), TypeError,
     "value components must be real or complex numbers, not numpy.float32", "value"),
    (lambda u, h: Parameter("k", value_type=z.ValueType.integer(), value=1.5), TypeError, None,
     "value"),
    (lambda u, h: Parameter("k", value=1.0, frame=1), TypeError, None, "frame"),
    (lambda u, h: Observable("o", value_type=None, expression=1), TypeError, None, "value_type"),
    (lambda u, h: Observable("o", value_type=real(), expression="x"), TypeError, OPERAND,
     "expression"),
    (lambda u, h: Initial((u, 1), (u,)), TypeError, SIDES, None),
    (lambda u, h: Initial("u1"), TypeError, SIDES, None),
    (lambda u, h: Initial(equations=[]), TypeError, None, None),
    (lambda u, h: Initial((u, None)), TypeError, OPERAND, None),
    (lambda u, h: Relation("r", equations=(u, 1)), TypeError, SIDES, "equations"),
    (lambda u, h: Relation("r", equations="u=1"), TypeError,
     "equations must be an ordered tuple or list of pairs", "equations"),
    (lambda u, h: Relation("r", equations=iter([(u, 1)])), TypeError,
     "equations must be an ordered tuple or list of pairs", "equations"),
    # The domain is checked before the equations.
    (lambda u, h: Relation("r", equations="bad", domain=1), TypeError, None, "domain"),
    (lambda u, h: ConservingPort("p", domain="heat"), TypeError, None, "domain"),
    (lambda u, h: PhysicalDomain("heat", across_name="T", across_type=real(), through_name="Q",
                                 through_type=None), TypeError, None, "through_type"),
    (lambda u, h: z.connect(ConservingPort("a", domain=h), "b"), TypeError,
     "connect arguments must be ConservingPort objects", None),
    (lambda u, h: z.Connection(), TypeError, None, None),
    (lambda u, h: bool(Observable("o", value_type=real(), expression=u)), TypeError,
     "symbolic Zentar expressions have no truth value", None),
]


@pytest.mark.parametrize("call, exception, message, noted", REFUSALS)
def test_refusals(u, heat, call, exception, message, noted):
    with pytest.raises(exception) as info:
        call(u, heat)
    assert type(info.value) is exception
    if message is not None:
        assert str(info.value) == message
    if noted is not None:
        assert any(f"`{noted}`" in n for n in notes(info.value)), notes(info.value)


# ---- Domains ---------------------------------------------------------------------


def test_boxes_accept_any_numbers_here():
    assert Domain.box("empty").bounds == []
    b = Domain.box("b", (0, 1), (1, 0), (0, math.nan), (0.5, 2**53))
    bounds = b.bounds
    assert bounds[:2] == [(0.0, 1.0), (1.0, 0.0)] and math.isnan(bounds[2][1])
    assert all(type(x) is float for pair in bounds for x in pair)
    assert repr(Domain.box("body", (0, 1), (0, 2))) == (
        'Domain.box("body", bounds=[(0.0, 1.0), (0.0, 2.0)])'
    )

    class Pair(tuple):
        pass

    assert Domain.box("b", Pair((0, 1))).bounds == [(0.0, 1.0)]


def test_boundaries():
    body = Domain.box("body", (0, 1))
    left = body.boundary("left", axis=0, side=BoundarySide.Lower)
    assert repr(left) == 'Domain.boundary("left", parent=Some("body"), axis=0, side=Some(Lower))'
    assert left.parent == body and hash(left.parent) == hash(body)
    assert left.side is BoundarySide.Lower and left.bounds is None and left.axis == 0
    assert body.parent is None and body.axis is None and body.side is None
    # No check against the parent's axes; a bool axis is an integer.
    assert body.boundary("far", axis=7, side=BoundarySide.Upper).axis == 7
    assert body.boundary("t", axis=True, side=BoundarySide.Upper).axis == 1
    edge = left.boundary("edge", axis=2**64 - 1, side=BoundarySide.Upper)
    assert edge.parent == left and edge.parent.parent == body


def test_domain_identity():
    a, b = Domain.box("d", (0, 1)), Domain.box("d", (0, 1))
    assert a != b and a == a and (a == 1) is False
    f = Field("u", role=FieldRole.State, domain=a)
    assert f.domain == a and f.domain is not a
    assert {a: 1}[f.domain] == 1
    with pytest.raises(TypeError):
        a < b


@pytest.mark.parametrize(
    "cls, ordinals", [(BoundarySide, ("Lower", "Upper")), (FieldRole, ("Variable", "State"))]
)
def test_closed_enumerations(cls, ordinals):
    first, second = (getattr(cls, n) for n in ordinals)
    assert int(first) == 0 and int(second) == 1
    assert repr(second) == f"{cls.__name__}.{ordinals[1]}"
    assert (first == 0) is False and first == getattr(cls, ordinals[0])
    with pytest.raises(TypeError):
        first < second
    with pytest.raises(TypeError):
        cls()


# ---- Fields and Parameters -------------------------------------------------------------


def test_field_defaults_and_properties():
    u = Field("u", role=FieldRole.Variable)
    assert u.name == "u" and u.role is FieldRole.Variable and u.domain is None
    assert u.value_type == real() and u.dimension == z.Dimension()
    assert u.spatial_regularity is SpatialRegularity.Unspecified
    assert repr(u).startswith(
        'Field("u", role=FieldRole.Variable, domain=None, value_type=ValueType {'
    )
    v = Field(
        "v",
        role=FieldRole.State,
        domain=Domain.box("body", (0, 1)),
        value_type=z.ValueType.vector(real(z.Dimension(length=1)), 3),
        spatial_regularity=SpatialRegularity.H1,
    )
    assert v.spatial_regularity is SpatialRegularity.H1
    assert v.value_type.shape == [3] and v.dimension == z.Dimension(length=1)
    assert repr(v).startswith('Field("v", role=FieldRole.State, domain=Some("body"), value_type=')


def test_parameter_values():
    k = Parameter("k", value=2)
    assert k.value == 2.0 and type(k.value) is float
    assert k.value_type == real()
    c = Parameter("c", value=1j)
    assert c.value == 1j and c.value_type == z.ValueType.complex()
    n = Parameter("n", value_type=z.ValueType.integer(), value=-3)
    assert n.value == -3 and type(n.value) is int
    g = Parameter("g", value_type=z.ValueType.vector(real(), 3), value=(0, 0, -9.81))
    assert g.value == (0.0, 0.0, -9.81)
    assert repr(k).startswith('Parameter("k", value_type=ValueType {')
    assert ", value=ValueLiteral { value_type: ValueType {" in repr(k)
    mode = z.Enum("Mode", members=["on", "off"])
    m = Parameter("m", value_type=mode.value_type, value=mode.member("off"))
    assert m.value == mode.member("off")
    with pytest.raises(ValueError, match="^enum value belongs to a different nominal type$"):
        other = z.Enum("Mode", members=["on"]).member("on")
        Parameter("m", value_type=mode.value_type, value=other)


# ---- Observables, equations, physical Domains and Ports ------------------------------------


def test_observable(u):
    o = Observable("o", value_type=real(), expression=u)
    assert o.name == "o" and o.value_type == real()
    assert repr(o) == 'Observable(name="o")' and str(o) == repr(o)
    assert type(o.expression) is z.Expression and o.expression is not o.expression
    assert o == o and o != Observable("o", value_type=real(), expression=u)
    member = z.Enum("M", members=["a"]).member("a")
    assert type(Observable("e", value_type=real(), expression=member)) is Observable


def test_equations(u):
    assert Initial().equations == [] and repr(Initial()) == "Initial(equations=0)"
    i = Initial((u, 0), [u, 1.5])
    assert repr(i) == "Initial(equations=2)"
    equations = i.equations
    assert len(equations) == 2 and all(type(e) is tuple and len(e) == 2 for e in equations)
    assert all(type(side) is z.Expression for e in equations for side in e)
    assert i.equations is not equations
    r = Relation("r", equations=[])
    assert r.equations == [] and r.domain is None
    assert repr(r) == "Relation(\"r\", activation='continuous')"
    body = Domain.box("body", (0, 1))
    r = Relation("r", equations=((u, 1),), domain=body)
    assert r.domain == body and len(r.equations) == 1
    assert repr(r) == "Relation(\"r\", activation='continuous', domain=\"body\")"


def test_physical_domains_and_ports(heat):
    assert (heat.name, heat.across_name, heat.through_name) == ("heat", "T", "Q")
    assert heat.across_type == real() and heat.through_type == real()
    assert repr(heat).startswith('PhysicalDomain("heat", across_name="T", across_type=ValueType {')
    # Names are checked at module assembly, not here.
    assert PhysicalDomain("1", across_name="x", across_type=real(), through_name="x",
                          through_type=z.ValueType.vector(real(), 3))
    a = ConservingPort("a", domain=heat)
    assert repr(a) == 'ConservingPort("a", domain="heat")'
    # The Port holds a copy: equality of physical Domains is identity.
    assert a.domain != heat and a.domain is not a.domain and a.domain.name == "heat"
    assert heat == heat


def test_connections(heat):
    a, b = ConservingPort("a", domain=heat), ConservingPort("b", domain=heat)
    assert repr(z.connect()) == "Connection(ports=0)"
    assert repr(z.connect(a)) == "Connection(ports=1)"
    c = z.connect(a, b, a)
    assert repr(c) == "Connection(ports=3)" and c != z.connect(a, b, a)
    with pytest.raises(TypeError):
        z.connect(ports=[a, b])
