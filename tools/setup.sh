#!/usr/bin/env bash
# One-command set-up of a Lumetra workstation on Debian 12.
#
#   tools/setup.sh start   install what is missing, build, provision build/stage, start the program
#   tools/setup.sh test    the same set-up, then the whole test suite through CTest
#   tools/setup.sh build   the same set-up only
set -euo pipefail

mode=${1:-start}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
stage="$build/stage"
jobs=$(nproc 2>/dev/null || echo 2)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    while read -r pkg; do
        case "$pkg" in ''|'#'*) continue ;; esac
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done < "$root/tools/debian-packages.txt"
    if [ ${#missing[@]} -gt 0 ]; then
        echo "== installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
    fi
}

# Clinics run pt_BR.UTF-8 (decimal comma in the C library): the test suite runs the instrument
# road under it, so the workstation generates it when it is missing.
ensure_locales() {
    if locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; then
        return
    fi
    echo "== generating the pt_BR.UTF-8 locale"
    if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
        as_root sed -i 's/^# *\(pt_BR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^pt_BR\.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
        as_root locale-gen
    else
        as_root localedef -i pt_BR -c -f UTF-8 pt_BR.UTF-8
    fi
}

build_all() {
    echo "== configuring and building ($jobs jobs)"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_WERROR=ON
    cmake --build "$build" -j "$jobs"
}

provision() {
    echo "== provisioning $stage"
    bash "$root/tools/provision.sh" "$stage"
}

install_packages
ensure_locales
build_all
provision

case "$mode" in
start)
    echo "== starting $stage/lumetra"
    cd "$stage"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "(sem tela: usando xvfb-run)"
        exec xvfb-run -a -s "-screen 0 1280x1024x24" ./lumetra
    fi
    exec ./lumetra
    ;;
test)
    services="$root/tools/test-services.sh"
    if [ -f "$services" ]; then
        bash "$services" start
        # Quietly, so that CTest's summary stays the last thing the run prints.
        trap 'bash "$services" stop >/dev/null 2>&1 || true' EXIT
    fi
    # What a machine can check of the conventions (CONTRIBUTING.md): the layering rule and the
    # format.
    bash "$root/tools/check-layers.sh"
    bash "$root/tools/check-format.sh"
    echo "== running the test suite"
    (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)
    # The installed program as a clinic gets it (as root only: it installs the package).
    bash "$root/tools/package-road.sh" "$build"
    ;;
build) ;;
*)
    echo "uso: tools/setup.sh start|test|build" >&2
    exit 2
    ;;
esac
