# Everything the builders accept prints as text that parses back to the same
# graph: names spelled with reserved words, boxes without axes or with
# non-finite bounds and calls of structured forms are refused when they are
# built, and the printed text keeps negative zeros, line feeds and stray
# documentation as they read back.

import math

import pytest

from zentar import _zentar as z

E, D = z._AstExpression, z._AstDeclaration
Definition, Module = z._AstDefinition, z._AstModule
ModuleError, ValidationError = z.ModuleError, z.ValidationError
real = z.ValueType.real

RESERVED = ["if", "then", "else", "case", "not", "true", "false"]


def reserved(word):
    return f"`{word}` is a reserved word of the Zentar Language"


def reparsed(text):
    """The module parsed from `text`, checked to print `text` again."""
    module = Module.parse("m.znt", text)
    assert module.source() == text
    return module


def assembled(*declarations, name="M"):
    return z._module_from_declarations(name, *declarations)


# Every kind of native declaration that carries a name, with the name taken
# from `w`; the module is assembled, which is where native names are checked.
NATIVE_NAMES = {
    "Parameter": lambda w: [z.Parameter(w, value=1.0)],
    "Field": lambda w: [z.Field(w, role=z.FieldRole.State)],
    "Observable": lambda w: [z.Observable(w, value_type=real(), expression=z.Parameter("k", value=1.0))],
    "Domain": lambda w: [z.Domain.box(w, (0, 1))],
    "Relation": lambda w: [z.Relation(w, equations=[(z.Parameter("k", value=1.0), 1)])],
}


@pytest.mark.parametrize("word", RESERVED)
@pytest.mark.parametrize("kind", sorted(NATIVE_NAMES))
def test_native_declarations_refuse_reserved_names(kind, word):
    with pytest.raises(ValidationError) as info:
        assembled(*NATIVE_NAMES[kind](word))
    assert f"declaration name {reserved(word)}" in str(info.value)


@pytest.mark.parametrize("word", RESERVED)
def test_other_native_names_refuse_reserved_words(word):
    with pytest.raises(ValidationError) as info:
        assembled(name=word)
    assert f"native model name {reserved(word)}" in str(info.value)
    # Nominal declarations check their names when they are made.
    for make in (lambda: z.Enum(word, members=["on"]), lambda: z.Enum("Mode", members=["on", word]),
                 lambda: z.FiniteSpace("S", labels=["x", word]), lambda: z.IndexSet(word, extent=2)):
        with pytest.raises(ValueError) as info:
            make()
        assert str(info.value) == f"NamePath segment {reserved(word)}"
    with pytest.raises(ValidationError) as info:
        assembled(z.PhysicalDomain("heat", across_name=word, across_type=real(),
                                   through_name="Q", through_type=real()))
    assert "physical quantity names must be distinct valid" in str(info.value)


AST_BUILDERS = [
    (lambda w: E.name(w), "NamePath segment"),
    (lambda w: E.name("a." + w), "NamePath segment"),
    (lambda w: E.call(w, [E.name("x")]), "NamePath segment"),
    (lambda w: D.clock(w, None, None, 1), "required clock"),
    (lambda w: D.scalar_port(w, "Heat", 3), "component Port"),
    (lambda w: D.alias(w, None, None, None, E.name("x"), 6), "let alias"),
    (lambda w: D.relation(w, None, None, [("equality", E.name("a"), E.name("b"))], 7), "Relation"),
    (lambda w: D.instance(w, "lib.Heater", [], 12), "instance"),
]


@pytest.mark.parametrize("word", RESERVED)
@pytest.mark.parametrize("build, role", AST_BUILDERS)
def test_syntax_tree_builders_refuse_reserved_names(build, role, word):
    with pytest.raises(ModuleError) as info:
        build(word)
    assert str(info.value) == f"{role} {reserved(word)}"


@pytest.mark.parametrize("callee", ["min", "max", "pullback", "jacobian_determinant",
                                    "volume_jacobian", "map_orientation"])
def test_calls_of_structured_forms_are_refused(callee):
    with pytest.raises(ModuleError) as info:
        E.call(callee, [E.name("x")])
    assert str(info.value) == f"{callee} requires structured bindings"


def test_calls_without_arguments_are_refused_but_for_time_and_boundaries():
    for names in (None, []):
        with pytest.raises(ModuleError) as info:
            E.call("f", [], names)
        assert str(info.value) == "operator call requires at least one argument"
    for callee in ("time", "boundaries"):
        text = Module([Definition("C", False, [D.relation(
            "r", None, None, [("equality", E.name("a"), E.call(callee, []))], 0)], None, 0)],
            [], [], []).source()
        assert f"a = {callee}();" in text
        reparsed(text)


@pytest.mark.parametrize("bounds, message", [
    ((), "a Cartesian box requires at least one coordinate pair"),
    (((0, math.nan),), "Cartesian coordinate must be a finite f64"),
    (((0, 1), (-math.inf, 1)), "Cartesian coordinate must be a finite f64"),
])
def test_boxes_that_cannot_be_printed_are_refused(bounds, message):
    with pytest.raises(ValidationError) as info:
        assembled(z.Domain.box("body", *bounds))
    assert message in str(info.value)


# Names that are keywords somewhere in the language, but never where an
# operand begins: they stay valid names and round-trip.
@pytest.mark.parametrize("word", ["sum", "min", "and", "or", "model", "parameter", "box", "If"])
def test_built_modules_print_text_that_parses_back(word):
    body = z.Domain.box("body", (-0.0, 1), (0.5, 2**53))
    k = z.Parameter(word, value=2.5)
    u = z.Field("u", role=z.FieldRole.State, domain=body)
    declarations = (
        z.Enum("Mode", members=["on", "off"]), z.FiniteSpace("S", labels=["x", "y"]),
        z.IndexSet("I", extent=3), body, u, k,
        z.Observable("o", value_type=real(), expression=u * k + k),
        z.Relation("r", equations=[(z.derivative(u), -k * u)]), z.Initial((u, 1)),
    )
    text = assembled(*declarations).source()
    assert "box(-0, 1, 0.5, 9007199254740992)" in text
    once = reparsed(text)
    assert once.same_graph(Module.parse("m.znt", once.source()))


def test_negative_zero_bounds_round_trip():
    text = "model M() {\n  domain body = box(-0, 1, 0, -0);\n}\n"
    assert reparsed(text).same_graph(Module.parse("m.znt", text))


@pytest.mark.parametrize("source, expected", [
    ("model A() {}\n/// d1\n/// d2\n", "model A() {\n}\n/// d1\n/// d2\n"),
    ("model A() {}\r\n// c1\r\nmodel B() {} // t\r\n",
     "model A() {\n}\n\n// c1\nmodel B() {\n} // t\n"),
    ("/// doc\r\nmodel A() {}\r\n/// d1\r\n\r\n/// d2\r\n",
     "/// doc\nmodel A() {\n}\n/// d1\n/// d2\n"),
])
def test_formatted_text_uses_line_feeds_and_ends_in_one(source, expected):
    assert Module.parse("m.znt", source).source() == expected
    reparsed(expected)
