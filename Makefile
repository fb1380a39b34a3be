# make run   — install what is missing, build, start the program
# make test  — install what is missing, build, run every test
BUILD    ?= build
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)

.PHONY: run test build deps bench clean

run: build
	./$(BUILD)/errscope

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD) -DERRSCOPE_SANITIZE=$(SANITIZE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DERRSCOPE_TESTS=OFF -DERRSCOPE_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/errscope_bench

deps:
	@bash scripts/install-deps.sh

clean:
	rm -rf build build-asan build-bench build-fuzz
