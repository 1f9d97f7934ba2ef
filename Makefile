# Entry points: `make demo` and `make test` work on a fresh Debian machine;
# each installs what is missing first.

SHELL    := /bin/bash
BUILD    ?= build
TYPE     ?= RelWithDebInfo
PYTHON   := /usr/bin/python3
# One job per core, but no more than the available memory carries.
JOBS     ?= $(shell scripts/jobs)

# ccache reuses objects across checkouts (CI builds a fresh clone).
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build test demo bench format clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests print what failed and a summary, not a line per passing case.
test: build
	@scripts/run-ctest $(BUILD) $(JOBS)
	PYTHONPATH=$(BUILD)/python $(PYTHON) -m pytest -q tests/python

# The demo needs the extension only, not the test programs.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target zentar_python
	PYTHONPATH=$(BUILD)/python $(PYTHON) examples/quickstart.py

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DZENTAR_BUILD_BENCH=ON -DZENTAR_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BUILD)-bench/bench/zentar_bench
	PYTHONPATH=$(BUILD)-bench/python $(PYTHON) bench/bench_import.py

format:
	find src tests bench -name '*.hpp' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench
