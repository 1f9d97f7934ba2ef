"""The early-return check names every use that is not a whole statement."""
import pathlib
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / 'scripts' / 'check-try'


def check(tmp_path, body):
    source = tmp_path / 'src' / 'core' / 'x.cpp'
    source.parent.mkdir(parents=True, exist_ok=True)
    source.write_text('#include "core/expected.hpp"\n\nExpected<int> f() {\n' + body + '}\n')
    return subprocess.run([sys.executable, str(SCRIPT), str(tmp_path / 'src')],
                          capture_output=True, text=True)


GOOD = [
    '  auto x = ZT_TRY(g());\n',
    '  const std::vector<int> xs = ZT_TRY(h(1, {2, 3}));\n',
    '  auto [a, b] = ZT_TRY(pair());\n',
    '  out.items[i] = ZT_TRY(g());\n',
    '  return ZT_TRY(g());\n',
    '  ZT_TRY_VOID(check(a, b));\n',
    '  if (a) ZT_TRY_VOID(check(a));\n',
    '  if (a) {\n    x = ZT_TRY(g());\n  } else {\n    return ZT_TRY(h());\n  }\n',
    '  switch (k) {\n    case 1: {\n      auto y = ZT_TRY(g());\n      return y;\n    }\n  }\n',
    # a lambda body is a block of its own, even inside an argument list
    '  run([&]() -> Expected<int> { auto y = ZT_TRY(g()); return y; });\n',
    '  auto s = ({ auto y = ZT_TRY(g()); y; });\n',
    '  ZT_TRY_PY(object, convert(arg));\n',
    # comments, strings, character and raw-string literals are not code
    '  // f(ZT_TRY(g()));\n  /* T{ZT_TRY(g())} */\n  auto s = "f(ZT_TRY(g()))";\n'
    '  auto c = \'}\';\n  auto r = R"x(T{ZT_TRY(g())})x";\n  auto n = 1\'000;\n',
    '#define TRY_BOTH(a) f(ZT_TRY(a), \\\n    ZT_TRY(a))\n',
]


@pytest.mark.parametrize('body', GOOD)
def test_whole_statements_pass(tmp_path, body):
    result = check(tmp_path, body)
    assert result.returncode == 0, result.stderr


BAD = [
    # braced initializers, the leak the rule exists for
    ('  return T{std::move(a), ZT_TRY(g())};\n', 4),
    ('  T t{a, ZT_TRY(g())};\n', 4),
    ('  return T{.a = ZT_TRY(g())};\n', 4),
    # argument lists and operands
    ('  out.push_back(ZT_TRY(g()));\n', 4),
    ('  auto x = static_cast<int>(ZT_TRY(g()));\n', 4),
    ('  auto x = 1 + ZT_TRY(g());\n', 4),
    ('  auto x = ZT_TRY(g()) + 1;\n', 4),
    ('  auto x = ZT_TRY(g()).size();\n', 4),
    ('  auto x = *ZT_TRY(g());\n', 4),
    ('  x += ZT_TRY(g());\n', 4),
    ('  auto x = c ? ZT_TRY(g()) : 0;\n', 4),
    ('  if (!ZT_TRY(g())) return 0;\n', 4),
    ('  for (int v : ZT_TRY(g())) use(v);\n', 4),
    ('  if (auto x = ZT_TRY(g()); x) return 0;\n', 4),
    ('  ZT_TRY(g());\n', 4),
    # nested: the inner call is an argument of the outer
    ('  auto x = ZT_TRY(h(\n      ZT_TRY(g())));\n', 5),
    ('  auto x = f(ZT_TRY_VOID(g()));\n', 4),
    ('  if (a) ZT_TRY_PY(object, convert(arg));\n', 4),
]


@pytest.mark.parametrize('body, line', BAD)
def test_other_uses_are_named(tmp_path, body, line):
    result = check(tmp_path, body)
    assert result.returncode == 1
    assert f'x.cpp:{line}: ' in result.stderr
    assert result.stderr.count('x.cpp:') == 1
