import zentar
from zentar import _zentar


def test_package_reexports_the_native_module():
    assert zentar.__version__ == "0.1.3"
    assert _zentar.__version__ == "0.1.3"
    assert _zentar.__all__[0] == "__version__"
    assert _zentar.__doc__ == ""
