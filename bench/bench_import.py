"""Times `import zentar` in fresh interpreters (the module must stay cheap to import)."""

import statistics
import subprocess
import sys
import time

RUNS = 20


def main() -> None:
    samples = []
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run([sys.executable, "-c", "import zentar"], check=True)
        samples.append(time.perf_counter() - start)
    print(f"import zentar (fresh interpreter): median {statistics.median(samples) * 1e3:.1f} ms "
          f"over {RUNS} runs")


if __name__ == "__main__":
    main()
