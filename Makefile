# make run: set up, build, and start travok from its staged folder (without a
# display: play the recorded tour under Xvfb). make test: set up, build, and
# run every test, then the unit tests again under the sanitizers, then the
# fuzzers (clang and libFuzzer) for a bounded number of inputs each.

BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FONT ?= /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
JOBS ?= $(shell nproc)

.PHONY: all setup build build-asan build-fuzz run tour test test-unit test-e2e test-asan test-fuzz \
	bench soak format clean

all: build

setup:
	@sh tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DTRAVOK_SANITIZE=ON -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target travok_tests

build-fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAVOK_FUZZ=ON -DTRAVOK_TESTS=OFF -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  cd $(BUILD)/bundle && ./travok -f $(FONT); \
	else \
	  TRAVOK_FONT=$(FONT) sh tools/tour.sh $(BUILD); \
	fi

tour: build
	TRAVOK_FONT=$(FONT) sh tools/tour.sh $(BUILD)

test: build build-asan build-fuzz
	@sh tools/run_tests.sh $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

test-unit: build
	cd $(BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test-e2e: build
	cd $(BUILD) && ctest -L e2e -j $(JOBS) --output-on-failure

test-asan: build-asan
	cd $(ASAN_BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test-fuzz: build-fuzz
	cd $(FUZZ_BUILD) && ctest -L fuzz --output-on-failure

# Benchmarks: each figure against its floor or limit, printed, never asserted.
bench: build
	sh bench/run.sh $(BUILD)
	$(BUILD)/bench/bench_listing
	TRAVOK_FONT=$(FONT) sh bench/system_bench.sh $(BUILD)

# The long soak: 20,000 frames of random buttons under the sanitizers.
soak: build-asan
	cd $(ASAN_BUILD)/bundle && TRAVOK_SOAK_FRAMES=$${TRAVOK_SOAK_FRAMES:-20000} \
	  SDL_VIDEODRIVER=dummy ../tests/travok_tests --gtest_filter='Soak.*'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
