import pytest


@pytest.fixture(scope="session")
def kit():
    """The test-only module built from the same binding kit as `_zentar`."""
    import _zentar_testkit

    return _zentar_testkit


@pytest.fixture(scope="session")
def errors(kit):
    """The exception classes of the test kit's own copy of the kit."""
    return kit.exception_classes()
