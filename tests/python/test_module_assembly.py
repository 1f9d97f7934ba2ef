import pytest

from zentar import _zentar as z

real = z.ValueType.real


def state(name="u"):
    return z.Field(name, role=z.FieldRole.State)


def assembled(*declarations, name="M"):
    return z._module_from_declarations(name, *declarations)


def refusal(*declarations):
    with pytest.raises(z.ValidationError) as info:
        assembled(*declarations)
    return info.value


def test_assembles_every_kind_of_declaration():
    mode = z.Enum("Mode", members=["on", "off"])
    s = z.FiniteSpace("S", labels=["x", "y"])
    p = z.FiniteSpace.product("P", s, s)
    i = z.IndexSet("I", extent=3)
    body = z.Domain.box("body", (0, 1))
    u = z.Field("u", role=z.FieldRole.State, domain=body)
    k = z.Parameter("k", value=2.5)
    heat = z.PhysicalDomain(
        "heat", across_name="T", across_type=real(), through_name="Q", through_type=real()
    )
    a, b = z.ConservingPort("a", domain=heat), z.ConservingPort("b", domain=heat)
    o = z.Observable("o", value_type=real(), expression=u * k)
    declarations = (
        mode, s, p, i, body, u, k, heat, a, b, z.connect(a, b), o,
        z.Relation("r", equations=[(z.derivative(u), -k * u)]),
        z.Initial((u, 1)),
    )
    source = assembled(*declarations).source()
    for text in (
        "enum Mode { on, off }",
        "space S = orthonormal(x, y);",
        "space P = product(S, S);",
        "public model M() {",
        "indexset I = range(3);",
        "domain body = box(0, 1);",
        "parameter k: 1 = 2.5;",
        "domain heat = scalar_physical(across T: 1, through Q: 1);",
        "port a: heat;",
        "connect a, b;",
        "observable o: 1 = u * k;",
        "derivative(u) = -k * u;",
        "u = 1;",
    ):
        assert text in source, text
    assert assembled().source().startswith("public model M() {")


def test_argument_refusals_come_before_any_declaration_is_read():
    with pytest.raises(ValueError, match="^Module exceeds 256 declarations$"):
        assembled(*["x"] * 257)
    for stranger in ("u", 1, z.BoundarySide.Lower, z.Dimension()):
        with pytest.raises(TypeError, match="^Module arguments must be model declaration objects$"):
            assembled(state(), stranger)
    with pytest.raises(TypeError):
        z._module_from_declarations(1)


def test_references_resolve_by_identity_not_by_name():
    u, same_name = state(), state()
    error = refusal(u, z.Relation("r", equations=[(same_name, 0)]))
    assert "references foreign or omitted Field `u`" in str(error)
    assert list(error.diagnostics[0].graph_path) == ["M", "r"]
    # A boundary's parent is the very Domain it was made from, copies included.
    body = z.Domain.box("body", (0, 1))
    face = body.boundary("face", axis=0, side=z.BoundarySide.Lower)
    assert "domain face" in assembled(face.parent, face).source()
    assert "ZT0603" in str(refusal(z.Domain.box("body", (0, 1)), face))
    s = z.FiniteSpace("S", labels=["x"])
    product = z.FiniteSpace.product("P", s, s)
    assert "product factor references an omitted or foreign atomic declaration" in str(
        refusal(z.FiniteSpace("S", labels=["x"]), product)
    )
    assert "space P" in assembled(product.factors[0], product).source()


def test_module_rules_are_checked_at_assembly():
    heat = z.PhysicalDomain(
        "heat", across_name="T", across_type=real(), through_name="T", through_type=real()
    )
    assert "physical quantity names must be distinct valid Zentar Language identifiers" in str(
        refusal(heat)
    )
    assert "equation group requires at least one equation" in str(refusal(z.Initial()))
    bad_name = z.Field("1u", role=z.FieldRole.State)
    assert "is not an Zentar Language identifier" in str(refusal(bad_name))
    ok = z.PhysicalDomain(
        "heat", across_name="T", across_type=real(), through_name="Q", through_type=real()
    )
    a = z.ConservingPort("a", domain=ok)
    assert "conserving Connection requires at least two Ports" in str(refusal(ok, a, z.connect(a)))


def test_shared_limits():
    u = state()
    error = refusal(u, z.Relation("r", equations=[(u, 0)] * 65537))
    assert str(error) == "ZT0603: native equation group exceeds the shared member limit"
    assert list(error.diagnostics[0].graph_path) == ["M", "declarations"]
    assembled(u, z.Relation("r", equations=[(u, 0)] * 65536))

    # Balanced sums of 2^(n+1) - 1 nodes stay far below the depth limit.
    def tree(levels):
        e = u
        for _ in range(levels):
            e = e + e
        return e

    observables = [
        z.Observable(name, value_type=real(), expression=tree(levels))
        for name, levels in (("a", 18), ("b", 17), ("c", 16))
    ]  # 524287 + 262143 + 131071 nodes
    filler = z.Relation("r", equations=[(u, 0)] * 41249)  # 82498 nodes
    one = z.Observable("one", value_type=real(), expression=u)
    exactly = (u, *observables, filler, one)  # 1000000 nodes
    assembled(*exactly)
    error = refusal(*exactly, z.Observable("two", value_type=real(), expression=u))
    assert str(error) == "ZT0603: native module exceeds the shared expression node limit"
    assert list(error.diagnostics[0].graph_path) == ["M", "declarations"]


def test_assembled_modules_are_closed_and_inputs_unchanged():
    u = state()
    relation = z.Relation("r", equations=[(u, 0)])
    module = assembled(u, relation)
    with pytest.raises(z.ModuleError, match="^a closed native Module is immutable$"):
        module.with_space("S", ["x"], 0)
    assert assembled(u, relation).source() == module.source()
    assert len(relation.equations) == 1


# ---- notation islands ------------------------------------------------------------


def test_notation_canonical_text():
    n = z.Notation("@{x_1}")
    assert n.canonical == str(n) == "@{x_{1}}"
    assert n.canonical.startswith("@{") and n.canonical.endswith("}")
    assert z.Notation(n.canonical).canonical == n.canonical
    # Equality and hash are those of plain objects.
    assert n != z.Notation("@{x_1}") and n == n and hash(n) == hash(n)
    assert repr(n).startswith("<zentar._zentar.Notation object at ")


@pytest.mark.parametrize(
    "island, message",
    [
        ("x_1", "notation requires one complete `@{...}` island at notation bytes 0..3"),
        ("@{x", "notation requires one complete `@{...}` island at notation bytes 0..3"),
        ("", "notation requires one complete `@{...}` island at notation bytes 0..0"),
        ("@{" + "x" * 1022 + "}", "notation exceeds the 1024-byte limit at notation bytes 0..1025"),
        ("@{x}y}", "notation contains more than one symbol at notation bytes 4..5"),
    ],
)
def test_notation_refusals(island, message):
    with pytest.raises(ValueError) as info:
        z.Notation(island)
    assert str(info.value) == message


def test_notation_length_bound_is_inclusive():
    with pytest.raises(ValueError) as info:
        z.Notation("@{" + "x" * 1021 + "}")
    assert "1024-byte" not in str(info.value)
    with pytest.raises(TypeError):
        z.Notation(b"@{x}")
