# make            install what building needs, build the optimised program
# make run        ... and start build/quillPath1_v1
# make install    ... and install it (PREFIX=/usr/local; DESTDIR works too)
# make uninstall  remove what the last make install put in place
# make package    ... and make the Debian package build/*.deb
# make test       install what the tests need too, build with sanitizers and
#                 run every test (CTest)
# make bench      build the optimised program with the benchmarks in
#                 build-bench/ and run the benchmarks
# make tsan       build with ThreadSanitizer and run the tests of threaded code
# make fuzz       build the reader's fuzz target with clang and libFuzzer and
#                 run it for SECONDS seconds (60) from the seed corpus
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
SECONDS ?= 60

.PHONY: all deps deps-test build run install uninstall package test bench tsan fuzz clean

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
	@tools/install_recorded.sh install build $(PREFIX)

uninstall:
	@tools/install_recorded.sh uninstall build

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
	@cmake --build build-tsan -j $(JOBS) --target sample_writer_tests sampling_clock_tests line_server_tests control_tests sampler_tests \
	    lsl_protocol_tests lsl_streams_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L threads -j $(JOBS)

# The reader's fuzz target (tests/fuzz) under ASan and UBSan, in build-fuzz.
# New inputs go to build-fuzz/corpus, failing ones to build-fuzz/artifacts;
# copy those into tests/fuzz/regressions/, which make test runs.
fuzz: deps-test
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	    -DCMAKE_CXX_COMPILER=clang++ -DQP_FUZZ=ON -DQP_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target reader_fuzz
	@mkdir -p build-fuzz/corpus build-fuzz/artifacts
	build-fuzz/tests/fuzz/reader_fuzz -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -max_len=16384 -dict=tests/fuzz/reader.dict -artifact_prefix=build-fuzz/artifacts/ \
	    -print_final_stats=1 build-fuzz/corpus tests/fuzz/corpus

clean:
	rm -rf build build-test build-tsan build-fuzz build-bench
