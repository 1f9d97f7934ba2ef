"""The main road of zentar, as far as it runs today: parse a model written in
the modelling language, look at its diagnostics, and print it back as
canonical source; then build a model from Python declarations and print it.

Later stages (compile the module, resolve a Plan, submit a Run and read its
Result) join this script as they land.
"""

import zentar
from zentar import _zentar

SOURCE = """\
/// A room heated through one wall.
model  Room(parameter t:1){
  parameter c : 1 = 4;   // heat capacity
  domain D = box(0,1);
  variable u: 1 on D;
  initial { u = 0; }
}
"""


def main() -> None:
    print(f"zentar {zentar.__version__}")
    module = _zentar._AstModule.parse("src/room.znt", SOURCE)
    print("--- canonical source ---")
    print(module.source(), end="")
    again = _zentar._AstModule.parse("src/room.znt", module.source())
    print("--- formatting is stable:", again.source() == module.source())
    try:
        _zentar._AstModule.parse("src/broken.znt", "model Room() { parameter c: = 4; }")
    except _zentar.ModuleError as error:
        print("--- a broken source is a coded diagnostic, not a crash:")
        print(error)

    # The same kind of model, declared from Python objects instead of text.
    body = _zentar.Domain.box("body", (0, 1))
    u = _zentar.Field("u", role=_zentar.FieldRole.State, domain=body)
    k = _zentar.Parameter("k", value=2.5)
    built = _zentar._module_from_declarations(
        "Cooling",
        body,
        u,
        k,
        _zentar.Relation("decay", equations=[(_zentar.derivative(u), -k * u)]),
        _zentar.Initial((u, 1)),
    )
    print("--- a model declared from Python ---")
    print(built.source(), end="")


if __name__ == "__main__":
    main()
