"""Hostile source texts are refused with a bounded error, never a crash."""

import subprocess
import sys

import pytest

from zentar import _zentar as z

HEIGHT = "source resource limit exceeded: dimension tree exceeds 256 levels"
DROPPED = "too many diagnostics; further diagnostics were dropped"


def product(count):
    return "*".join(["m"] * count)


def test_long_dimension_products_are_refused_wherever_written():
    # A fresh interpreter: an unbounded tree used to overflow the stack when
    # the module was freed, which ends the process.
    code = f"""
import zentar as z
chain = "*".join(["m"] * 400_000)
sources = [
    "model A() {{ parameter c: " + chain + " = 1; }}",
    "model A() {{ parameter c: m = 5 [" + chain + "]; }}",
    "dimension D = " + chain + "; model A() {{ }}",
    "model A() {{ variable x: " + chain + "; }}",
]
for source in sources:
    try:
        module = z._AstModule.parse("a.znt", source)
        del module
        print("accepted")
    except z.ModuleError as error:
        print("refused", {HEIGHT!r} in str(error), str(error).count("Diagnostic {{"))
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr[-2000:]
    assert out.stdout.splitlines() == ["refused True 1"] * 4


def test_the_tallest_accepted_dimensions_print_and_compare():
    tallest = f"model A() {{ parameter c: {product(256)} = 5 [{product(255)}]; }}"
    module = z._AstModule.parse("a.znt", tallest)
    assert module.same_graph(z._AstModule.parse("a.znt", tallest))
    printable = z._AstModule.parse(
        "a.znt", f"model A() {{ parameter c: {product(255)} = 5 [{product(255)}]; }}"
    )
    assert " * ".join(["m"] * 255) + " = 5 [" in printable.source()
    with pytest.raises(z.ModuleError, match=HEIGHT):
        z._AstModule.parse("a.znt", f"model A() {{ parameter c: {product(257)} = 1; }}")


def test_diagnostics_of_one_source_are_bounded():
    with pytest.raises(z.ModuleError) as info:
        z._AstModule.parse("a.znt", "model A() {" + ";" * 10_000 + "}")
    text = str(info.value)
    assert text.count("Diagnostic {") == 4096
    assert text.count(DROPPED) == 1


def test_parse_stops_at_the_first_declaration_over_the_limit():
    with pytest.raises(z.ModuleError) as info:
        z._AstModule.parse("a.znt", "enum E { a } " * 70_000)
    text = str(info.value)
    assert text.count("Diagnostic {") == 1
    assert "ZT0604" in text
    assert (
        "source unit has 65537 top-level declarations, exceeding the 65536 declaration limit"
        in text
    )
