import pytest

from zentar import _zentar

E = _zentar._AstExpression
ModuleError = _zentar.ModuleError
LIMIT = "expression exceeds the 64-depth or 4096-node authoring limit"


def n(text):
    return E.number(text)


x, y, s, t = E.name("x"), E.name("a.b"), E.name("s"), E.name("t")

# (handle, source, depth, node count)
BUILT = [
    (n("2.50"), "2.5", 1, 1),
    (n("-5"), "-5", 2, 2),
    (n("--5"), "--5", 3, 3),
    (E.boolean(False), "false", 1, 1),
    (y, "a.b", 1, 1),
    (E.quantity("-3", E.name("m").binary("/", E.name("s"))), "-3 [m / s]", 4, 5),
    (x.binary("+", n("2")).binary("*", y), "(x + 2) * a.b", 3, 5),
    (x.binary("^", n("2")).unary("-"), "-x ^ 2", 3, 4),
    (E.array([x, y]), "[x, a.b]", 2, 3),
    (E.tuple([]), "()", 1, 1),
    (E.tuple([x]), "(x,)", 2, 2),
    (n("1").index(n("0")), "(1)[0]", 2, 3),
    (x.slice(n("0"), n("2")), "x[0:2]", 2, 4),
    (x.index(n("0")).member("p"), "x[0].p", 3, 4),
    (E.name("fam").boundary_port("e", "out"), "fam[e = out]", 2, 2),
    (E.select(E.boolean(True), x, y), "if true then x else a.b", 2, 4),
    (x.case(["A.b", "A.c"], [x, y]), "case x { A.b => x, A.c => a.b }", 2, 6),
    (x.reduction("sum", "i", "I"), "sum(x, over = (i in I))", 2, 3),
    (E.call("f", [x, y]), "f(x, a.b)", 2, 3),
    (E.call("g", [x], names=["k"]), "g(k = x)", 2, 2),
    (E.call("time", [], []), "time()", 1, 1),
    (E.mixed_call("f", [x], ["k"], [y]), "f(x, k = a.b)", 2, 3),
    (E.partial(x, t, [s]), "partial(x, wrt = t, holding = (s))", 2, 4),
    (E.partial(x, t, []), "partial(x, wrt = t)", 2, 3),
    (E.evaluate(x, [t], [n("1")], side="upper"), "evaluate(x, at = (t = 1), side = upper)", 2, 4),
    (E.evaluate(x, [t], [n("1")]), "evaluate(x, at = (t = 1))", 2, 4),
    (E.pullback(x, [s], [t], [n("1")]), "pullback(x, from = (s), at = (t = 1))", 2, 5),
    (
        E.coordinate_map_factor("map_orientation", [s], [t], [n("1")]),
        "map_orientation(from = (s), at = (t = 1))",
        2,
        4,
    ),
]


@pytest.mark.parametrize("handle, source, depth, count", BUILT, ids=[b[1] for b in BUILT])
def test_built_expressions_print_and_count(handle, source, depth, count):
    assert (handle.source, handle.depth, handle.node_count) == (source, depth, count)


def refusal(call):
    with pytest.raises(ModuleError) as info:
        call()
    assert len(info.value.args) == 1
    return info.value.args[0]


