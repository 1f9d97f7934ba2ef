import pytest

from zentar import _zentar as z

V, Dimension = z.ValueType, z.Dimension
RANK = "mathematical type exceeds source nesting or spatial-rank limits"
COMPONENTS = "source type exceeds the 65536-component limit"
ENUM_ABSENT = "enum is absent from lexical declaration scope"
INDEX_ABSENT = "index set is absent from the lexical declaration scope"
COUNT_ABSENT = "count space is absent from lexical declaration scope"
BASIS_ABSENT = "finite basis is absent from lexical declaration scope"


def nominal(value_type, spaces=(), sets=(), enums=()):
    return z._nominal_type(value_type, list(spaces), list(sets), list(enums)).source


@pytest.mark.parametrize(
    "value_type, text",
    [
        (V.boolean(), "bool"),
        (V.integer(), "integer"),
        (V.real(), "1"),
        (V.real(Dimension(length=1)), "m"),
        (V.complex(Dimension(length=1)), "complex<m>"),
        (V.vector(V.real(), 3), "vector<1, 3>"),
        (V.tensor(V.real(), 2, 3), "tensor<1, 2, 3>"),
        (V.array(V.array(V.integer(), 3), 4), "array<array<integer, 3>, 4>"),
        # The outermost array axis is the outermost wrapper around the spatial part.
        (V.array(V.vector(V.real(Dimension(time=-1)), 2), 5), "array<vector<s ^ -1, 2>, 5>"),
        (V.vector(V.real(), 65536), "vector<1, 65536>"),
    ],
)
def test_to_znt_writes_the_canonical_type(value_type, text):
    assert value_type.to_znt() == text
    # With no declaration to name, both entry points write the same text.
    assert nominal(value_type) == text


def test_to_znt_of_a_derived_unit_parses_back_to_the_same_type_text():
    t = V.real(Dimension(mass=1, length=-1, time=-2))
    text = t.to_znt()
    assert text and text == nominal(t)
    module = z._AstModule.parse("u.znt", f"public model M() {{ parameter k: {text} = 1; }}")
    assert f"parameter k: {text} = 1;" in module.source()


def test_to_znt_refuses_source_limits_rank_first():
    with pytest.raises(ValueError, match=f"^{RANK}$"):
        V.tensor(V.real(), 1, 1, 1, 1, 1).to_znt()
    with pytest.raises(ValueError, match=f"^{COMPONENTS}$"):
        V.vector(V.real(), 70000).to_znt()
    deep = V.integer()
    for _ in range(256):
        deep = V.array(deep, 1)
    with pytest.raises(ValueError, match=f"^{RANK}$"):
        deep.to_znt()


def test_to_znt_refuses_every_nominal_part():
    s = z.FiniteSpace("S", labels=["x", "y"])
    cells = z.IndexSet("Cells", extent=3)
    mode = z.Enum("Mode", members=["on", "off"])
    cases = [
        (mode.value_type, ENUM_ABSENT),
        (V.index(cells), INDEX_ABSENT),
        (V.counts(s), COUNT_ABSENT),
        (V.coordinates(V.real(), s), BASIS_ABSENT),
        (V.linear_map(V.real(), s, s), BASIS_ABSENT),
    ]
    for value_type, message in cases:
        with pytest.raises(ValueError, match=f"^{message}$"):
            value_type.to_znt()
        with pytest.raises(ValueError, match=f"^{message}$"):
            nominal(value_type)


