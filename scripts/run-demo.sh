#!/usr/bin/env bash
# Installs what is needed, builds the program, lays out a demo week in ./demo
# (the program, a JV-Data store, a factor-weights package, the code table and a
# settings file pointing the JV-Link stand-in at the store) and starts it there,
# which needs a desktop session.
# DEMO_DIR chooses another folder; DEMO_RESULTS=1 lays out the week after its
# races were run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
demo=${DEMO_DIR:-$PWD/demo}
mkdir -p "$demo"
if [ -x build/release/tools/torqave-demo ]; then
  results=()
  [ "${DEMO_RESULTS:-0}" = "1" ] && results=(--results)
  build/release/tools/torqave-demo --out "$demo" --size week "${results[@]}"
fi
cp build/release/torqave build/release/torqave-stage "$demo/"
# The program opens a window: without a display it can use it says so (the week is
# laid out all the same, for torqave-stage).
"$demo/torqave" --check-display || exit 1
exec "$demo/torqave"
