import subprocess
import sys

import pytest

from zentar import _zentar

Enum, EnumValue = _zentar.Enum, _zentar.EnumValue
FiniteSpace, IndexSet = _zentar.FiniteSpace, _zentar.IndexSet

CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"


def identity_bytes(ulid_text):
    value = 0
    for c in ulid_text:
        value = value * 32 + CROCKFORD.index(c)
    return value.to_bytes(16, "little")


def zero_key_hashes(payloads):
    """The interpreter's own SipHash-1-3 of bytes under the all-zero key."""
    script = "import sys\nfor line in sys.stdin: print(hash(bytes.fromhex(line.strip())))"
    out = subprocess.run(
        [sys.executable, "-c", script],
        input="\n".join(p.hex() for p in payloads),
        capture_output=True,
        text=True,
        env={"PYTHONHASHSEED": "0"},
        check=True,
    ).stdout
    return [int(line) for line in out.split()]


def name_rule(text):
    return f"NamePath segment `{text}` is not an Zentar identifier"


def notes(error):
    return getattr(error, "__notes__", [])


# ---- construction and refusals ---------------------------------------------------

REFUSALS = [
    # (call, exception, message or None for the conversion's own wording)
    (lambda: Enum("Mode", members="ab"), TypeError,
     "enum members must be an ordered sequence of names"),
    (lambda: Enum("Mode", members=[]), ValueError,
     "error[ZT0302]: enum requires at least one member"),
    (lambda: Enum("Mode", members=["a", "a"]), ValueError,
     "error[ZT0302]: enum requires unique identifier members within the tag bound"),
    (lambda: Enum("Mode", members=["a", "1b"]), ValueError, name_rule("1b")),
    (lambda: Enum("a.b", members=["a"]), ValueError, name_rule("a.b")),
    (lambda: Enum("Mode", members={"a"}), TypeError, None),
    (lambda: Enum("Mode", members={"a": 1}), TypeError, None),
    (lambda: Enum("Mode", members=["a", 1]), TypeError, None),
    (lambda: Enum(1, members=["a"]), TypeError, None),
    (lambda: Enum("Mode"), TypeError, None),
    (lambda: Enum("Mode", ["a"]), TypeError, None),
    (lambda: FiniteSpace("a.b", labels=["x"]), ValueError, name_rule("a.b")),
    (lambda: FiniteSpace("S", labels=[]), ValueError,
     "error[ZT0302]: finite space requires a nonempty ordered basis with unique nonempty labels"),
    (lambda: FiniteSpace("S", labels=["x", "x"]), ValueError,
     "error[ZT0302]: finite space requires a nonempty ordered basis with unique nonempty labels"),
    (lambda: FiniteSpace("S", labels=["x", ""]), ValueError, name_rule("")),
    (lambda: FiniteSpace("S", labels="xy"), TypeError, None),
    (lambda: IndexSet("a.b", extent=3), ValueError, name_rule("a.b")),
    (lambda: IndexSet("I", extent=True), TypeError,
     "IndexSet extent must be a constant exact int, not bool or expression"),
    (lambda: IndexSet("I", extent=3.0), TypeError,
     "IndexSet extent must be a constant exact int, not bool or expression"),
    (lambda: IndexSet("I", extent=-1), OverflowError, None),
    (lambda: IndexSet("I", extent=4294967296), OverflowError, None),
    (lambda: IndexSet("I", extent=0), ValueError,
     "error[ZT0302]: index set extent must be positive"),
]


@pytest.mark.parametrize("call, exception, message", REFUSALS)
def test_refusals(call, exception, message):
    with pytest.raises(exception) as info:
        call()
    assert type(info.value) is exception
    if message is not None:
        assert str(info.value) == message


def test_enum_member_bound_comes_before_reading_members():
    class Huge:
        def __len__(self):
            return 65537

        def __iter__(self):
            raise AssertionError("members read before the bound")

    with pytest.raises(ValueError, match="^enum members exceed the declaration bound$"):
        Enum("Mode", members=Huge())
    # A length failure propagates as raised.
    with pytest.raises(TypeError, match="has no len"):
        Enum("Mode", members=iter(["a"]))


def test_argument_refusals_name_the_argument():
    with pytest.raises(TypeError) as info:
        IndexSet("I", extent=True)
    assert any("extent" in n for n in notes(info.value))
    with pytest.raises(TypeError) as info:
        FiniteSpace.product("P", FiniteSpace("S", labels=["x"]), "T")
    assert any("right" in n for n in notes(info.value))


