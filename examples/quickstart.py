"""The main road of zentar, as far as it runs today.

Later stages (parse and format a model, compile it, resolve a Plan, submit a
Run and read its Result) join this script as they land.
"""

import zentar


def main() -> None:
    print(f"zentar {zentar.__version__}")
    print(f"native module: {zentar._zentar.__file__}")
    print(f"public names: {', '.join(zentar.__all__)}")


if __name__ == "__main__":
    main()
