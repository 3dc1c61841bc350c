#!/usr/bin/env bash
# Lays out a workstation directory (default: build/stage) as an installed workstation.
# Creates only what is missing: a user's settings, database and data are never overwritten.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stage=$(mkdir -p "${1:-$root/build/stage}" && cd "${1:-$root/build/stage}" && pwd)

for d in "Dados" "Dados/Calibração" "Dados/Exames" "Dados/Laudos" "Exemplos" "BancoDados" \
         "Modulos" "Mapas" "ajuda" "imgs"; do
    mkdir -p "$stage/$d"
done

# Settings file: every key set for this workstation, paths pointing into it.
if [ ! -f "$stage/VK1200.ini" ] && [ -f "$root/tools/workstation/VK1200.ini.in" ]; then
    sed "s|@STAGE@|$stage|g" "$root/tools/workstation/VK1200.ini.in" \
        | iconv -f UTF-8 -t LATIN1 > "$stage/VK1200.ini.tmp"
    mv "$stage/VK1200.ini.tmp" "$stage/VK1200.ini"
    echo "   settings: $stage/VK1200.ini"
fi

# Help pages and other static workstation files.
if [ -d "$root/tools/workstation/files" ]; then
    cp -rn "$root/tools/workstation/files/." "$stage/"
fi

# Further steps (database, examples) are small scripts of their own, run in name order.
for step in "$root"/tools/workstation/provision.d/*.sh; do
    [ -f "$step" ] || continue
    bash "$step" "$stage" "$root"
done
