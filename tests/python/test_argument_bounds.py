"""One wrong argument must not make a conversion grow without bound.

A Parameter, Field or Expression takes every index in `__getitem__`, so it
iterates forever where a list is expected; `range(10**12)` and a zero-stride
NumPy array are as long as they say. Each call runs in a child process with
1 GiB of address space and a time limit, so that a conversion that collects
such an argument fails the test instead of eating the machine.
"""

import subprocess
import sys
import textwrap

import pytest

PRELUDE = """
import resource
resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
import numpy as np
import zentar as z
from zentar import _zentar as zz

endless_parameter = z.Parameter("k", value=2.5)
huge_range = range(10**12)
zero_stride = np.broadcast_to(np.float64(1.0), (2**40,))


class EndlessText:
    # A sequence whose `__getitem__` answers every index with a name.
    def __getitem__(self, index):
        return "a"


class LyingList(list):
    # A list that holds a few items and iterates forever.
    def __len__(self):
        return 1

    def __iter__(self):
        while True:
            yield self[0] if list.__len__(self) else "a"


x = zz._AstExpression.name("x")
module = zz._AstModule.parse("a.znt", "dimension D = L;\\n")
"""


def outcome_in_bounded_process(statement):
    """(exception class name, message) that `statement` raises in the child."""
    code = PRELUDE + textwrap.dedent(
        f"""
        try:
            {statement}
        except BaseException as error:
            print(type(error).__name__ + ": " + str(error))
        else:
            print("no error")
        """
    )
    done = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, timeout=120
    )
    assert done.returncode == 0, done.stderr[-2000:]
    return done.stdout.strip().splitlines()[-1]


CONNECTION = "ModuleError: connection exceeds 256 endpoints"
MODULE = "ModuleError: module exceeds 256 definitions"

BOUNDED = [
    # Sequence arguments stop at the first item past their limit, with the
    # limit's own message.
    ("zz._AstDeclaration.conserving_connection(endless_parameter, 0)", CONNECTION),
    ("zz._AstDeclaration.conserving_connection(huge_range, 0)", CONNECTION),
    ("zz._AstDeclaration.conserving_connection(zero_stride, 0)", CONNECTION),
    ("zz._AstDeclaration.boundary_connection(endless_parameter, None, False, 0)", CONNECTION),
    (
        "zz._AstDeclaration.relation('r', None, None, huge_range, 0)",
        "ModuleError: relation exceeds the 256-condition limit",
    ),
    (
        "zz._AstDeclaration.initial(endless_parameter, 0)",
        "ModuleError: initial equation count exceeds declaration limit",
    ),
    (
        "zz._AstDeclaration.instance('i', 'C', huge_range, 0)",
        "ModuleError: binding count exceeds declaration limit",
    ),
    (
        "zz._AstDefinition('D', False, zero_stride, None, 0)",
        "ModuleError: definition exceeds 256 declarations",
    ),
    ("zz._AstModule(endless_parameter, [], [], [])", MODULE),
    ("zz._AstModule([], huge_range, [], [])", MODULE),
    ("zz._AstModule([], [], [], [], endless_parameter)", MODULE),
    (
        "zz._AstFormulation.weak('w', EndlessText(), [], [])",
        "ModuleError: weak form exceeds the 8-item inventory limit",
    ),
    (
        "zz._AstFormulation.harmonic('h', [], x, [], huge_range)",
        "ModuleError: harmonic form exceeds the definition inventory limit",
    ),
    (
        "module.with_record('R', endless_parameter, 0)",
        "ModuleError: record requires between 1 and 65536 members",
    ),
    (
        "module.with_enum('E', EndlessText(), 0)",
        "ModuleError: enum requires between 1 and 65536 tags",
    ),
    (
        "zz._AstExpression.call('f', [], EndlessText())",
        "ModuleError: expression children exceed the node limit",
    ),
    (
        "x.case(EndlessText(), [])",
        "ModuleError: expression exceeds the 64-depth or 4096-node authoring limit",
    ),
    # Lists with no count limit of their own stop at the general bound.
    (
        "module.with_material('M', huge_range, 0)",
        "ValueError: `properties` holds more than 65536 items",
    ),
    (
        "module.with_space('S', EndlessText(), 0)",
        "ValueError: `labels` holds more than 65536 items",
    ),
    # The nominal declarations keep to their bounds whatever a length says.
    ("z.Enum('E', members=LyingList(['a']))", "ValueError: enum members exceed the declaration bound"),
    (
        "z.FiniteSpace('S', labels=EndlessText())",
        "ValueError: source type exceeds the 65536-component limit",
    ),
    # A shaped value is read to its declared extent, not to the list's end.
    (
        "z.Parameter('v', value_type=z.ValueType.vector(z.ValueType.real(), 1),"
        " value=LyingList([1.0]))",
        "ValueError: value shape differs from the complete declared type",
    ),
    # Array admission refuses a zero-stride array by its layout, uncopied.
    (
        "__import__('_zentar_testkit').admit(zero_stride, None, 2**63 - 1, 'x')",
        "BufferError: x must be C-contiguous, aligned, and native-endian",
    ),
    # Equations are the items a list holds, not what its subclass yields.
    ("z.Relation('r', equations=LyingList([(endless_parameter, 0)]))", "no error"),
]


@pytest.mark.parametrize("statement, expected", BOUNDED)
def test_sequence_arguments_stop_at_their_bound(statement, expected):
    assert outcome_in_bounded_process(statement) == expected
