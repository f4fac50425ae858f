# make run   — bootstrap, build and play campaign level 1 headless, printing its summary
# make test  — bootstrap, build and run every test
# make bench — build and run the benchmarks
# make asan  — the test suite under AddressSanitizer + UBSan (separate build folder)
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The tests that draw through OpenGL (they skip themselves where there is no GL).
GL_TESTS = Gl|WatchingTheBattle|EachDesignLooksLikeItself|ScreenShotsTool|BattleView

.PHONY: run test bench asan configure bootstrap clean

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target brannoch-sim
	@$(BUILD)/apps/brannoch-sim level 1

test: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

asan: bootstrap
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRANNOCH_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS) -E '$(GL_TESTS)'
	@# Mesa's software GL driver leaks a few bytes from inside itself: its tests run without leak checks.
	@LSAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j $(JOBS) -R '$(GL_TESTS)'

clean:
	rm -rf $(BUILD) build-asan
