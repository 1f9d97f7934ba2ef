import pytest

from zentar import _zentar

E, D = _zentar._AstExpression, _zentar._AstDeclaration
F, Definition, Module = _zentar._AstFormulation, _zentar._AstDefinition, _zentar._AstModule
V, Dimension = _zentar.ValueType, _zentar.Dimension
SR, ModuleError = _zentar.SpatialRegularity, _zentar.ModuleError

WEAK_LIMIT = "weak form exceeds the 8-item inventory limit"
HARMONIC_LIMIT = "harmonic form exceeds the definition inventory limit"
TEST_DIMENSION = "test dimension requires a real scalar type"

u, w, one = E.name("u"), E.name("w"), E.number("1")
T = Module.record_type("V")


def refusal(call):
    with pytest.raises(ModuleError) as info:
        call()
    assert len(info.value.args) == 1
    return info.value.args[0]


def notes(error):
    return getattr(error, "__notes__", [])


def make_test(dimension=None, regularity=None, name="v"):
    return (name, "u", [], V.real() if dimension is None else dimension, regularity)


def weak(relations=("r",), tests=None, equations=None):
    return F.weak(
        "wk",
        list(relations),
        [make_test()] if tests is None else tests,
        [(u, one)] if equations is None else equations,
    )


def amplitude(name="U", unknown="u"):
    return (name, unknown, T, "D")


def harmonic(amplitudes=None, excitations=()):
    return F.harmonic(
        "resp", ["r"], w, list(excitations), [amplitude()] if amplitudes is None else amplitudes
    )


def model(form, *declarations):
    body = [
        D.relation("r", None, None, [("equality", u, E.number("0"))], 0),
        D.field("u", T, "variable", (None, SR.Unspecified), None, "", 1),
        *declarations,
    ]
    return Definition("M", True, body, form, 0)


def test_weak_inventory_limits_apply_before_tests_are_examined():
    assert weak(["r"] * 8, [make_test(name=f"v{i}") for i in range(8)], [(u, one)] * 8) is not None
    # Every test below would be refused if examined.
    bad = make_test(V.integer())
    for relations, tests, equations in [
        (["r"] * 9, [bad], []),
        ([], [bad] * 9, []),
        ([], [bad], [(u, one)] * 9),
    ]:
        assert refusal(lambda: weak(relations, tests, equations)) == WEAK_LIMIT
    assert weak([], [], []) is not None


@pytest.mark.parametrize(
    "dimension",
    [
        V.integer(),
        V.complex(),
        V.boolean(),
        V.vector(V.real(), 3),
        V.array(V.real(), 2),
        V.tensor(V.real(), 2, 2),
    ],
    ids=repr,
)
def test_test_dimension_must_be_a_real_scalar(dimension):
    assert refusal(lambda: weak(tests=[make_test(), make_test(dimension)])) == TEST_DIMENSION


def test_harmonic_inventory_limits_apply_before_amplitudes_are_converted():
    assert harmonic([amplitude(f"U{i}") for i in range(256)]) is not None
    assert harmonic(excitations=[("f", one)] * 256) is not None
    bad = amplitude("2U")
    assert refusal(lambda: harmonic([bad] * 257)) == HARMONIC_LIMIT
    assert refusal(lambda: harmonic([bad], [("f", one)] * 257)) == HARMONIC_LIMIT
    assert refusal(lambda: F.harmonic("h", ["r"] * 257, w, [], [bad])) == HARMONIC_LIMIT


