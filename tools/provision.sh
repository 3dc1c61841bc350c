#!/usr/bin/env bash
# Lays out a workstation directory (default: build/stage) as an installed workstation.
# Creates only what is missing: a user's settings, database and data are never overwritten.
#
#   tools/provision.sh [DIR]
#       one workstation with its own database file (as the test suite and the README use it)
#   tools/provision.sh [DIR] --servidor HOST/PORTA --banco /caminho/no/servidor/CLINICA.FDB \
#                            --pasta-clinica /mnt/clinica [--estacao NOME] [--usuario NOME] [--backup]
#       a workstation of a clinic: the database on the Firebird server (created when it is not
#       there yet, with the clinic's role), this workstation's own database user (its password
#       only in DIR/Conexao.ini, 0600), exams, reports and backup state in the clinic's shared
#       folder. The server's administrator is taken from ISC_USER/ISC_PASSWORD of this session
#       and is kept nowhere. --backup: this workstation may also back the clinic's database up.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=""
server="" database="" share="" station="" dbuser="" backup=""
while [ $# -gt 0 ]; do
    case "$1" in
    --servidor) server=${2:?--servidor precisa de HOST/PORTA}; shift 2 ;;
    --banco) database=${2:?--banco precisa do caminho no servidor}; shift 2 ;;
    --pasta-clinica) share=${2:?--pasta-clinica precisa de uma pasta}; shift 2 ;;
    --estacao) station=${2:?--estacao precisa de um nome}; shift 2 ;;
    --usuario) dbuser=${2:?--usuario precisa de um nome}; shift 2 ;;
    --backup) backup=1; shift ;;
    -*) echo "provision: opção desconhecida: $1" >&2; exit 2 ;;
    *) [ -z "$target" ] || { echo "provision: uma pasta só" >&2; exit 2; }; target=$1; shift ;;
    esac
done
if [ -n "$server$database$share" ] && { [ -z "$server" ] || [ -z "$database" ] || [ -z "$share" ]; }; then
    echo "provision: uma estação de clínica precisa de --servidor, --banco e --pasta-clinica" >&2
    exit 2
fi
stage=$(mkdir -p "${target:-$root/build/stage}" && cd "${target:-$root/build/stage}" && pwd)

for d in "Dados" "Dados/Calibração" "Dados/Exames" "Dados/Laudos" "Exemplos" "BancoDados" \
         "Modulos" "Mapas" "ajuda" "imgs"; do
    mkdir -p "$stage/$d"
done

if [ -n "$share" ]; then
    case "$share" in /*) ;; *) echo "provision: --pasta-clinica deve ser um caminho absoluto" >&2; exit 2 ;; esac
    share=${share%/}
    mkdir -p "$share/Exames" "$share/Laudos"
fi

# Settings file: every key set for this workstation, paths pointing into it (in a clinic the
# exams and reports into the clinic's shared folder).
if [ ! -f "$stage/VK1200.ini" ] && [ -f "$root/tools/workstation/VK1200.ini.in" ]; then
    if [ -n "$share" ]; then
        sed -e "s|^EXAMES=@STAGE@/Dados/Exames|EXAMES=$share/Exames|" \
            -e "s|^LAUDOS=@STAGE@/Dados/Laudos|LAUDOS=$share/Laudos|" "$root/tools/workstation/VK1200.ini.in"
    else
        cat "$root/tools/workstation/VK1200.ini.in"
    fi | sed "s|@STAGE@|$stage|g" | iconv -f UTF-8 -t LATIN1 > "$stage/VK1200.ini.tmp"
    mv "$stage/VK1200.ini.tmp" "$stage/VK1200.ini"
    echo "   settings: $stage/VK1200.ini"
fi

# Help pages and other static workstation files.
if [ -d "$root/tools/workstation/files" ]; then
    cp -rn "$root/tools/workstation/files/." "$stage/"
fi

# The clinic's part, read by the steps below.
export LUMETRA_CLINIC_SERVER="$server" LUMETRA_CLINIC_DATABASE="$database" LUMETRA_CLINIC_SHARE="$share" \
       LUMETRA_CLINIC_STATION="$station" LUMETRA_CLINIC_USER="$dbuser" LUMETRA_CLINIC_BACKUP="$backup"

# Further steps (database, examples) are small scripts of their own, run in name order.
for step in "$root"/tools/workstation/provision.d/*.sh; do
    [ -f "$step" ] || continue
    bash "$step" "$stage" "$root"
done
