import pathlib

import numpy as np
import pytest

from zentar import _zentar

E, D = _zentar._AstExpression, _zentar._AstDeclaration
Definition, Module = _zentar._AstDefinition, _zentar._AstModule
ModuleError = _zentar.ModuleError
FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "authoring"


def n(text):
    return E.number(text)


a, x, p = E.name("a"), E.name("x"), E.name("p")


def cell_declarations():
    # Signature entries and body declarations interleaved: each list keeps
    # its own order.
    return [
        D.support("vol", 3, None, 0),
        D.index_set("I", n("4"), 5),
        D.support("ext", None, "vol", 1),
        D.clock("c", None, None, 1),
        D.alias("a", None, None, None, x.binary("*", n("2")), 6),
        D.property("rho", "lib.Density", 2),
        D.relation("r", None, None, [("equality", a, n("0")), ("inequality", a, n("1"))], 7),
        D.scalar_port("p", "Heat", 3),
        D.initial([(a, n("1"))], 8),
        D.field_port("f", "Heat", "e", "ext", 4),
        D.event("hit", a, "rising", -3, 9),
        D.clock("tick", E.quantity("2", E.name("s")), E.quantity("0", E.name("s")), 10),
        D.law("bal", "vol", None, a, n("0"), 11),
        D.instance("h", "lib.Heater", [("c", n("1"))], 12),
        D.conserving_connection([p, E.name("h").index(n("0")).member("p")], 13),
        D.boundary_connection([("f", ("e", "x")), ("g", None)], ("e", "ext"), False, 14),
    ]


def plant():
    total = E.name("w").index(E.name("i")).reduction("sum", "i", "I")
    return Definition(
        "Plant",
        True,
        [
            D.instance("cell", "Cell", [], 0),
            D.relation("balance", None, "tick", [("equality", E.name("cell.a"), total)], 1),
            D.clock("tick", E.quantity("1", E.name("s")), E.quantity("0", E.name("s")), 2),
        ],
        None,
        30,
    )


def test_module_built_node_by_node_prints_the_fixture():
    cell = Definition("Cell", False, cell_declarations(), None, 20)
    # Components and models are listed in any order; the printer orders them.
    module = Module([plant(), cell], [], [], [])
    expected = (FIXTURES / "cell.formatted.znt").read_text()
    assert module.source() == expected
    assert Module.parse("cell.znt", expected).source() == expected
    # Two modules from the same inputs are the same graph; a parsed one is not.
    assert module.same_graph(Module([plant(), cell], [], [], [], dimension_inputs=[]))
    assert not module.same_graph(Module.parse("cell.znt", expected))
    assert module.imports() == [] and module.check() is None


def refusal(call):
    with pytest.raises(ModuleError) as info:
        call()
    assert len(info.value.args) == 1
    return info.value.args[0]


def eq(left, right):
    return ("equality", left, right)


