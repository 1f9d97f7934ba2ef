import pathlib

import pytest

from zentar import _zentar

FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures"
Module = _zentar._AstModule
ModuleError = _zentar.ModuleError
LIMIT = "Module exceeds the 8388608-byte limit"

# (source fixture, canonical fixture): the authoring fixture and the
# formatter's own, so that every kind of top-level declaration round-trips.
ROUND_TRIPS = [
    ("authoring/heater.znt", "authoring/heater.formatted.znt"),
    ("format/declarations.znt", "format/declarations.formatted.znt"),
    ("format/bodies.znt", "format/bodies.formatted.znt"),
    ("format/comments.znt", "format/comments.formatted.znt"),
    ("format/formulations.znt", "format/formulations.formatted.znt"),
]


@pytest.fixture(scope="module")
def kit():
    import _zentar_authoring_testkit

    return _zentar_authoring_testkit


def read(name):
    return (FIXTURES / name).read_text()


@pytest.mark.parametrize("source_name, canonical_name", ROUND_TRIPS)
def test_parse_source_round_trip(kit, source_name, canonical_name):
    text = read(source_name)
    module = Module.parse(source_name, text)
    canonical = module.source()
    assert canonical == read(canonical_name)
    reparsed = Module.parse(source_name, canonical)
    # The same tree up to where its nodes sit in the text.
    assert kit.document_without_ranges(canonical) == kit.document_without_ranges(text)
    assert reparsed.source() == canonical
    assert reparsed.same_graph(Module.parse(source_name, canonical))
    assert not module.same_graph(reparsed) or text == canonical


def test_same_graph_compares_origin_and_ranges():
    text = read("authoring/heater.formatted.znt")
    a = Module.parse("a.znt", text)
    assert a.same_graph(a)
    assert a.same_graph(Module.parse("a.znt", text))
    assert not a.same_graph(Module.parse("b.znt", text))
    # One blank more moves every range after it, and the length.
    assert not a.same_graph(Module.parse("a.znt", " " + text))
    with pytest.raises(TypeError) as info:
        a.same_graph(text)
    assert "other" in "".join(getattr(info.value, "__notes__", []))


def test_imports_in_document_order():
    module = Module.parse("h.znt", read("authoring/heater.znt"))
    assert module.imports() == [("u", "lib.units"), ("fluids", "lib.fluids")]
    assert Module.parse("d.znt", "dimension D = L;").imports() == []


def test_parse_refusals():
    with pytest.raises(ModuleError) as info:
        Module.parse("x.znt", "component {")
    assert type(info.value.args[0]) is str and len(info.value.args) == 1
    assert info.value.args[0].startswith('[Diagnostic { severity: Error, code: Code("ZT0602"), ')
    assert info.value.args[0].endswith("}]")
    with pytest.raises(ModuleError, match=r"^\[Diagnostic .*\]$"):
        Module.parse("empty.znt", "")
    for arguments in [(1, "dimension D = L;"), ("x.znt", None)]:
        with pytest.raises(TypeError):
            Module.parse(*arguments)


def test_parse_source_size_limit():
    tail = "\ndimension D = L;\n"
    text = "//" + "x" * (16777216 - 2 - len(tail)) + tail
    assert len(text) == 16777216
    assert Module.parse("big.znt", text).imports() == []
    with pytest.raises(ModuleError) as info:
        Module.parse("big.znt", "/" + text)
    assert info.value.args == (
        "error[ZT0604]: source requires 16777217 bytes, exceeding the 16777216 byte hierarchy limit",
    )


def documented_aliases(sizes):
    return "".join(f"/// {'x' * size}\ndimension D{i} = L;\n" for i, size in enumerate(sizes))


def test_documentation_byte_limit():
    # Documentation is at most 16384 bytes per declaration: 512 of them fill
    # the module limit exactly.
    full = Module.parse("docs.znt", documented_aliases([16384] * 512))
    assert full.check() is None
    over = Module.parse("docs.znt", documented_aliases([16384] * 512 + [1]))
    for call in (over.check, over.source):
        with pytest.raises(ModuleError) as info:
            call()
        assert info.value.args == (LIMIT,)


def test_canonical_text_limit():
    # Long declarations without documentation pass check() but not source().
    name = "D" + "x" * 4000
    text = "".join(f"dimension {name}{i} = L;\n" for i in range(2100))
    module = Module.parse("long.znt", text)
    assert module.check() is None
    with pytest.raises(ModuleError) as info:
        module.source()
    assert info.value.args == (LIMIT,)


def test_source_requires_a_source_identity():
    # Printing first computes the module's source identity, which compiles
    # its operators: a module that could never be compiled is not printed.
    module = Module.parse("op.znt", "operator twice(input x: scalar): 1 = 2 * x;\n")
    assert module.check() is None
    with pytest.raises(ModuleError) as info:
        module.source()
    assert info.value.args == (
        "error[ZT0603]: invalid pure operator: pure calculus adds unequal dimensions",
    )


def test_module_error_shape():
    assert issubclass(ModuleError, ValueError)
    assert ModuleError.__module__ == "zentar"


