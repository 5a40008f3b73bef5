# make        install what is missing, build the optimised program
# make run    ... and start build/quillPath1_v1
# make test   ... build with sanitizers and run every test (CTest)
# make bench  build and run the benchmarks (optimised)
# make tsan   build with ThreadSanitizer and run the tests of threaded code
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench tsan clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	./build/quillPath1_v1

test: deps
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQP_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in build/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# Tests labelled "threads" (code with a thread of its own) under ThreadSanitizer.
tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQP_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target sample_writer_tests sampler_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L threads -j $(JOBS)

clean:
	rm -rf build build-test build-tsan
