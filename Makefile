# make run: set up, build, and start travok from its staged folder (without a
# display: play the recorded tour under Xvfb). make test: set up, build, and
# run every test, then the unit tests again under the sanitizers, then the
# fuzzers (clang and libFuzzer) for a bounded number of inputs each, then the
# unit and end-to-end tests once more on sdl12-compat, and the unit tests
# cross-built for 32-bit ARM under qemu-user. make bundle: the armhf program
# with its start file and pictures, packed for the device.

BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
ARMHF_BUILD ?= build-armhf
FONT ?= /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
JOBS ?= $(shell nproc)

.PHONY: all setup setup-armhf build build-asan build-fuzz build-armhf configure-armhf run tour \
	test test-unit test-e2e test-asan test-fuzz test-armhf test-sdl12-compat test-slow bundle bench \
	soak format clean

all: build

setup:
	@sh tools/setup.sh

setup-armhf: setup
	@sh tools/setup.sh armhf

build: setup
	cmake -S . -B $(BUILD) -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DTRAVOK_SANITIZE=ON -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target travok_tests travok_engine_tests

build-fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAVOK_FUZZ=ON -DTRAVOK_TESTS=OFF -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

configure-armhf: setup-armhf
	cmake -S . -B $(ARMHF_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake \
	  -DTRAVOK_TEST_FONT=$(FONT)

build-armhf: configure-armhf
	cmake --build $(ARMHF_BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  cd $(BUILD)/bundle && ./travok -f $(FONT); \
	else \
	  TRAVOK_FONT=$(FONT) sh tools/tour.sh $(BUILD); \
	fi

tour: build
	TRAVOK_FONT=$(FONT) sh tools/tour.sh $(BUILD)

test: build build-asan build-fuzz build-armhf
	@sh tools/run_tests.sh $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(ARMHF_BUILD)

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
	sh bench/frames.sh $(BUILD)
	sh bench/run.sh $(BUILD)
	$(BUILD)/bench/bench_listing
	TRAVOK_FONT=$(FONT) sh bench/system_bench.sh $(BUILD)

# The long soak: 20,000 frames of random buttons under the sanitizers.
soak: build-asan
	cd $(ASAN_BUILD)/bundle && TRAVOK_SOAK_FRAMES=$${TRAVOK_SOAK_FRAMES:-20000} \
	  SDL_VIDEODRIVER=dummy ../tests/travok_tests --gtest_filter='Soak.*'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

test-armhf: build-armhf
	cd $(ARMHF_BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test-sdl12-compat: build
	sh tools/test_sdl12_compat.sh $(BUILD)

# Writes files of several GiB, natively and in the armhf build.
test-slow: build build-armhf
	cd $(BUILD) && ctest -L slow --output-on-failure
	cd $(ARMHF_BUILD) && ctest -L slow --output-on-failure

# The staged folder as the device gets it: travok/ with the stripped armhf
# program, travok.dge and graphics/.
bundle: configure-armhf
	cmake --build $(ARMHF_BUILD) -j $(JOBS) --target travok
	rm -rf $(ARMHF_BUILD)/package
	mkdir -p $(ARMHF_BUILD)/package/travok
	cp -R $(ARMHF_BUILD)/bundle/travok.dge $(ARMHF_BUILD)/bundle/graphics \
	  $(ARMHF_BUILD)/package/travok/
	arm-linux-gnueabihf-strip -o $(ARMHF_BUILD)/package/travok/travok $(ARMHF_BUILD)/bundle/travok
	tar -czf $(ARMHF_BUILD)/travok-armhf.tar.gz --owner=0 --group=0 --exclude=.keep \
	  -C $(ARMHF_BUILD)/package travok
	@echo "bundle: $(ARMHF_BUILD)/travok-armhf.tar.gz"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(ARMHF_BUILD)
