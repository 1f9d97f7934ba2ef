"""The include check refuses what crosses a unit boundary undeclared."""
import pathlib
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / 'scripts' / 'check-includes'


def tree(tmp_path, files, units):
    src = tmp_path / 'src'
    for name, text in files.items():
        path = src / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    (tmp_path / 'units.txt').write_text(''.join(f'{u}: {" ".join(d)}\n' for u, d in units.items()))
    return subprocess.run([sys.executable, str(SCRIPT), '--units', str(tmp_path / 'units.txt'),
                           '--src', str(src)], capture_output=True, text=True)


LAYERED = {
    'core/a.hpp': '#pragma once\n',
    'core/a.cpp': '#include "core/a.hpp"\n',
    'lang/ast/b.hpp': '#pragma once\n#include "core/a.hpp"\n',
    'lang/ast/detail/c.hpp': '#pragma once\n#include "lang/ast/b.hpp"\n',
    'lang/parser/d.cpp': '#include <vector>\n#include "lang/ast/b.hpp"\n',
}
UNITS = {'core': [], 'lang/ast': ['core'], 'lang/parser': ['lang/ast', 'core']}


@pytest.mark.parametrize('planted, expected', [
    # an upward include: the lower unit reaches into one above it
    ({'core/a.cpp': '#include "core/a.hpp"\n\n#include "lang/ast/b.hpp"\n'},
     'core/a.cpp:3: unit core includes "lang/ast/b.hpp" of unit lang/ast, which its target does not declare'),
    # a sideways include the target does not name
    ({'lang/ast/b.cpp': '#include "lang/parser/d.hpp"\n', 'lang/parser/d.hpp': '#pragma once\n'},
     'lang/ast/b.cpp:1: unit lang/ast includes "lang/parser/d.hpp" of unit lang/parser'),
    # another unit's private helpers
    ({'lang/parser/e.cpp': '#include "lang/ast/detail/c.hpp"\n'},
     'lang/parser/e.cpp:1: includes "lang/ast/detail/c.hpp", a detail of unit lang/ast'),
    # a folder nobody declared
    ({'sem/x.cpp': '\n'}, 'sem/x.cpp: folder sem is not a unit'),
    ({'core/f.cpp': '#include "core/missing.hpp"\n'}, 'core/f.cpp:1: "core/missing.hpp" is not a file under src/'),
])
def test_violations_name_file_and_line(tmp_path, planted, expected):
    result = tree(tmp_path, {**LAYERED, **planted}, UNITS)
    assert result.returncode == 1
    assert expected in result.stderr


def test_layered_tree_passes(tmp_path):
    assert tree(tmp_path, LAYERED, UNITS).returncode == 0


@pytest.mark.parametrize('units, expected', [
    # declaring the upward include does not make it legal
    ({**UNITS, 'core': ['lang/ast']}, 'unit core declares lang/ast, of module lang, which lies above core'),
    ({**UNITS, 'lang/ast': ['core', 'lang/parser']},
     'declared units form a cycle: lang/ast -> lang/parser -> lang/ast'),
    ({**UNITS, 'lang/parser': ['lang/ast', 'core', 'lang/typo']},
     'unit lang/parser declares lang/typo, which is not a unit'),
    ({**UNITS, 'tools': []}, 'unit tools is in module tools, which has no place in the layers'),
])
def test_declared_graph_must_be_layered(tmp_path, units, expected):
    result = tree(tmp_path, LAYERED, units)
    assert result.returncode == 1
    assert expected in result.stderr
