# Thin wrapper: install what is missing, configure, build, then run or test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test ai-data clean sanitize fuzz-configure fuzz-build fuzz-smoke fuzz hostile-build

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Without a display the game races ten computer riders on long.tra for
# RACE_SECONDS simulated seconds, headless with a fixed frame time and in fast
# motion (each frame runs one step more than the one before), then prints one
# summary line per rider. RUN_FRAMES only bounds a race that would not end.
RACE_SECONDS ?= 600
RUN_FRAMES ?= 5000
HEADLESS_OPTIONS = -headless -constantframetime:0.01 -quitafterframe:$(RUN_FRAMES) \
	'script="scripts/airace.lua"' 'g_pszTrackFilename="tracks/long.tra"' \
	g_vRaceSeconds=$(RACE_SECONDS) g_bFastMotion=1

run: build
	$(BUILD_DIR)/stage/zandrift $(if $(DISPLAY)$(WAYLAND_DISPLAY),,$(HEADLESS_OPTIONS)) $(ARGS)

# The whole suite; then, unless QUICK=1, the same suite built with the
# address and undefined-behaviour sanitizers (make sanitize) and every fuzzing
# harness for a few seconds from its corpus (make fuzz-smoke).
QUICK ?=
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
ifneq ($(QUICK),1)
	$(MAKE) --no-print-directory sanitize
	$(MAKE) --no-print-directory fuzz-smoke
endif

# Regenerates every shipped AI file under data/ai (a population per shipped
# track and the motion predictor) from headless races of the built game; see
# tools/aidata/make_ai_data.sh for the settings. Commit the results.
ai-data: build
	tools/aidata/make_ai_data.sh all

clean:
	rm -rf $(BUILD_DIR)

# The whole suite built with the address and undefined-behaviour sanitizers
# in a build folder of its own. Any report fails the test that caused it;
# only third-party libraries' leaks are suppressed (tests/lsan.supp).
SANITIZE_DIR ?= build-asan
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZD_SANITIZE=ON
	$(SANITIZE_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# Fuzzing of every file reader (libFuzzer, with the address and undefined-
# behaviour sanitizers; clang only) in a build folder of its own.
# fuzz-smoke: every regression input, then each harness for a few seconds
# from its seed corpus with a fixed seed (the same inputs on every machine);
# fuzz: each harness for FUZZ_SECONDS (ten minutes), seeded at random.
# FUZZ_JOBS harnesses run side by side. Findings go to
# $(FUZZ_BUILD_DIR)/fuzz-findings/<harness>/ and fail the target.
# fuzz then plays HOSTILE_SEEDS hostile scene scripts (random calls of the
# script table with bad arguments; the suite plays a few) in the game built
# with the sanitizers in $(SANITIZE_DIR) (the fuzzing build's instrumented
# plug-ins cannot be loaded into a game); failed seeds are kept in
# $(SANITIZE_DIR)/hostile-findings/.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4
HOSTILE_SEEDS ?= 300

fuzz-configure: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_FUZZ=ON

fuzz-build: fuzz-configure
	cmake --build $(FUZZ_BUILD_DIR) --target fuzzers -j $(JOBS)

fuzz-smoke: fuzz-build
	FUZZ_SEED=1 tests/fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SMOKE_SECONDS) $(FUZZ_JOBS)

hostile-build: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZD_SANITIZE=ON
	$(SANITIZE_ENV) cmake --build $(SANITIZE_DIR) --target hostile_script_tests -j $(JOBS)

fuzz: fuzz-build hostile-build
	tests/fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS); status=$$?; \
	$(SANITIZE_ENV) tests/fuzz/hostile_scripts.sh $(SANITIZE_DIR) $(HOSTILE_SEEDS) $(FUZZ_JOBS) && exit $$status
