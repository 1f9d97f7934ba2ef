import pytest

INTERNAL_LINE = "ZT0002: the native Python boundary failed internally"


def raised(fn, *args):
    with pytest.raises(BaseException) as info:
        fn(*args)
    return info.value


def test_deciding_record_is_the_first_error_and_message_joins_all_lines(kit, errors):
    e = raised(kit.raise_diagnostics, [("ZT0401", "warning", "a"), ("ZT0506", "error", "b")])
    assert type(e) is errors["CancellationError"]
    assert str(e) == "ZT0401: a\nZT0506: b" and e.args == ("ZT0401: a\nZT0506: b",)
    assert e.category == "cancellation"
    assert [(d.code, d.severity, d.message) for d in e.diagnostics] == [
        ("ZT0401", "warning", "a"),
        ("ZT0506", "error", "b"),
    ]


@pytest.mark.parametrize(
    "records, name",
    [
        ([("ZT0001", "warning", "x"), ("ZT0002", "note", "y")], "CapabilityError"),
        ([("ZT001", "error", "x")], "ValidationError"),
        ([("ZT0503", "error", "x")], "ValidationError"),
        ([("ZT0901", "error", "x")], "CompatibilityError"),
        ([("ZT0002", "error", "x")], "InternalError"),
        ([("ZT0802", "error", "x")], "ExecutionError"),
        ([("ZT0501", "note", "x"), ("ZT0504", "error", "y")], "ExecutionError"),
    ],
)
def test_code_rule(kit, errors, records, name):
    assert type(raised(kit.raise_diagnostics, records)) is errors[name]


def test_empty_lists_become_the_internal_failure_record(kit, errors):
    e = raised(kit.raise_diagnostics, [])
    assert type(e) is errors["InternalError"] and str(e) == INTERNAL_LINE
    e = raised(kit.raise_categorized, 1, [])
    assert type(e) is errors["CompatibilityError"] and str(e) == INTERNAL_LINE
    (d,) = e.diagnostics
    assert (d.source, d.code, d.severity) == ("python", "ZT0002", "error")


def test_control_validation_error_is_never_compatibility(kit, errors):
    e = raised(kit.control_validation_error, "x")
    assert type(e) is errors["ValidationError"] and str(e) == "ZT0901: x"
    assert [d.source for d in e.diagnostics] == ["control"]
    assert e.category == "validation"


def test_kernel_diagnostic_details_are_projected_losslessly(kit, errors):
    e = raised(kit.raise_kernel, "bad field")
    assert type(e) is errors["ValidationError"]
    first, second = e.diagnostics
    assert (first.source, first.severity, first.graph_path, first.source_span) == (
        "kernel",
        "warning",
        None,
        None,
    )
    assert first.suggestion is None
    assert second.graph_path == ["model", "field"]
    assert second.source_span == ("src/a.znt", 3, 9)
    assert second.suggestion == "rename it"
    path = second.graph_path
    path.append("mutated")
    assert second.graph_path == ["model", "field"]


def test_diagnostic_objects(kit):
    e = raised(kit.raise_diagnostics, [("ZT0401", "error", 'say "hi"\\\t\r\n\x00\x01é\u200b\'')])
    (d,) = e.diagnostics
    assert repr(d) == (
        'Diagnostic(source="kernel", code="ZT0401", severity="error", '
        'message="say \\"hi\\"\\\\\\t\\r\\n\\0\\u{1}é\\u{200b}\'")'
    )
    other = raised(kit.raise_diagnostics, [("ZT0401", "error", d.message)]).diagnostics[0]
    assert d != other and d is not other
    with pytest.raises(AttributeError):
        d.code = "ZT0000"
    with pytest.raises(TypeError):
        type(d)()


def test_fault_inside_a_guard_is_a_silent_internal_error(kit, errors, capfd):
    e = raised(kit.guarded_fault, "boom")
    assert type(e) is errors["InternalError"] and str(e) == INTERNAL_LINE
    assert capfd.readouterr().err == ""


def test_fault_outside_a_guard_is_a_reported_native_fault(kit, capfd):
    with pytest.raises(BaseException) as info:
        try:
            kit.unguarded_fault("boom")
        except Exception:  # a NativeFault must pass ordinary handlers
            pytest.fail("NativeFault was caught as an Exception")
    fault = info.value
    assert type(fault).__name__ == "NativeFault"
    assert type(fault).__bases__ == (BaseException,)
    assert str(fault) == "boom"
    # Reported although a guarded fault ran on this thread before: the
    # guard restores the quiet flag.
    assert "boom" in capfd.readouterr().err
