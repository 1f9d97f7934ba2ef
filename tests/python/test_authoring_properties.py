import pathlib

import pytest

from zentar import _zentar

E, M = _zentar._AstExpression, _zentar._AstModule
ModuleError = _zentar.ModuleError
FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "authoring"
K, Pa, Density = M.record_type("K"), M.record_type("Pa"), M.record_type("Density")
g = E.name("g")


def test_contract_and_releases_print_the_fixture():
    base = M.with_contract(None, "Density", Density, ([("T", K), ("p", Pa)], "first_partials", "main"), 0)
    assert base.source().startswith("public property contract Density(input T: K, input p: Pa)")
    water = M.with_release(
        base,
        "Water",
        "Density",
        (g, E.number("1000"), E.number("1")),
        ("ref.book", "cc.by"),
        (E.name("T").binary(">=", E.number("250")), "reject", "main"),
        1,
    )
    table = M.with_table_release(
        water,
        "Table",
        "Density",
        ("assets.water", "T", E.name("K"), E.name("kgm3"), E.number("273"), E.number("373")),
        ("ref.table", "cc.zero", "main"),
        2,
    )
    expected = (FIXTURES / "properties.formatted.znt").read_text()
    assert table.source() == expected
    # The receivers are unchanged; the result parses back to the same text.
    assert "release" not in base.source()
    assert M.parse("p.znt", expected).source() == expected


PROPERTY_REFUSALS = [
    (lambda: M.with_contract(None, "C", Density, ([], "first_partials", None), 0),
     "constant contract has no independent inputs"),
    (lambda: M.with_contract(None, "C", Density, ([("a", K), ("a", K)], "value_only", None), 0),
     "duplicate property input"),
    (lambda: M.with_contract(None, "2C", Density, ([], "Value_only", None), 0),
     "unsupported property derivative profile"),
    (lambda: M.with_contract(None, "C", Density, ([], "value_only ", None), 0),
     "unsupported property derivative profile"),
    (lambda: M.with_contract(None, "C", Density, ([("2a", K)], "value_only", None), 0),
     "property input `2a` is not an Zentar identifier"),
    (lambda: M.with_contract(None, "2C", Density, ([], "value_only", None), 0),
     "property contract `2C` is not an Zentar identifier"),
    (lambda: M.with_contract(None, "C", Density, ([], "value_only", "a..b"), 0),
     "NamePath segment `` is not an Zentar identifier"),
    (lambda: M.with_release(None, "2W", "..", (g, g, g), ("a", "b"), (None, "accept", None), 0),
     "property outside-domain policy must be reject"),
    (lambda: M.with_release(None, "2W", "D", (g, g, g), ("a", "b"), (None, "reject", None), 0),
     "property release `2W` is not an Zentar identifier"),
    (lambda: M.with_table_release(None, "T", "D", ("a", "2x", g, g, g, g), ("a", "b", "c"), 0),
     "table input `2x` is not an Zentar identifier"),
]


@pytest.mark.parametrize("call, message", PROPERTY_REFUSALS, ids=[r[1][:40] for r in PROPERTY_REFUSALS])
def test_property_refusals(call, message):
    with pytest.raises(ModuleError) as info:
        call()
    assert info.value.args == (message,)


def test_property_argument_conversions():
    with pytest.raises(TypeError):
        M.with_contract("module", "C", Density, ([], "value_only", None), 0)
    with pytest.raises(ValueError):
        M.with_release(None, "W", "D", (g, g), ("a", "b"), (None, "reject", None), 0)
    with pytest.raises(TypeError):
        M.with_table_release(None, "T", "D", ["a", "x", g, g, g, g], ("a", "b", "c"), 0)
