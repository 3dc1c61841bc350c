#!/usr/bin/env bash
# The layering rule that a machine can check: nothing outside instrument/, tests/ and bench/
# includes a header of instrument/ or links a library target defined there. Prints each
# offence and exits 1; exits 0 when the tree keeps the rule.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"

headers=$(find instrument -name '*.h' -printf '%f\n' | sort -u)
targets=$(grep -rhoE '(lumetra_library|lumetra_module|add_library)\(\s*[A-Za-z0-9_]+' --include=CMakeLists.txt instrument \
          | sed -E 's/.*\(\s*//' | sort -u)
# Headers the shared layer also has under the same name are not the instrument's.
shared=$( (find core examdata mapdraw sdk data modules -name "*.h" -printf "%f\n" 2>/dev/null || true) | sort -u)
headers=$(comm -23 <(echo "$headers") <(echo "$shared"))

status=0
host_dirs=$(ls -d */ | tr -d / | grep -vxE 'instrument|tests|bench|build.*|fuzz' )
for dir in $host_dirs; do
    while IFS= read -r -d '' file; do
        for h in $headers; do
            if grep -qE "^\s*#\s*include\s*[\"<]([^\">]*/)?$h[\">]" "$file"; then
                echo "camadas: $file inclui $h, de instrument/"
                status=1
            fi
        done
    done < <(find "$dir" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
    while IFS= read -r -d '' cm; do
        for t in $targets; do
            if grep -qE "(^|[^A-Za-z0-9_])$t([^A-Za-z0-9_]|$)" "$cm"; then
                echo "camadas: $cm usa o alvo $t, de instrument/"
                status=1
            fi
        done
    done < <(find "$dir" -name CMakeLists.txt -print0)
done
[ "$status" -eq 0 ] && echo "camadas: nada fora de instrument/, tests/ e bench/ usa instrument/"
exit "$status"
