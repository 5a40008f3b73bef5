# make            install what building needs, build the optimised program
# make run        ... and start build/quillPath1_v1
# make install    ... and install it (PREFIX=/usr/local; DESTDIR works too)
# make uninstall  remove what make install put in place
# make package    ... and make the Debian package build/*.deb
# make test       install what the tests need too, build with sanitizers and
#                 run every test (CTest)
# make bench      build the optimised program with the benchmarks in
#                 build-bench/ and run the benchmarks
# make tsan       build with ThreadSanitizer and run the tests of threaded code
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps deps-test build run install uninstall package test bench tsan clean

all: build

deps:
	@tools/install-deps.sh

deps-test:
	@tools/install-deps.sh --test

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQP_BUILD_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	./build/quillPath1_v1

install: build
	cmake --install build --prefix $(PREFIX)

uninstall:
	@test -f build/install_manifest.txt || { echo "nothing installed from build/"; exit 1; }
	xargs -r -d '\n' rm -fv < build/install_manifest.txt

package: build
	cd build && cpack

test: deps-test
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQP_SANITIZE=ON -DQP_BUILD_TESTS=ON >/dev/null
	@cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# A folder of its own: build/ is configured without the tests and benchmarks,
# so sharing it would rebuild everything after each switch.
bench: deps-test
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQP_BUILD_TESTS=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# Tests labelled "threads" (code with a thread of its own) under ThreadSanitizer.
tsan: deps-test
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQP_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target sample_writer_tests sampler_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L threads -j $(JOBS)

clean:
	rm -rf build build-test build-tsan build-bench