def test_harmonic_amplitude_names_are_checked_but_excitation_names_are_not():
    assert refusal(lambda: harmonic([amplitude("2U")])) == "unknown `2U` is not an Zentar identifier"
    assert refusal(lambda: harmonic([amplitude("U", "u")] + [("U", "u", T, "a b")])) == (
        "unknown support `a b` is not an Zentar identifier"
    )
    assert harmonic(excitations=[("2U", one)]) is not None


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: weak(tests=[list(make_test())]), "tests"),
        (lambda: weak(tests=[make_test(regularity=3)]), "tests"),
        (lambda: weak(tests=[make_test(dimension=Dimension())]), "tests"),
        (lambda: weak(tests=[("v", "u", "left", V.real(), None)]), "tests"),
        (lambda: weak(equations=[[u, one]]), "equations"),
        (lambda: weak(equations=[(u, 1)]), "equations"),
        (lambda: F.weak("wk", "r", [], []), "relations"),
        (lambda: harmonic(excitations=[["f", one]]), "excitations"),
        (lambda: harmonic([list(amplitude())]), "amplitudes"),
        (lambda: harmonic([("U", "u", T, None)]), "amplitudes"),
        (lambda: F.harmonic("h", ["r"], 1.0, [], [amplitude()]), "angular_frequency"),
        (lambda: F.weak(None, [], [], []), "name"),
    ],
)
def test_argument_shapes_are_refused_by_the_binding(call, parameter):
    with pytest.raises(TypeError) as caught:
        call()
    assert any(f"`{parameter}`" in note for note in notes(caught.value))


def test_formulation_class_surface():
    with pytest.raises(TypeError):
        F()
    assert F.__doc__ is None
    assert weak(tests=[make_test(regularity=None)]) is not None
    # Keyword arguments are accepted.
    assert F.weak(name="wk", relations=["r"], tests=[make_test()], equations=[(u, one)]) is not None


def test_definition_with_formulations_round_trips_through_the_parser():
    tests = [
        ("v", "u", ["left", "right"], V.real(Dimension(length=1, time=-2)), "h1"),
        ("q", "u", [], V.real(), None),
    ]
    weak_form = F.weak("wk", ["r"], tests, [(u, one)])
    resp = harmonic(excitations=[("f", one)])
    module = Module([model((weak_form, 5)), Definition("C", False, [], (resp, 2), 0)], [], [], [])
    text = module.source()
    assert text == (
        "public component C() {\n"
        "  form resp for r {\n"
        "    harmonic(angular_frequency = w, convention = negative_exponential, "
        "normalization = peak);\n"
        "    excitation f = 1;\n"
        "    amplitude U: V on D for u;\n"
        "  }\n"
        "}\n"
        "\n"
        "model M() {\n"
        "  relation r {\n"
        "    u = 0;\n"
        "  }\n"
        "  variable u: V;\n"
        "  form wk for r {\n"
        "    test v: m * s ^ -2 for u in h1 zero_on left, right;\n"
        "    test q: 1 for u;\n"
        "    u = 1;\n"
        "  }\n"
        "}\n"
    )
    assert Module.parse("wk.znt", text).source() == text
    # The formulation is copied: it still serves another definition.
    assert model((weak_form, 0)) is not None


@pytest.mark.parametrize(
    "form, message",
    [
        (lambda: weak([], [], []), "Formulation requires an equality"),
        (lambda: weak(tests=[]), "weak Formulation requires a test"),
        (lambda: weak(relations=[]), "Formulation requires a Relation"),
        (lambda: weak(relations=["2r"]), "Formulation Relation `2r` is not an Zentar identifier"),
        (lambda: weak(tests=[make_test(name="2v")]), "test function `2v` is not an Zentar identifier"),
        (lambda: harmonic([]), "harmonic request requires amplitude mappings"),
        (lambda: harmonic(excitations=[("2f", one)]), "harmonic input `2f` is not an Zentar identifier"),
        (lambda: F.weak("2w", ["r"], [make_test()], [(u, one)]), "Formulation `2w` is not an Zentar identifier"),
    ],
)
def test_definition_checks_its_formulation(form, message):
    made = form()
    assert refusal(lambda: model((made, 0))) == message


def test_definition_form_argument_shapes():
    form = weak()
    with pytest.raises(TypeError) as caught:
        model((Definition("C", False, [], None, 0), 0))
    assert "_AstFormulation" in str(caught.value)
    assert any("`form`" in note for note in notes(caught.value))
    with pytest.raises(TypeError):
        model([form, 0])
    with pytest.raises(ValueError, match="^expected tuple of length 2, but got tuple of length 1$"):
        model((form,))
    for ordinal in (-1, 2**32):
        with pytest.raises(OverflowError):
            model((form, ordinal))
    assert model((form, 2**32 - 1)) is not None
