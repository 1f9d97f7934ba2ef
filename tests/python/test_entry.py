import gc
import weakref
from decimal import Decimal
from fractions import Fraction

import pytest


def test_matching_fills_positional_keyword_and_variadic_slots(kit):
    assert kit.demo(1, 2, 3, e=5) == {"a": 1, "b": 2, "c": 3, "e": 5, "rest": ()}
    assert kit.demo(1, 2, 3, 4, 6, 7, e=5, f=8) == {
        "a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 8, "rest": (6, 7),
    }
    assert kit.demo(1, 2, c=3, d=4, e=5)["d"] == 4
    assert kit.demo.__text_signature__ == "(a, b, /, c, d=None, *rest, e, f=None)"


@pytest.mark.parametrize(
    "call, words",
    [
        (lambda k: k.demo(1, 2, 3, a=1, b=2, e=0), ["positional-only", "'a'", "'b'"]),
        (lambda k: k.demo(1, 2, 3, c=3, e=0), ["multiple values", "'c'"]),
        (lambda k: k.demo(1, 2, 3, g=3, e=0), ["unexpected keyword", "'g'"]),
        (lambda k: k.demo(1, e=0), ["missing required positional", "'b'", "'c'"]),
        (lambda k: k.demo(1, 2, 3), ["missing required keyword-only", "'e'"]),
    ],
)
def test_matching_errors_name_the_callable(kit, call, words):
    with pytest.raises(TypeError) as info:
        call(kit)
    assert str(info.value).startswith("demo() ")
    for word in words:
        assert word in str(info.value)


@pytest.mark.parametrize(
    "value, expected",
    [(Fraction(1, 3), (1, 3)), (2, (2, 1)), (0, (0, 1)), (Fraction(4, 6), (2, 3))],
)
def test_clock_seconds_are_exact(kit, value, expected):
    assert kit.clock_seconds(value) == expected


@pytest.mark.parametrize(
    "value, error",
    [
        (0.5, TypeError),
        (True, TypeError),
        (Decimal("0.5"), TypeError),
        ("1", TypeError),
        (-1, OverflowError),
        (Fraction(-1, 2), OverflowError),
        (2**64, OverflowError),
    ],
)
def test_clock_seconds_refusals_carry_the_parameter_note(kit, value, error):
    with pytest.raises(error) as info:
        kit.clock_seconds(value)
    if error is TypeError:
        assert str(info.value) == "clock seconds must be Fraction or int, not float or bool"
    assert any("period_s" in note for note in info.value.__notes__)


def test_references_dropped_without_the_lock_are_released_by_the_next_entry(kit):
    class Token:
        pass

    token = Token()
    ref = weakref.ref(token)
    kit.drop_from_thread(token)  # queues one extra reference for release
    del token
    gc.collect()
    assert ref() is not None  # the queued reference still holds it
    kit.demo(1, 2, 3, e=0)  # any entry drains the queue
    assert ref() is None


@pytest.fixture(scope="module")
def probe(kit):
    return kit.probe_class()


def test_constructor_matching_and_text_signature(probe):
    assert probe.__text_signature__ == "(value, /, *, flag=False)"
    assert probe.__doc__ == ""
    assert probe(3) == probe(3, flag=False)
    with pytest.raises(TypeError, match=r"^Probe.__new__\(\) .*positional-only.*'value'"):
        probe(value=3)
    with pytest.raises(TypeError, match="at most 1 positional"):
        probe(3, True)
    with pytest.raises(TypeError) as info:
        probe(3, flag=1)
    assert any("flag" in note for note in info.value.__notes__)
    with pytest.raises(TypeError):
        type("Sub", (probe,), {})


def test_value_equality_and_hash(probe):
    assert probe(2) == probe(2) and probe(2) != probe(3)
    assert (probe(2) == 2) is False and (probe(2) != 2) is True
    with pytest.raises(TypeError):
        probe(1) < probe(2)
    assert hash(probe(5)) == hash(probe(5)) == 5
    assert hash(probe(-1)) == -2
    with pytest.raises(AttributeError):
        probe(1).value = 2
    with pytest.raises(TypeError):
        weakref.ref(probe(1))


def test_fault_during_deallocation_is_unraisable(probe, monkeypatch, capfd):
    seen = []
    monkeypatch.setattr("sys.unraisablehook", lambda info: seen.append(info.exc_value))
    p = probe(13)
    del p
    gc.collect()
    assert [type(e).__name__ for e in seen] == ["NativeFault"]
    assert str(seen[0]) == "probe 13 faulted"
    capfd.readouterr()
