#!/usr/bin/env bash
# The clinic's day, end to end through the real windows, on a fresh workstation: calibration,
# registration, exams, maps, report, search, backup and restore, preferences. Leaves one or more
# screenshots per step in DIR (named stage-number-window.png).
#
#   tools/demo.sh DIR
#
# Needs a built tree (bash tools/setup.sh build) and Xvfb with openbox (the set-up installs both).
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "uso: tools/demo.sh PASTA   (as capturas de tela de cada passo ficam em PASTA)" >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMETRA_BUILD_DIR:-$root/build}
road="$build/tests/e2e/test_clinic_day"

missing=()
[ -x "$build/stage/lumetra" ] || missing+=("$build/stage/lumetra")
[ -x "$road" ] || missing+=("$road")
if [ ${#missing[@]} -gt 0 ]; then
    echo "A árvore não está construída: falta ${missing[*]}." >&2
    echo "Construa antes com:  bash tools/setup.sh build" >&2
    echo "(ou só o roteiro:  cmake --build build -j8 --target test_clinic_day)" >&2
    exit 3
fi
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "Falta o programa $tool (a demonstração roda numa tela virtual com gerenciador de janelas)." >&2
        echo "Instale com:  apt-get install -y --no-install-recommends xvfb openbox" >&2
        exit 4
    fi
done

mkdir -p "$1"
shots=$(cd "$1" && pwd)
echo "== o dia da clínica, passo a passo; capturas em $shots"
# A fresh workstation every time, every stage: whatever a developer set for the road is left out.
cd "$build"
status=0
env -u LUMETRA_ROAD_WORKSTATION -u LUMETRA_ROAD_STEPS -u LUMETRA_ROAD_STEP_TIMEOUT \
    CI=true LUMETRA_STAGE_DIR="$build/stage" LUMETRA_TEST_MARKER=1 LUMETRA_ROAD_SHOTS="$shots" \
    LUMETRA_ARTIFACTS_DIR="$build/test-artifacts" \
    "$road" --gtest_filter=ClinicDay.Road || status=$?
count=$(find "$shots" -maxdepth 1 -name '*.png' | wc -l)
if [ "$status" -eq 0 ]; then
    echo "== pronto: $count capturas de tela em $shots"
else
    echo "== o roteiro falhou (código $status); $count capturas de tela em $shots (veja a saída acima)" >&2
fi
exit "$status"
