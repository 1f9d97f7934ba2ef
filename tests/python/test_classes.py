import gc
import threading
import time
import weakref

import pytest


@pytest.fixture(scope="module")
def session(kit):
    return kit.session_class()


def refused_while(thread, call):
    """Calls `call` until it is refused or `thread` ends; whether it was refused."""
    while thread.is_alive():
        try:
            call()
        except RuntimeError as e:
            assert "in use by a concurrent call" in str(e)
            return True
    return False


def test_state_changing_call_excludes_every_other_call(session):
    s = session()
    writer = threading.Thread(target=s.write, args=(1.0,))
    writer.start()
    try:
        assert refused_while(writer, lambda: s.read(0.0))
        with pytest.raises(RuntimeError):
            s.write(0.0)
    finally:
        writer.join()
    assert s.read(0.0) == 1  # the first call completed unaffected


def test_read_only_calls_share_the_counter(session):
    s = session()
    results, writes = [], []
    readers = [threading.Thread(target=lambda: results.append(s.read(0.5))) for _ in range(3)]
    started = time.monotonic()
    for r in readers:
        r.start()

    def write():
        s.write(0.0)
        writes.append(1)

    refused = refused_while(readers[0], write)
    for r in readers:
        r.join()
    assert refused and len(results) == 3
    assert time.monotonic() - started < 1.4  # the three reads overlapped
    assert s.read(0.0) == len(writes)


def test_weak_references_where_declared(session, kit):
    s = session()
    ref = weakref.ref(s)
    assert ref() is s
    del s
    gc.collect()
    assert ref() is None
    with pytest.raises(TypeError):
        weakref.ref(kit.float64_array([1.0]))
    with pytest.raises(AttributeError):
        session().anything = 1