REFUSALS = [
    (lambda: n("1" * 1025), "numeric literal exceeds 1024 bytes"),
    (lambda: n("1" * 1024), "decimal token exceeds the 256-byte limit"),
    (lambda: n("-"), "invalid exact decimal literal"),
    (lambda: n("-" * 64 + "1"), LIMIT),
    (lambda: E.name(""), "NamePath segment `` is not an Zentar identifier"),
    (lambda: E.name("a..b"), "NamePath segment `` is not an Zentar identifier"),
    (lambda: E.name("a.2b"), "NamePath segment `2b` is not an Zentar identifier"),
    (lambda: x.unary("!"), "unknown unary operator"),
    (lambda: x.binary("**", y), "unknown binary operator"),
    (lambda: x.binary(" +", y), "unknown binary operator"),
    (lambda: x.binary("AND", y), "unknown binary operator"),
    (lambda: x.reduction("avg", "2i", "I..J"), "unknown reduction"),
    (lambda: x.reduction("sum", "2i", "I"), "index family binder `2i` is not an Zentar identifier"),
    (lambda: E.coordinate_map_factor("jacobian", "no list", [], []), "unknown coordinate map factor"),
    (lambda: E.pullback(x, [], [t], [n("1")]), "coordinate map requires nonempty source and target bindings"),
    (lambda: E.pullback(x, [n("1")], [t], [n("1")]), "coordinate map selectors must be exact declared names"),
    (lambda: E.pullback(x, [s, s], [t], [n("1")]), "pullback repeats a source coordinate"),
    (lambda: E.partial(x, n("1"), []), "partial bindings must be exact declared names"),
    (lambda: E.partial(x, t, [t]), "partial holding requires distinct other bindings"),
    (lambda: E.partial(x, t, [s, s]), "partial holding requires distinct other bindings"),
    (lambda: E.evaluate(x, [], [], side="middle"), "evaluate requires 1..64 exact coordinate bindings"),
    (lambda: E.evaluate(x, [t] * 65, [n("1")] * 65), "evaluate requires 1..64 exact coordinate bindings"),
    (lambda: E.evaluate(x, [t], [n("1")], side="Lower"), "evaluate side must be lower, upper or None"),
    (lambda: E.evaluate(x, [n("0")], [n("1")]), "evaluate coordinates must be exact declared names"),
    (lambda: E.evaluate(x, [t, t], [n("1"), n("2")]), "point evaluation repeats a coordinate binding"),
    (lambda: x.binary("+", y).boundary_port("e", "x"), "boundary selection requires a named port family"),
    (lambda: E.name("f").boundary_port("e", ""), "boundary selector target `` is not an Zentar identifier"),
    (lambda: E.array([]), "array literal requires at least one element"),
    (lambda: E.array("xy"), "expression children must be a list or tuple"),
    (lambda: E.tuple([x] * 4097), "expression children exceed the node limit"),
    (lambda: E.call("f", [x, y], ["k"]), "named call arity mismatch"),
    (lambda: E.call("sum", [x]), "sum/product/partial/evaluate require structured bindings"),
    (lambda: E.call("f", [x, y], ["k", "k"]), "duplicate named argument"),
    (lambda: E.mixed_call("f", [], [], []), "mixed arguments require both a positional prefix and named suffix"),
    (lambda: E.mixed_call("f", [x], ["k", "j"], [y]), "named call arity mismatch"),
    (lambda: x.case(["A.b"], [x, y]), "case arm count mismatch"),
    (lambda: x.case(["b"], [x]), "case pattern requires a qualified enum tag without wildcards"),
    (lambda: x.case(["A.b", "A.b"], [x, y]), "duplicate case pattern"),
    (lambda: x.case([], []), "case requires between 1 and 65536 arms"),
    (lambda: x.member("p"), "member access requires an indexed occurrence or selected boundary port"),
]


@pytest.mark.parametrize("call, message", REFUSALS, ids=[r[1][:40] for r in REFUSALS])
def test_refusals_in_check_order(call, message):
    assert refusal(call) == message


def test_depth_and_node_limits():
    deep = n("1")
    for _ in range(63):
        deep = deep.unary("-")
    assert deep.depth == 64 and n("-" * 63 + "1").depth == 64
    assert refusal(lambda: deep.unary("-")) == LIMIT
    assert refusal(lambda: E.tuple([deep])) == LIMIT
    # 1 + 4095 leaves is exactly the limit; one more node is refused.
    assert E.tuple([x] * 4095).node_count == 4096
    wide = E.tuple([x] * 4094)
    assert refusal(lambda: E.tuple([wide, x])) == LIMIT
    assert E.tuple([wide]).node_count == 4096


def test_type_errors_name_the_parameter():
    with pytest.raises(TypeError) as info:
        E.tuple([x, 1])
    assert str(info.value) == "'int' object is not an instance of '_AstExpression'"
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        E.call("f", [x], "k")
    for call, parameter in [
        (lambda: E.boolean(1), "value"),
        (lambda: E.number(5), "text"),
        (lambda: x.binary("+", 2), "right"),
        (lambda: E.evaluate(x, [t], [n("1")], side=1), "side"),
    ]:
        with pytest.raises(TypeError) as info:
            call()
        assert parameter in "".join(info.value.__notes__)
    with pytest.raises(TypeError):
        E()


def test_handles_are_values():
    assert E.boolean(True).source == "true"
    import numpy as np

    assert E.boolean(np.bool_(False)).source == "false"
    left = x.binary("+", y)
    left.binary("*", left)
    assert left.source == "x + a.b"
    assert E.select(condition=x, then_value=y, else_value=x).source == "if x then a.b else x"
