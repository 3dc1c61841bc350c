#!/usr/bin/env bash
# A clinic workstation (tools/provision.sh --servidor ... --banco ... --pasta-clinica ...): the
# clinic's database on the server when it is not there yet (with its role and the shared
# folder's marker), this workstation's own database user and its connection file. The
# server's administrator comes from ISC_USER/ISC_PASSWORD and is written nowhere.
#
#   25-clinic.sh STAGE ROOT
set -euo pipefail

stage=${1:?uso: 25-clinic.sh STAGE ROOT}
[ -n "${LUMETRA_CLINIC_SERVER:-}" ] || exit 0
cli="$stage/lumetra-cli"
[ -x "$cli" ] || cli="${2:?}/build/stage/lumetra-cli"
if [ ! -x "$cli" ]; then
    echo "   clinic: $cli ausente; compile lumetra-cli antes de preparar a estação" >&2
    exit 1
fi
if [ -z "${ISC_PASSWORD:-}" ]; then
    echo "   clinic: defina ISC_USER e ISC_PASSWORD (o administrador do servidor) nesta sessão" >&2
    exit 1
fi
name="$LUMETRA_CLINIC_SERVER:$LUMETRA_CLINIC_DATABASE"
conn="$stage/Conexao.ini"

status=0
"$cli" db-init "$name" --pasta-clinica "$LUMETRA_CLINIC_SHARE" || status=$?
case $status in
0) echo "   clinic database: $name" ;;
3) echo "   clinic database: $name (já existia)" ;;
*) exit "$status" ;;
esac

if [ -f "$conn" ] && grep -q "^SERVIDOR=$name" "$conn"; then
    echo "   connection settings: $conn (já é desta clínica)"
else
    station=${LUMETRA_CLINIC_STATION:-$(hostname -s)}
    user=${LUMETRA_CLINIC_USER:-EST_$(printf '%s' "$station" | tr -c 'A-Za-z0-9_' '_' | tr a-z A-Z | cut -c1-27)}
    args=(db-estacao --ini "$stage/VK1200.ini" --servidor "$name" --usuario "$user"
          --pasta-clinica "$LUMETRA_CLINIC_SHARE" --estacao "$station")
    [ -z "${LUMETRA_CLINIC_BACKUP:-}" ] || args+=(--backup)
    "$cli" "${args[@]}"
fi
# A database made before the shared folder had its marker gets it now (an equal one stays).
"$cli" share-mark --ini "$stage/VK1200.ini"
