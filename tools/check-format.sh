#!/usr/bin/env bash
# The sources against the project's .clang-format (Debian's clang-format): lists the files that
# differ and exits 1; --fix rewrites them in place.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
fix=0
[ "${1:-}" = "--fix" ] && fix=1
if ! command -v clang-format >/dev/null; then
    echo "formato: clang-format ausente (pacote clang-format)" >&2
    exit 1
fi
status=0
while IFS= read -r f; do
    if [ "$fix" -eq 1 ]; then
        clang-format -i "$f"
    elif ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "formato: $f"
        status=1
    fi
done < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "$status" -ne 0 ]; then
    echo "formato: arquivos fora do .clang-format; corrija com: bash tools/check-format.sh --fix" >&2
elif [ "$fix" -eq 0 ]; then
    echo "formato: todos os arquivos seguem o .clang-format"
fi
exit "$status"
