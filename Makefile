# Front door: `make run` builds and starts the program, `make test` builds and passes every test.
.PHONY: all deps build run test test-asan format format-check bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	@./build/woofcalc

test: build format-check
	@ctest --preset default
	@$(MAKE) --no-print-directory test-asan

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

bench: build
	@for b in build/*_bench; do $$b; done

# Runs every fuzzer (clang, libFuzzer) for FUZZ_SECONDS each, 180 by default.
fuzz:
	@scripts/install-deps.sh fuzz
	@fuzz/run.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@scripts/format-check.sh

clean:
	@rm -rf build build-asan
