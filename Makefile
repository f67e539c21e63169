# make run   builds the converter optimised and converts the bundled example
# make test  builds and runs every test (the long ones trimmed)
# make test-long  runs the tests labelled long in full, on the make test build
# make test-tsan  the threaded tests under ThreadSanitizer
# make test-bazel  the Bazel rule's test in full: offline, disk and HTTP cache
# make format / make format-check  clang-format the tracked sources, or check them
# make install PREFIX=DIR  builds optimised and installs into DIR (default /usr/local)
# make package  builds optimised and makes the three Debian packages in build/package
# make windows       cross-builds both programs for Windows x64 into build/windows
# make test-windows  cross-builds the tests and runs them under wine
# make ci-windows    both, as CI runs them
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: run install package test test-long test-bazel test-sanitize test-tsan test-windows windows ci-windows bench fuzz format format-check deps clean

deps:
	@scripts/deps.sh run test package bench fuzz windows format

run:
	@scripts/deps.sh run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build/release -j $(JOBS)
	@scripts/run_example.sh build/release

install:
	@scripts/deps.sh run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build/release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

package:
	@scripts/deps.sh run package
	cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build/package -j $(JOBS)
	cd build/package && cpack -G DEB
	@ls build/package/*.deb

test:
	@scripts/deps.sh test
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TEST_JOBS=$(JOBS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

# The tests of `make test` that take more than a few seconds, in full: the
# build/test tree must be there (make test first).
test-long:
	QX_LONG_TESTS=1 ctest --test-dir build/test --output-on-failure -j $(JOBS) -L long

# Bazel and nginx come from scripts/deps.sh bazel; the test compares the
# Bazel build's scenes with those of build/test's converter.
test-bazel:
	@scripts/deps.sh test bazel
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TEST_JOBS=$(JOBS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build/test -j $(JOBS) --target gurdo_mqo_to_zmd
	QX_LONG_TESTS=1 ctest --test-dir build/test --output-on-failure -R '^bazel_'

test-sanitize:
	@scripts/deps.sh test
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_TEST_JOBS=$(JOBS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build/sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)

test-tsan:
	@scripts/deps.sh test
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQX_TSAN=ON -DQX_TEST_JOBS=$(JOBS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build/tsan -j $(JOBS)
	ctest --test-dir build/tsan --output-on-failure -j $(JOBS) -L tsan

windows:
	@scripts/deps.sh windows
	cmake -S . -B build/windows-cross -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build/windows-cross -j $(JOBS) --target gurdo_mqo_to_zmd gurdo_zmd
	mkdir -p build/windows
	cp build/windows-cross/converter/gurdo_mqo_to_zmd.exe build/windows-cross/tools/gurdo_zmd.exe build/windows/

# The tests find GoogleTest built from Debian's sources with the same toolchain.
# wine's prefix, server and services are up before the build lists the tests
# and before they run: made by test programs started in parallel, the first
# start can fail, and services started by a test hold its output open, so
# CTest would wait for them until the run ends. Under load wine now and
# then fails to start a test program at all (no output, no time): such a
# test runs once more, and a test that fails twice fails the run.
test-windows:
	@scripts/deps.sh windows test
	cmake -S . -B build/test-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TEST_JOBS=$(JOBS) $(CMAKE_FLAGS) >/dev/null
	WINEDEBUG=-all wineboot >/dev/null 2>&1
	cmake --build build/test-windows -j $(JOBS)
	WINEDEBUG=-all wineboot >/dev/null 2>&1
	WINEDEBUG=-all ctest --test-dir build/test-windows --output-on-failure -j $(JOBS) --repeat until-pass:2

ci-windows: windows test-windows

bench:
	@scripts/deps.sh bench
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF -DQX_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build/bench -j $(JOBS)
	@scripts/bench.sh build/bench

fuzz:
	@scripts/deps.sh fuzz
	@CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) scripts/fuzz.sh $(or $(SECONDS_EACH),60)

# The tracked C and C++ sources, in the style of .clang-format.
FORMAT_SOURCES = git ls-files -z '*.c' '*.cpp' '*.h'

format:
	@scripts/deps.sh format
	$(FORMAT_SOURCES) | xargs -0 clang-format -i

format-check:
	@scripts/deps.sh format
	$(FORMAT_SOURCES) | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf build
