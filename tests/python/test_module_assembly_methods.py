import pytest

from zentar import _zentar as z

M = z._AstModule
ModuleError = z.ModuleError
K = M.record_type("K")


def contract(module=None, name="Density", ordinal=0):
    return M.with_contract(module, name, K, ([("T", K)], "value_only", None), ordinal)


def closed_module():
    return z._module_from_declarations("M", z.Field("u", role=z.FieldRole.State))


# ---- with_material ------------------------------------------------------------------


def test_with_material_adds_one_public_composition():
    base = contract()
    steel = base.with_material("Steel", [("density", "props.SteelDensity", 5), ("cp", "Cp", 6)], 3)
    text = steel.source()
    assert "material composition Steel {" in text
    assert "  property density = props.SteelDensity;\n  property cp = Cp;\n" in text
    # The receiver is unchanged and the result is open for further edits.
    assert "material" not in base.source()
    both = steel.with_material("Copper", (("density", "props.Cu", 7),), 4)
    assert both.source().index("Steel") < both.source().index("Copper")


@pytest.mark.parametrize(
    "properties, error, message",
    [
        ([], ModuleError, "material composition requires a property"),
        ([("density", "a..b", 0)], ModuleError, "NamePath segment `` is not an Zentar identifier"),
        ([("1d", "p", 0)], ModuleError, None),
        ("density", TypeError, None),
        (5, TypeError, None),
        ([["density", "p", 0]], TypeError, None),
        ([("density", "p")], ValueError, None),
        ([("density", "p", -1)], OverflowError, None),
    ],
)
def test_with_material_refusals(properties, error, message):
    with pytest.raises(error) as info:
        contract().with_material("Steel", properties, 0)
    if message is not None:
        assert str(info.value) == message
    if error is not ModuleError:
        assert any("`properties`" in note for note in info.value.__notes__)


def test_with_material_checks_arguments_and_references_before_the_module():
    closed = closed_module()
    # Conversion and reference parsing come first, then the closed module.
    with pytest.raises(TypeError):
        closed.with_material("Steel", "density", 0)
    with pytest.raises(ModuleError, match="^NamePath segment"):
        closed.with_material("Steel", [("density", "1p", 0)], 0)
    with pytest.raises(ModuleError, match="^a closed native Module is immutable$"):
        closed.with_material("Steel", [("density", "p", 0)], 0)
    with pytest.raises(ModuleError, match="material composition `1S` is not an Zentar identifier"):
        contract().with_material("1S", [("density", "p", 0)], 0)


# ---- metadata -----------------------------------------------------------------------


def test_metadata_attaches_documentation_and_notation_by_ordinal():
    base = contract(contract(name="Heat", ordinal=7), ordinal=3)
    documented = base.metadata(3, "Mass per volume.", z.Notation("@{x_1}"))
    text = documented.source()
    assert "/// Mass per volume." in text
    assert text.index("Mass per volume.") > text.index("contract Heat")
    assert z.Notation("@{x_1}").canonical in text
    assert base.source() != text and "///" not in base.source()
    # None clears what was attached; both may be given as None.
    assert documented.metadata(3, None, None).source() == base.source()


def test_metadata_refusals():
    base = contract(ordinal=3)
    with pytest.raises(ModuleError, match="^metadata needs one exact declaration owner$"):
        base.metadata(4, "doc", None)
    # Two declarations at one range leave no exact owner either.
    with pytest.raises(ModuleError, match="^metadata needs one exact declaration owner$"):
        contract(base, name="Other", ordinal=3).metadata(3, "doc", None)
    base.metadata(3, "x" * 16384, None)
    with pytest.raises(ModuleError, match="^documentation exceeds 16384 bytes$"):
        base.metadata(3, "x" * 16385, None)
    with pytest.raises(TypeError) as info:
        base.metadata(3, None, "@{x_1}")
    assert any("`notation`" in note for note in info.value.__notes__)
    with pytest.raises(OverflowError):
        base.metadata(-1, None, None)
    with pytest.raises(TypeError):
        base.metadata(3, None)
    with pytest.raises(ModuleError, match="^a closed native Module is immutable$"):
        closed_module().metadata(0, None, None)


def test_the_last_ordinal_gives_an_empty_range_that_metadata_finds():
    top = 4294967295
    material = contract().with_material("Steel", [("density", "p", 1)], top)
    assert "material composition Steel" in material.metadata(top, "Steel.", None).source()
    with pytest.raises(OverflowError):
        contract().with_material("Steel", [("density", "p", 0)], top + 1)
