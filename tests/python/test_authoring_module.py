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
    with pytest.raises(TypeError):
        Module([], [], [], [])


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


def test_module_error_shape():
    assert issubclass(ModuleError, ValueError)
    assert ModuleError.__module__ == "zentar"
