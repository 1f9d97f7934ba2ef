import ctypes

import numpy
import pytest

NEW_NUMPY = tuple(int(p) for p in numpy.__version__.split(".")[:2]) >= (2, 1)


class Producer:
    """A DLPack producer that is not a NumPy array."""

    def __init__(self, array, device=(1, 0)):
        self.array = array
        self.device = device

    def __dlpack__(self, **kwargs):
        return self.array.__dlpack__(**kwargs)

    def __dlpack_device__(self):
        return self.device


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({}, "Array exports versioned DLPack 1.x capsules only"),
        ({"stream": 0}, "CPU Array DLPack export accepts stream=None only"),
        ({"max_version": (2, 0)}, "Array supports DLPack major version 1, not 2"),
        ({"max_version": (1, 0), "dl_device": (2, 0)},
         "Array DLPack export cannot transfer away from CPU device 0"),
        ({"max_version": (1, 0), "dl_device": (1, 1)},
         "Array DLPack export cannot transfer away from CPU device 0"),
        ({"max_version": (1, 0), "copy": False},
         "immutable Result evidence requires a DLPack snapshot; copy=False is unsupported"),
    ],
)
def test_export_refusals(kit, kwargs, message):
    with pytest.raises(BufferError) as info:
        kit.float64_array([1.0]).__dlpack__(**kwargs)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "kwargs, error",
    [
        ({"max_version": [1, 0]}, TypeError),
        ({"max_version": (1,)}, TypeError),
        ({"max_version": (1, -1)}, OverflowError),
        ({"dl_device": (1, 2**31)}, OverflowError),
        ({"max_version": (1, 0), "copy": 0}, TypeError),
    ],
)
def test_export_argument_conversions_name_the_parameter(kit, kwargs, error):
    with pytest.raises(error) as info:
        kit.float64_array([1.0]).__dlpack__(**kwargs)
    assert any(next(iter(kwargs if len(kwargs) == 1 else ["copy"])) in n
               for n in info.value.__notes__)


class ManagedTensorVersioned(ctypes.Structure):
    _fields_ = [
        ("major", ctypes.c_uint32), ("minor", ctypes.c_uint32),
        ("manager_ctx", ctypes.c_void_p), ("deleter", ctypes.c_void_p),
        ("flags", ctypes.c_uint64),
        ("data", ctypes.c_void_p), ("device_type", ctypes.c_int32), ("device_id", ctypes.c_int32),
        ("ndim", ctypes.c_int32), ("code", ctypes.c_uint8), ("bits", ctypes.c_uint8),
        ("lanes", ctypes.c_uint16), ("shape", ctypes.POINTER(ctypes.c_int64)),
        ("strides", ctypes.POINTER(ctypes.c_int64)), ("byte_offset", ctypes.c_uint64),
    ]


def read_capsule(capsule):
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype = ctypes.c_void_p
    get.argtypes = [ctypes.py_object, ctypes.c_char_p]
    return ManagedTensorVersioned.from_address(get(capsule, b"dltensor_versioned"))


@pytest.mark.parametrize("copy", [None, True])
def test_export_is_a_versioned_snapshot(kit, copy):
    a = kit.complex128_array([1 + 2j, 3 - 4j])
    capsule = a.__dlpack__(max_version=(1, 3), dl_device=(1, 0), copy=copy)
    m = read_capsule(capsule)
    assert (m.major, m.device_type, m.device_id, m.ndim) == (1, 1, 0, 1)
    assert (m.code, m.bits, m.lanes, m.shape[0], m.byte_offset) == (5, 128, 1, 2, 0)
    assert m.data != a.numpy().ctypes.data  # a copy, never the Result buffer
    values = (ctypes.c_double * 4).from_address(m.data)
    assert list(values) == [1.0, 2.0, 3.0, -4.0]
    assert a.__dlpack_device__() == (1, 0)
    del capsule  # unconsumed: the capsule frees the tensor


@pytest.mark.skipif(not NEW_NUMPY, reason="needs NumPy >= 2.1 for versioned DLPack import")
def test_numpy_consumes_the_export(kit):
    a = kit.float64_array([1.0, 2.0, 3.0])
    b = numpy.from_dlpack(a)
    assert b.tolist() == [1.0, 2.0, 3.0]
    assert not numpy.shares_memory(b, a.numpy())


def test_admission_of_arrays_and_numpy(kit):
    assert kit.admit(kit.float64_array([1.0, 2.0]), None, 16, "parameters") == ([1.0, 2.0], (2,))
    grid = numpy.arange(6.0).reshape(2, 3)
    assert kit.admit(grid, [2, 3], 48, "tangent") == ([0.0, 1.0, 2.0, 3.0, 4.0, 5.0], (2, 3))
    assert kit.admit(Producer(grid), None, 48, "tangent")[1] == (2, 3)


@pytest.mark.parametrize(
    "value, shape, limit, name, message",
    [
        (numpy.zeros(3, numpy.float32), None, 99, "x", "x DLPack input must be an exact float64 array"),
        (numpy.zeros(6)[::2], None, 99, "x", "x must be C-contiguous, aligned, and native-endian"),
        ([1.0], None, 99, "x",
         "x must be an Zentar Array, an exact NumPy float64 array, or a complete DLPack producer"),
        (numpy.zeros((3, 2)), [2, 3], 99, "x", "x requires shape [2, 3], received [3, 2]"),
        (numpy.zeros(3), None, 16, "x", "x exceeds input byte limit 16"),
        (Producer(numpy.zeros(2), (2, 0)), None, 99, "x",
         "x DLPack input must already reside on CPU device 0"),
        (Producer(numpy.zeros(2), [1, 0]), None, 99, "x",
         "x DLPack producer must report one integer device pair"),
    ],
)
def test_admission_refusals(kit, value, shape, limit, name, message):
    with pytest.raises(BufferError) as info:
        kit.admit(value, shape, limit, name)
    assert str(info.value) == message


def test_admission_of_a_complex_array_is_refused(kit):
    with pytest.raises(BufferError, match="complex128 is not implicitly projected"):
        kit.admit(kit.complex128_array([1j]), None, 99, "x")


@pytest.mark.parametrize(
    "name, where",
    [
        ("tangent", "(grid coordinates [1], input coordinate 2)"),
        ("cotangent", "(grid coordinates [1], output coordinate 2)"),
        ("output cotangents", "(grid coordinates [1], output coordinate 2)"),
    ],
)
def test_admission_names_the_first_non_finite_value(kit, name, where):
    grid = numpy.zeros((2, 3))
    grid[1, 2] = numpy.nan
    grid[1, 1] = 0.0
    with pytest.raises(BufferError) as info:
        kit.admit(grid, None, 99, name)
    assert str(info.value) == f"{name} must contain finite float64 values {where}"
    with pytest.raises(BufferError, match=r"grid coordinates \[\], input coordinate 1\)$"):
        kit.admit(kit.float64_array([0.0, float("inf")]), None, 99, "parameters")


def test_empty_inputs_pass_any_byte_limit(kit):
    assert kit.admit(numpy.zeros((0, 5)), None, 0, "x") == ([], (0, 5))
