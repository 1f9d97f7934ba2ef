import gc
import threading

import numpy
import pytest

from zentar import _zentar


def test_properties_of_a_complex_array(kit):
    a = kit.complex128_array([1, 2j, 3, 4 - 1j])
    assert (a.dtype, a.shape, a.strides) == ("complex128", (4,), (16,))
    assert (a.device, a.device_id, a.byte_order, a.ownership) == ("cpu", 0, "little", "owned")
    assert a.aligned is True and a.c_contiguous is True and a.readonly is True
    assert a.origin_copy_occurred is False
    assert a[1] == 2j and type(a[1]) is complex
    assert repr(a) == "Array(shape=(4,), dtype='complex128', device='cpu:0', readonly=True)"
    with pytest.raises(AttributeError):
        a.dtype = "float64"


def test_class_catalogue_entry():
    assert _zentar.Array.__doc__.startswith(
        "One immutable, dense, one-dimensional CPU `float64` or `complex128` buffer.\n\n"
    )
    assert _zentar.Array.__dlpack_device__.__text_signature__ == "($self)"
    assert _zentar.Array.numpy.__text_signature__ == "($self, *, copy=None)"
    assert _zentar.Array.dtype.__doc__ == "Exact scalar dtype."


def test_indexing(kit):
    a = kit.float64_array([1.5, 2.5, 3.5])
    assert (len(a), a[0], a[-1], a[-3]) == (3, 1.5, 3.5, 1.5)
    assert list(a) == [1.5, 2.5, 3.5]
    for bad in (3, -4, 2**70 // 2**10):
        with pytest.raises((IndexError, OverflowError)):
            a[bad]
    with pytest.raises(IndexError, match="^Array index out of range$"):
        a[3]
    for key in (True, 1.0, "0", slice(0, 1)):
        with pytest.raises(TypeError) as info:
            a[key]
        assert "index" in str(info.value)


def test_numpy_view_is_one_zero_copy_read_only_array(kit):
    a = kit.float64_array([1.0, 2.0, 3.0])
    v = a.numpy()
    assert v is a.numpy() and v is numpy.asarray(a) and v is a.numpy(copy=False)
    assert v.dtype == numpy.float64 and v.shape == (3,) and v.strides == (8,)
    assert not v.flags.writeable and v.flags.c_contiguous and v.base is not None
    with pytest.raises(ValueError):
        v[0] = 9.0
    assert a[0] == 1.0 and list(a) == [1.0, 2.0, 3.0]  # reads go through the view now


def test_copies_and_conversions(kit):
    a = kit.float64_array([1.0, 2.0])
    c = a.numpy(copy=True)
    assert c.flags.writeable and not numpy.shares_memory(c, a.numpy())
    f = numpy.asarray(a, dtype=numpy.float32)
    assert f.dtype == numpy.float32 and list(f) == [1.0, 2.0]
    assert numpy.asarray(a, dtype=numpy.float64) is a.numpy()
    with pytest.raises(TypeError) as info:
        a.numpy(copy=1)
    assert any("copy" in n for n in info.value.__notes__)
    with pytest.raises(TypeError):
        a.numpy(True)


def test_view_outlives_the_array(kit):
    a = kit.float64_array([4.0, 5.0])
    v = a.numpy()[1:]
    del a
    gc.collect()
    assert v.tolist() == [5.0]


def test_float64_copy_out(kit):
    a = kit.float64_array([1.0, -2.0])
    assert kit.float64_values(a) == [1.0, -2.0]
    a.numpy()
    assert kit.float64_values(a) == [1.0, -2.0]
    with pytest.raises(BufferError) as info:
        kit.float64_values(kit.complex128_array([1j]))
    assert str(info.value) == (
        "this operation requires a float64 Array; complex128 is not implicitly projected to real"
    )


def test_concurrent_readers_wait_for_one_materialization(kit):
    # The first materialization pauses with the interpreter lock released;
    # the other readers arrive meanwhile and must get the same array.
    a = kit.float64_array([1.0, 2.0, 3.0])
    b = kit.float64_array([7.0])
    numpy.asarray(b)  # NumPy's C interface is loaded before the race
    results, failures = [], []

    def read(fn):
        try:
            results.append(fn())
        except Exception as e:  # pragma: no cover - the fault being guarded against
            failures.append(e)

    kit.set_slow_materialization(True)
    try:
        readers = [lambda: a.numpy(), lambda: numpy.asarray(a), lambda: a.__dlpack__(max_version=(1, 0))]
        element_reader = lambda: a[2]
        threads = [threading.Thread(target=read, args=(fn,)) for fn in readers * 2]
        threads.append(threading.Thread(target=read, args=(element_reader,)))
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        kit.set_slow_materialization(False)
    assert failures == []
    views = [r for r in results if isinstance(r, numpy.ndarray)]
    assert len(views) == 4 and all(v is a.numpy() for v in views)
    assert [r for r in results if isinstance(r, float)] == [3.0]
    assert len(results) == 7  # two DLPack snapshots as well


@pytest.mark.parametrize(
    "u32, values, rows, columns, shape, strides",
    [
        (False, [1, 2, 3, 4, 5, 6], 3, 2, (3, 2), (16, 8)),
        (True, [1, 2, 3, 4, 5, 6], 3, 2, (3, 2), (8, 4)),
        (True, [], 0, 4, (0, 4), (0, 0)),
        (False, [1, 2], None, None, (2,), (8,)),
        (True, [1, 2], None, None, (2,), (4,)),
        (False, [], None, None, (0,), (0,)),
    ],
)
def test_vector_and_matrix_storages(kit, u32, values, rows, columns, shape, strides):
    s = kit.storage(u32, values, rows, columns)
    m = s.materialize()
    assert m is s.materialize()
    assert m.dtype == (numpy.uint32 if u32 else numpy.float64)
    assert (m.shape, m.strides) == (shape, strides)
    assert not m.flags.writeable and m.flags.c_contiguous
    assert m.ravel().tolist() == values
    del s
    gc.collect()
    assert m.ravel().tolist() == values


def test_vector_copy_out_does_not_materialize_and_agrees_after(kit):
    s = kit.storage(True, [3, 1, 2], None, None)
    assert s.copy() == [3, 1, 2]
    s.materialize()
    assert s.copy() == [3, 1, 2]


def test_series_items(kit):
    t = kit.float64_array([0.0, 0.5])
    v = kit.float64_array([1.0, 2.0])
    assert list(kit.series(t, v)) == [(0.0, 1.0), (0.5, 2.0)]
    empty = kit.float64_array([])
    assert list(kit.series(empty, empty)) == []
    with pytest.raises(RuntimeError, match="^Series time and value buffers report different lengths$"):
        kit.series(t, kit.float64_array([1.0]))


def test_matrix_shape_mismatch_is_an_internal_fault_that_leaves_the_storage_usable(kit, capfd):
    s = kit.storage(False, [1, 2, 3], 2, 2)
    for _ in range(2):  # the failed attempt put the buffer back instead of hanging readers
        with pytest.raises(BaseException) as info:
            s.materialize()
        assert type(info.value).__name__ == "NativeFault"
        assert str(info.value) == "validated native matrix shape"
    capfd.readouterr()