DECLARATION_REFUSALS = [
    (lambda: D.support("2v", None, "a.b", 0), "boundary parent support slot `a.b` is not an Zentar identifier"),
    (lambda: D.support("2v", 3, None, 0), "support slot `2v` is not an Zentar identifier"),
    (lambda: D.support("v", 3, "p", 0), "support needs exactly one volume dimension or boundary parent"),
    (lambda: D.support("v", None, None, 0), "support needs exactly one volume dimension or boundary parent"),
    (lambda: D.complete_exterior("x", "a b", 0), "boundary parent support slot `a b` is not an Zentar identifier"),
    (lambda: D.clock("2c", n("1"), None, 0), "a clock needs both period and phase"),
    (lambda: D.clock("2c", None, None, 0), "required clock `2c` is not an Zentar identifier"),
    (lambda: D.clock("2c", n("1"), n("0"), 0), "Clock `2c` is not an Zentar identifier"),
    (lambda: D.property("2r", "", 0), "NamePath segment `` is not an Zentar identifier"),
    (lambda: D.property("2r", "lib.D", 0), "property requirement `2r` is not an Zentar identifier"),
    (lambda: D.scalar_port("2p", "Heat", 0), "component Port `2p` is not an Zentar identifier"),
    (lambda: D.field_port("f", "Heat", "a b", "S", 0), "boundary family member `a b` is not an Zentar identifier"),
    (lambda: D.field_port("f", "Heat", "a b", None, 0), "field-physical boundary support `a b` is not an Zentar identifier"),
    (lambda: D.field_port("f", "Heat", "e", "2S", 0), "boundary family support set `2S` is not an Zentar identifier"),
    (lambda: D.relation("2r", None, "2c", [], 0), "a Relation requires at least one equation"),
    (lambda: D.relation("r", None, None, [("Equality", a, a)], 0), "unknown mathematical condition kind"),
    (lambda: D.relation("2r", None, None, [eq(a, a)] * 257, 0), "relation exceeds the 256-condition limit"),
    (lambda: D.relation("r", None, "2c", [eq(a, a)], 0), "periodic Clock `2c` is not an Zentar identifier"),
    (lambda: D.relation("2r", None, None, [eq(a, a)], 0), "Relation `2r` is not an Zentar identifier"),
    (lambda: D.boundary_relation("r", "e", "2S", [eq(a, a)], 0), "boundary family support set `2S` is not an Zentar identifier"),
    (lambda: D.event("2e", a, "Rising", 0, 0), "invalid crossing direction"),
    (lambda: D.event("2e", a, "any", 0, 0), "event name `2e` is not an Zentar identifier"),
    (lambda: D.initial([], 0), "initial requires at least one equation"),
    (lambda: D.initial([(a, a)] * 257, 0), "initial equation count exceeds declaration limit"),
    (lambda: D.instance("h", "", [], 0), "NamePath segment `` is not an Zentar identifier"),
    (lambda: D.instance("h", "C", [("c", a)] * 257, 0), "binding count exceeds declaration limit"),
    (lambda: D.conserving_connection([p], 0), "a Connection requires at least two Port paths"),
    (lambda: D.conserving_connection([p, n("1")], 0), "Connection endpoint requires an exact declared Port selection"),
    (lambda: D.conserving_connection([p] * 257, 0), "connection exceeds 256 endpoints"),
    (lambda: D.boundary_connection([("1 bad", None)] * 257, None, False, 0), "connection exceeds 256 endpoints"),
    (lambda: D.boundary_connection([("f", ("e", "")), ("g", None)], None, False, 0), "boundary selector target `` is not an Zentar identifier"),
    (lambda: D.boundary_connection([("f", None), ("g", None), ("h", None)], None, True, 0), "a spatial-periodic Connection requires exactly two Ports"),
    (lambda: D.boundary_connection([("f", None), ("g", None)], ("e", "S"), True, 0), "a spatial-periodic connection cannot carry a family binder"),
    (lambda: D.boundary_connection([("2f", None), ("g", None)], ("e", "S"), True, 0), "NamePath segment `2f` is not an Zentar identifier"),
    (lambda: D.boundary_connection([("f", None), ("g", None)], None, False, 0), "a boundary Connection requires a family binder or selector"),
]


@pytest.mark.parametrize("call, message", DECLARATION_REFUSALS, ids=[r[1][:40] for r in DECLARATION_REFUSALS])
def test_declaration_refusals_in_check_order(call, message):
    assert refusal(call) == message


def test_declaration_limits_and_ordinals():
    assert D.relation("r", None, None, [eq(a, a)] * 256, 0) is not None
    assert D.support("v", 0, None, 4294967295) is not None
    assert D.support("v", 3, None, True) is not None
    for ordinal in (-1, 4294967296):
        with pytest.raises(OverflowError):
            D.support("v", 3, None, ordinal)
    with pytest.raises(OverflowError):
        D.support("v", 256, None, 0)
    with pytest.raises(TypeError):
        D.relation("r", None, None, [["equality", a, a]], 0)
    for sequence in ("ab",):
        with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
            D.conserving_connection(sequence, 0)
    with pytest.raises(TypeError):
        D.boundary_connection([("f", None), ("g", None)], None, 1, 0)
    assert D.boundary_connection([("f", None), ("g", None)], None, np.bool_(True), 0) is not None
    with pytest.raises(TypeError):
        D()