def test_enum_members_and_values():
    mode = Enum("Mode", members=("a", "b"))
    assert mode.name == "Mode" and mode.members == ("a", "b")
    assert len(mode.id) == 26 and set(mode.id) <= set(CROCKFORD)
    assert repr(mode) == f'Enum(name=Some("Mode"), id={mode.id}, members=["a", "b"])'
    assert str(mode) == repr(mode)
    a, b = mode.member("a"), mode.member("b")
    assert repr(b) == f"EnumValue(enum_id={mode.id}, tag=1)"
    assert repr(a).endswith(", tag=0)") and a.enum_id == mode.id
    assert a == mode.member("a") and a != b
    assert hash(a) == hash(mode.member("a"))
    assert mode.value_type == a.value_type
    assert mode.value_type.scalar_domain == "enum" and mode.value_type.shape == []
    with pytest.raises(ValueError, match="^enum member is not declared$"):
        mode.member("A")
    with pytest.raises(TypeError):
        mode.member(0)
    with pytest.raises(TypeError):
        EnumValue()


def test_enum_value_has_no_coercion():
    a = Enum("Mode", members=["a"]).member("a")
    for coerce in (bool, lambda v: 1 if v else 0, lambda v: not v):
        with pytest.raises(TypeError, match="^enum values have no Boolean or numeric coercion$"):
            coerce(a)
    assert (a == 1) is False and (a != 1) is True
    with pytest.raises(TypeError):
        a < a
    with pytest.raises(TypeError):
        a + 1


def test_finite_spaces():
    s = FiniteSpace("S", labels=["x", "y"])
    assert s.labels == ("x", "y") and s.factors is None and s.name == "S"
    assert repr(s) == f'FiniteSpace(name=S, id={s.id}, labels=Some(["x", "y"]))'
    p = FiniteSpace.product("P", s, s)
    assert p.labels is None and p.factors == (s, s)
    assert p.factors[0] is not s
    assert repr(p) == f"FiniteSpace(name=P, id={p.id}, labels=None)"
    assert _zentar.ValueType.counts(s).shape == [2]
    assert _zentar.ValueType.coordinates(_zentar.ValueType.real(), p).shape == [4]
    with pytest.raises(
        ValueError,
        match=r"^error\[ZT0302\]: finite coordinates and maps require admitted scalar domains "
        r"and explicit basis axes$",
    ):
        FiniteSpace.product("Q", p, s)


def labels(n):
    return [f"l{i}" for i in range(n)]


def test_finite_space_size_limits():
    assert len(FiniteSpace("S", labels=labels(65536)).labels) == 65536
    with pytest.raises(ValueError, match="^source type exceeds the 65536-component limit$"):
        FiniteSpace("S", labels=labels(65537))
    s300 = FiniteSpace("A", labels=labels(300))
    with pytest.raises(ValueError, match="^source type exceeds the 65536-component limit$"):
        FiniteSpace.product("P", s300, s300)
    big = FiniteSpace("B", labels=labels(65536))
    with pytest.raises(
        ValueError, match=r"^error\[ZT0302\]: mathematical component count is not representable$"
    ):
        FiniteSpace.product("P", big, big)


def test_index_sets():
    i = IndexSet("I", extent=3)
    assert i.extent == 3 and i.name == "I"
    assert repr(i) == f"IndexSet(name=I, id={i.id}, extent=3)"
    assert IndexSet("I", extent=4294967295).extent == 4294967295

    class Count(int):
        pass

    assert IndexSet("I", extent=Count(5)).extent == 5


# ---- identity, equality and hashing ---------------------------------------------


def test_separately_built_declarations_are_never_equal():
    m1, m2 = Enum("Mode", members=["a", "b"]), Enum("Mode", members=["a", "b"])
    assert m1.id != m2.id and m1 != m2 and m1 == m1
    assert m1.member("a") != m2.member("a")
    assert FiniteSpace("S", labels=["x"]) != FiniteSpace("S", labels=["x"])
    assert IndexSet("I", extent=3) != IndexSet("I", extent=3)


@pytest.mark.parametrize(
    "make",
    [
        lambda: Enum("Mode", members=["a"]),
        lambda: FiniteSpace("S", labels=["x"]),
        lambda: IndexSet("I", extent=2),
    ],
)
def test_value_class_comparisons(make):
    x = make()
    assert (x == 0) is False and (x != 0) is True
    for order in (lambda: x < x, lambda: x <= x, lambda: x > x, lambda: x >= x):
        with pytest.raises(TypeError):
            order()


def test_hashes_are_the_zero_key_siphash_of_the_identity():
    s = FiniteSpace("S", labels=["x"])
    objects = [
        Enum("Mode", members=["a"]), s, FiniteSpace.product("P", s, s), IndexSet("I", extent=2)
    ]
    expected = zero_key_hashes([identity_bytes(o.id) for o in objects])
    assert [hash(o) for o in objects] == expected
    # Copies carry the identity, so they hash alike.
    p = objects[2]
    assert hash(p.factors[0]) == hash(s)
