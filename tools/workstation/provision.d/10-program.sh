#!/usr/bin/env bash
# An installed program: the workstation links the executables, the cone library, the
# measurement and map modules and the example exams from the install prefix (LUMETRA_PREFIX,
# set by `lumetra-cli provision`), so that an upgrade of the package reaches every workstation
# and nothing is ever written under the prefix. Settings, module settings, database and data
# stay the workstation's own files. A development stage (no LUMETRA_PREFIX, or the prefix is
# the stage itself) has its files from the build and is left as it is.
#
#   10-program.sh STAGE ROOT
set -euo pipefail

stage=${1:?uso: 10-program.sh STAGE ROOT}
prefix=${LUMETRA_PREFIX:-}
[ -n "$prefix" ] || exit 0
prefix=$(cd "$prefix" && pwd)
[ "$prefix" != "$(cd "$stage" && pwd)" ] || exit 0

link() { # link SOURCE TARGET: a link is replaced, a real file of the workstation is kept
    if [ -L "$2" ] || [ ! -e "$2" ]; then
        ln -sfn "$1" "$2"
    fi
}

for f in lumetra lumetra-cli ViruZere.so; do
    [ -e "$prefix/$f" ] && link "$prefix/$f" "$stage/$f"
done
for d in Modulos Mapas Exemplos; do
    [ -d "$prefix/$d" ] || continue
    mkdir -p "$stage/$d"
    for f in "$prefix/$d"/*; do
        [ -f "$f" ] || continue
        case "$f" in *.ini) continue ;; esac # module settings are the workstation's own
        link "$f" "$stage/$d/$(basename "$f")"
    done
done
echo "   program: $stage ligado a $prefix"