def test_definitions():
    periodic = D.boundary_connection([("f", None), ("g", None)], None, True, 0)
    assert Definition("M", True, [periodic], None, 0) is not None
    assert refusal(lambda: Definition("C", False, [periodic], None, 0)) == (
        "a spatial-periodic Connection belongs only to a closed Model"
    )
    assert refusal(lambda: Definition("2C", False, [], None, 0)) == "component `2C` is not an Zentar identifier"
    assert refusal(lambda: Definition("2C", True, [], None, 0)) == "model `2C` is not an Zentar identifier"
    many = [D.clock("c", None, None, 0)] * 257
    assert refusal(lambda: Definition("2C", False, many, None, 0)) == "definition exceeds 256 declarations"
    port = D.field_port("f", "Heat", "e", "ext", 0)
    assert Definition("C", False, [port], None, 4294967295) is not None
    empty_component = Definition("C", False, [], None, 0)
    empty_model = Definition("M", True, [], None, 1)
    assert Module([empty_component, empty_model], [], [], []).source() == (
        "public component C() {\n}\n\nmodel M() {\n}\n"
    )
    with pytest.raises(ValueError, match="^expected tuple of length 2, but got tuple of length 1$"):
        Definition("C", False, [], (empty_component,), 0)
    with pytest.raises(TypeError):
        Definition("C", False, [], [None, 0], 0)
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        Definition("C", False, "decls", None, 0)
    with pytest.raises(TypeError):
        Definition("C", 1, [], None, 0)
    with pytest.raises(OverflowError):
        Definition("C", False, [], None, -1)


def test_module_constructor_checks():
    assert refusal(lambda: Module([], [], [], [])) == (
        "a source document requires at least one top-level declaration"
    )
    with pytest.raises(TypeError):
        Module([], [], [], [], dimension_inputs=None)
    with pytest.raises(TypeError):
        Module([], [], [], [], None)
    with pytest.raises(TypeError):
        Module("defs", [], [], [])
    component = Definition("C", False, [], None, 0)
    assert Module([component] * 256, [], [], []) is not None
    assert refusal(lambda: Module([component] * 257, [], [], [])) == "module exceeds 256 definitions"
    with pytest.raises(TypeError):
        Module([component], [], [], [("F", "u", None, "q", None, False, 0)])


def test_typed_declarations():
    V, SR = Module.record_type("V"), _zentar.SpatialRegularity
    declarations = [
        D.parameter("k", V, n("2"), 0),
        D.field("w", V, "state", ("vol", SR.H1), "c", "field", 1),
        D.field("u", V, "variable", (None, SR.Unspecified), None, "input", 2),
        D.field("y", V, "variable", ("vol", SR.Unspecified), None, "output", 3),
        D.support("vol", 3, None, 4),
        D.clock("c", None, None, 5),
        D.field("v", V, "variable", (None, SR.Unspecified), None, "", 6),
        D.observable("o", V, "vol", E.name("v"), 7),
        D.coordinate("x", V, "vol", E.name("vol").index(n("0")), 8),
        D.alias("l", V, "vol", "c", E.name("v"), 9),
    ]
    text = Module([Definition("C", False, declarations, None, 0)], [], [], []).source()
    assert text == (
        "public component C(\n"
        "  parameter k: V = 2,\n"
        "  state w: V on vol in h1 at c,\n"
        "  input u: V,\n"
        "  output y: V on vol,\n"
        "  support vol: volume(ambient_dimension = 3),\n"
        "  clock c: periodic,\n"
        ") {\n"
        "  variable v: V;\n"
        "  observable o: V on vol = v;\n"
        "  coordinate x: V on vol from vol[0];\n"
        "  let l: V on vol at c = v;\n"
        "}\n"
    )