def test_builders_extend_a_copy():
    base = Module.parse("a.znt", "dimension D = L;\n")
    pair = Module.record_type("lib.Pair")
    assert pair.source == "lib.Pair"
    built = (
        base.with_import("lib.units", "u", 3)
        .with_space("Colour", ["red", "green"], 4)
        .with_product_space("Both", ("Colour", "Colour"), 5)
        .with_record("Pair", [("first", pair, 7), ("second", pair, 8)], 6)
        .with_enum("Phase", ["solid", "liquid"], 9)
    )
    assert built.source() == read("authoring/builders.formatted.znt")
    assert base.source() == "dimension D = L;\n"
    assert built.imports() == [("u", "lib.units")]
    # Importing the same path under the same alias again changes nothing.
    again = built.with_import("lib.units", "u", 99)
    assert again.same_graph(built)
    # Edits drop the origin of a parsed module.
    assert not base.with_enum("E", ["a"], 0).same_graph(Module.parse("a.znt", base.source()))


BUILDER_REFUSALS = [
    (lambda m, t: m.with_import("lib.units", "u", 0).with_import("lib.other", "u", 1),
     "import alias already names another module"),
    (lambda m, t: m.with_import("lib.x", "2u", 0), "module import alias `2u` is not an Zentar identifier"),
    (lambda m, t: m.with_import("lib..x", "u", 0), "NamePath segment `` is not an Zentar identifier"),
    (lambda m, t: m.with_space("2S", [], 0), "a finite space requires at least one basis label"),
    (lambda m, t: m.with_space("2S", ["x", "2y"], 0), "finite space basis label `2y` is not an Zentar identifier"),
    (lambda m, t: m.with_space("2S", ["x", "y", "x"], 0), "finite space basis labels must be distinct"),
    (lambda m, t: m.with_space("2S", ["x"], 0), "finite space `2S` is not an Zentar identifier"),
    (lambda m, t: m.with_product_space("P", ["A", "1B"], 0), "NamePath segment `1B` is not an Zentar identifier"),
    (lambda m, t: m.with_product_space("2P", ["A", "B"], 0), "finite product `2P` is not an Zentar identifier"),
    (lambda m, t: m.with_record("2R", [("_", t, 0)], 0), "record member cannot be a wildcard"),
    (lambda m, t: m.with_record("2R", [("2a", t, 0)], 0), "record member `2a` is not an Zentar identifier"),
    (lambda m, t: m.with_record("2R", [], 0), "record requires between 1 and 65536 members"),
    (lambda m, t: m.with_record("2R", [("a", t, 0), ("a", t, 1)], 0), "duplicate record member"),
    (lambda m, t: m.with_record("2R", [("a", t, 0)], 0), "record name `2R` is not an Zentar identifier"),
    (lambda m, t: m.with_enum("2E", ["1a"], 0), "NamePath segment `1a` is not an Zentar identifier"),
    (lambda m, t: m.with_enum("2E", [], 0), "enum requires between 1 and 65536 tags"),
    (lambda m, t: m.with_enum("2E", ["a.b"], 0), "enum tag requires one non-wildcard identifier"),
    (lambda m, t: m.with_enum("2E", ["_"], 0), "enum tag requires one non-wildcard identifier"),
    (lambda m, t: m.with_enum("2E", ["a", "a"], 0), "duplicate enum tag"),
    (lambda m, t: m.with_enum("2E", ["a"], 0), "enum name `2E` is not an Zentar identifier"),
    (lambda m, t: Module.record_type("a..b"), "NamePath segment `` is not an Zentar identifier"),
]


@pytest.mark.parametrize("call, message", BUILDER_REFUSALS, ids=[r[1][:40] for r in BUILDER_REFUSALS])
def test_builder_refusals(call, message):
    module = Module.parse("a.znt", "dimension D = L;\n")
    with pytest.raises(ModuleError) as info:
        call(module, Module.record_type("T"))
    assert info.value.args == (message,)
    assert module.source() == "dimension D = L;\n"


def test_builder_argument_conversions():
    module = Module.parse("a.znt", "dimension D = L;\n")
    with pytest.raises(ValueError):
        module.with_product_space("P", ["A", "B", "C"], 0)
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        module.with_space("S", "xy", 0)
    with pytest.raises(TypeError):
        module.with_record("R", [["a", Module.record_type("T"), 0]], 0)
    with pytest.raises(OverflowError):
        module.with_enum("E", ["a"], 4294967296)
    assert module.with_enum("E", ["a"], 4294967295).source().startswith("dimension D = L;")


def test_namespace():
    assert Module.namespace("pkg.sub", "a.b") == "pkg.sub"
    assert Module.namespace("p" * 512, "a") == "p" * 512
    cases = [
        ("", "a", "qualified name must contain between 1 and 512 bytes"),
        ("p" * 513, "a", "qualified name must contain between 1 and 512 bytes"),
        ("pkg-1", "a", "invalid qualified name `pkg-1`; expected portable ASCII identifiers"),
        ("pkg..x", "a", "invalid qualified name `pkg..x`; expected portable ASCII identifiers"),
        ("pkg", "a..b", "model source `src/a//b.znt` must name a module below `src/`"),
        ("pkg", "", "model source `src/.znt` must name a module below `src/`"),
    ]
    for package, name, message in cases:
        with pytest.raises(ModuleError) as info:
            Module.namespace(package, name)
        assert info.value.args == (message,)
