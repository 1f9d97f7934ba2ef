# Entry points: `make demo` and `make test` work on a fresh Debian machine;
# each installs what is missing first.

BUILD    ?= build
TYPE     ?= RelWithDebInfo
PYTHON   := /usr/bin/python3
JOBS     ?= $(shell nproc)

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

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	PYTHONPATH=$(BUILD)/python $(PYTHON) -m pytest -q tests/python

demo: build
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