def test_typed_declaration_refusals():
    V, SR = Module.record_type("V"), _zentar.SpatialRegularity
    cases = [
        (lambda: D.field("2u", V, "State", ("a b", SR.H1), None, "x", 0), "invalid field role"),
        (lambda: D.field("2u", V, "state", ("a b", SR.H1), None, "x", 0), "unknown support `a b` is not an Zentar identifier"),
        (lambda: D.field("2u", V, "state", (None, SR.H1), "2c", "x", 0), "unknown clock `2c` is not an Zentar identifier"),
        (lambda: D.field("2u", V, "state", (None, SR.H1), None, "x", 0), "unknown `2u` is not an Zentar identifier"),
        (lambda: D.field("u", V, "state", (None, SR.H1), None, "x", 0), "invalid field declaration position"),
        (lambda: D.coordinate("x", V, "vol", E.name("vol").index(n("-1")), 0),
         "coordinate requires one factor name with an optional nonnegative literal axis"),
        (lambda: D.coordinate("x", V, "vol", E.call("f", [x]), 0),
         "coordinate requires one factor name with an optional nonnegative literal axis"),
        (lambda: D.parameter("2k", V, None, 0), "component Parameter `2k` is not an Zentar identifier"),
        (lambda: D.observable("2o", V, "2d", x, 0), "Observable `2o` is not an Zentar identifier"),
        (lambda: D.observable("o", V, "2d", x, 0), "Observable output support `2d` is not an Zentar identifier"),
        (lambda: D.alias("2l", V, "2s", None, x, 0), "let alias `2l` is not an Zentar identifier"),
    ]
    for call, message in cases:
        assert refusal(call) == message
    # Input with the state role is accepted here; the type slot takes only _AstType.
    assert D.field("u", V, "state", (None, SR.H1), None, "input", 0) is not None
    with pytest.raises(TypeError):
        D.field("u", "V", "state", (None, SR.H1), None, "", 0)
    with pytest.raises(TypeError):
        D.field("u", V, "state", (None, 1), None, "", 0)


def test_module_inputs_other_than_definitions():
    V = Module.record_type("V")
    body = x.binary("+", E.name("y"))
    module = Module(
        [],
        [("f", [("x", V, 1), ("y", V, 2)], V, body, 3)],
        [("Heat", "temperature", Module.record_type("K"), "flow", Module.record_type("W"), 4)],
        [],
        [("Speed", Module.record_type("m"), 5)],
    )
    assert module.source() == (
        "public dimension Speed = m;\n\n"
        "public connector Heat {\n  across temperature: K;\n  through flow: W;\n}\n\n"
        "operator f(input x: V, input y: V): V = x + y;\n"
    )
    formal = ("x", V, 0)
    cases = [
        (lambda: Module([], [("f", [], V, x, 0)], [], []), "a pure operator requires at least one formal"),
        (lambda: Module([], [("f", [formal, ("x", V, 1)], V, x, 0)], [], []), "duplicate pure operator formal `x`"),
        (lambda: Module([], [("2f", [("2x", V, 0)] * 257, V, x, 0)], [], []), "operator formal count exceeds 256"),
        (lambda: Module([], [("2f", [formal], V, x, 0)], [], []), "pure operator `2f` is not an Zentar identifier"),
        (lambda: Module([], [("f", [("2x", V, 0)], V, x, 0)], [], []),
         "pure operator formal `2x` is not an Zentar identifier"),
        (lambda: Module([], [], [("2H", "a", V, "b", V, 0)], []), "Connector `2H` is not an Zentar identifier"),
        (lambda: Module([], [], [("H", "a", V, "a", V, 0)], []), "Connector quantity names must be distinct"),
    ]
    for call, message in cases:
        assert refusal(call) == message
    assert Module([], [("f", [("x", V, 0), ("X", V, 1)], V, x, 4294967295)], [], []) is not None
    with pytest.raises(OverflowError):
        Module([], [("f", [formal], V, x, 4294967296)], [], [])
