# make        install what is missing, build the optimised program
# make run    ... and start build/quillPath1_v1
# make test   ... build with sanitizers and run every test (CTest)
# make bench  build and run the benchmarks (optimised)
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean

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

clean:
	rm -rf build build-test
