import pytest


@pytest.fixture(scope="module")
def module_error(kit):
    return kit.module_error()


@pytest.mark.parametrize("value", [(0, 1), (1, 0), (0.5, 2), (True, 1.0)])
def test_box_bounds_accept_pairs_of_interpreter_floats(kit, value):
    assert kit.box_bound_pair(value) == (float(value[0]), float(value[1]))


class Pair(tuple):
    pass


def test_box_bounds_accept_tuple_subclasses(kit):
    assert kit.box_bound_pair(Pair((1, 2))) == (1.0, 2.0)


@pytest.mark.parametrize("value", [[0, 1], (0, 1, 2), ("a", 1), (1,), None])
def test_box_bounds_refusals(kit, value):
    with pytest.raises(TypeError) as info:
        kit.box_bound_pair(value)
    assert str(info.value) == "Domain.box bounds must be (lower, upper) real-number pairs"
    assert info.value.__context__ is None


@pytest.mark.parametrize(
    "given, value",
    [(("named", "N"), "Name N"), (("named", "Units.N"), "Path Units.N"), (("real", "L"), "Name L")],
)
def test_dimension_alias_values(kit, given, value):
    assert kit.dimension_alias("length", given, 7) == ("length", value, (7, 8), True)


def test_dimension_alias_ordinal_saturates(kit):
    assert kit.dimension_alias("d", ("real", "L"), 4294967295)[2] == (4294967295, 4294967295)


@pytest.mark.parametrize(
    "name, given, message",
    [
        ("2x", ("integer", "L"), "dimension alias requires a real scalar dimension"),
        ("d", ("vector", "L"), "dimension alias requires a real scalar dimension"),
    ],
)
def test_dimension_alias_refuses_other_types_before_the_name(kit, module_error, name, given,
                                                            message):
    with pytest.raises(module_error) as info:
        kit.dimension_alias(name, given, 0)
    assert info.value.args == (message,)


def test_dimension_alias_checks_the_name(kit, module_error):
    with pytest.raises(module_error) as info:
        kit.dimension_alias("2x", ("real", "L"), 0)
    assert "dimension alias" in str(info.value) and "`2x`" in str(info.value)


def test_amplitude_mapping(kit, module_error):
    assert kit.amplitude_mapping("A", "u", None) == ("A", None, True, "u", "variable")
    assert kit.amplitude_mapping("A", "not an identifier", "omega")[1:4] == (
        "omega", True, "not an identifier"
    )
    with pytest.raises(module_error):
        kit.amplitude_mapping("2A", "u", None)


def test_holding_names(kit, module_error):
    assert kit.holding_names("t", [("name", "x"), ("path", "a.b")]) == ["x", "a.b"]
    assert kit.holding_names("t", []) == []
    for specs, message in [
        ([("name", "t")], "partial holding requires distinct other bindings"),
        ([("name", "x"), ("path", "x")], "partial holding requires distinct other bindings"),
        ([("boolean",)], "partial bindings must be exact declared names"),
    ]:
        with pytest.raises(module_error) as info:
            kit.holding_names("t", specs)
        assert info.value.args == (message,)


def test_source_coordinates_allow_repeats(kit, module_error):
    assert kit.source_coordinates([("name", "x"), ("name", "x")]) == ["x", "x"]
    with pytest.raises(module_error) as info:
        kit.source_coordinates([("name", "x"), ("boolean",)])
    assert info.value.args == ("coordinate map selectors must be exact declared names",)


def test_operator_formal_descriptor_uses_the_stored_rank(kit):
    assert kit.operator_formal("v", 3) == ("v", "spatial[3]")
    assert kit.operator_formal("s", None) == ("s", "scalar")