def test_nominal_type_names_declarations_by_identity():
    s, t = z.FiniteSpace("S", labels=["x", "y"]), z.FiniteSpace("T", labels=["a", "b", "c"])
    cells = z.IndexSet("Cells", extent=3)
    mode = z.Enum("Mode", members=["on", "off"])
    assert nominal(V.index(cells), sets=[(cells, "Cells")]) == "index<Cells>"
    # The first of two names wins; an equal-looking declaration is another one.
    assert nominal(V.index(cells), sets=[(cells, "A"), (cells, "B")]) == "index<A>"
    twin = z.IndexSet("Cells", extent=3)
    with pytest.raises(ValueError, match=f"^{INDEX_ABSENT}$"):
        nominal(V.index(cells), sets=[(twin, "Cells")])
    assert nominal(mode.value_type, enums=[(mode, "lib.Mode")]) == "lib.Mode"
    assert nominal(V.counts(s), spaces=[(s, "S")]) == "counts<S>"
    assert nominal(V.coordinates(V.real(), s, dual=True), spaces=[(s, "Basis")]) == (
        "coordinates<1, dual<Basis>>"
    )
    assert nominal(
        V.linear_map(V.real(Dimension(length=1)), s, t, target_dual=True),
        spaces=[(t, "T"), (s, "S")],
    ) == "map<m, S, dual<T>>"
    # Kinds are kept apart: a space listed as nothing but a space names no set.
    with pytest.raises(ValueError, match=f"^{COUNT_ABSENT}$"):
        nominal(V.counts(s), sets=[(cells, "S")], enums=[(mode, "S")])


def test_a_product_basis_is_named_only_by_the_product_itself():
    a, b = z.FiniteSpace("A", labels=["x", "y"]), z.FiniteSpace("B", labels=["u"])
    p = z.FiniteSpace.product("P", a, b)
    coordinates = V.coordinates(V.real(), p)
    with pytest.raises(ValueError, match=f"^{BASIS_ABSENT}$"):
        nominal(coordinates, spaces=[(a, "A"), (b, "B")])
    assert nominal(coordinates, spaces=[(a, "A"), (p, "P")]) == "coordinates<1, P>"
    assert nominal(V.coordinates(V.real(), p, dual=True), spaces=[(p, "P")]) == (
        "coordinates<1, dual<P>>"
    )
    # The factors' order matters: the reversed product is another basis.
    q = z.FiniteSpace.product("Q", b, a)
    with pytest.raises(ValueError, match=f"^{BASIS_ABSENT}$"):
        nominal(coordinates, spaces=[(q, "Q")])


def test_nominal_type_scalar_part_refusals_come_before_the_basis():
    s = z.FiniteSpace("S", labels=["x"])
    # An integer component needs no dimension; a scalar part that cannot be
    # written fails with its own message before the basis is looked up.
    assert nominal(V.coordinates(V.integer(), s), spaces=[(s, "S")]) == "coordinates<integer, S>"
    assert nominal(V.coordinates(V.complex(), s), spaces=[(s, "S")]) == "coordinates<complex<1>, S>"


def test_nominal_type_names_and_arguments():
    cells = z.IndexSet("Cells", extent=2)
    assert nominal(V.index(cells), sets=[(cells, "a.b")]) == "index<a.b>"
    for bad, segment in (("1x", "1x"), ("", ""), ("a..b", "")):
        with pytest.raises(ValueError, match=f"^NamePath segment `{segment}` is not an Zentar identifier$"):
            nominal(V.real(), sets=[(cells, bad)])
    # Names are checked before the type's own limits.
    with pytest.raises(ValueError, match="^NamePath segment"):
        nominal(V.vector(V.real(), 70000), sets=[(cells, "1x")])

    def type_error(call, argument):
        with pytest.raises(TypeError) as info:
            call()
        assert any(f"`{argument}`" in note for note in getattr(info.value, "__notes__", []))

    type_error(lambda: z._nominal_type(V.real(), "S", [], []), "spaces")
    type_error(lambda: z._nominal_type(V.real(), [(cells, "S")], [], []), "spaces")
    type_error(lambda: z._nominal_type(V.real(), [], [(cells, 1)], []), "sets")
    type_error(lambda: z._nominal_type(V.real(), [], [[cells, "S"]], []), "sets")
    type_error(lambda: z._nominal_type("real", [], [], []), "value_type")
    with pytest.raises(ValueError) as info:
        z._nominal_type(V.real(), [], [], [(cells,)])
    assert any("`enums`" in note for note in info.value.__notes__)
    with pytest.raises(TypeError):
        z._nominal_type(V.real(), [], [])
    result = z._nominal_type(value_type=V.real(), spaces=(), sets=(), enums=())
    assert type(result) is z._AstType and result.source == "1"
