#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Warnings are errors here, as in CI.
bash scripts/build.sh -DVMERP_WARNINGS_AS_ERRORS=ON
# The build without tests and benchmarks configures and builds as well, in a folder of its own.
# Compiled without optimisation or debug information, and through ccache when it is there, it
# stays quick.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
VMERP_BUILD_DIR=build-plain bash scripts/build.sh -DVMERP_BUILD_TESTS=OFF -DVMERP_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
