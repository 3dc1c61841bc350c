#!/usr/bin/env bash
# Workstation database: creates STAGE/BancoDados/DATABASE.GDB from the built-in schema when it
# is missing (an existing database is never touched), and the connection settings file
# STAGE/Conexao.ini with the default passwords when it is missing (owner-only, mode 0600).
#
#   20-database.sh STAGE ROOT
set -euo pipefail

stage=${1:?uso: 20-database.sh STAGE ROOT}
# A clinic workstation has no database of its own (25-clinic.sh).
[ -z "${LUMETRA_CLINIC_SERVER:-}" ] || exit 0
db="$stage/BancoDados/DATABASE.GDB"
conn="$stage/Conexao.ini"

mkdir -p "$stage/BancoDados"

if [ ! -e "$db" ]; then
    cli="$stage/lumetra-cli"
    if [ ! -x "$cli" ]; then
        echo "   database: $cli ausente; compile lumetra-cli para criar $db" >&2
        exit 1
    fi
    "$cli" db-init "$db"
    echo "   database: $db"
fi

if [ ! -e "$conn" ]; then
    # umask first: the passwords are never readable by others, not even for a moment.
    (
        umask 077
        printf '[CONEXAO]\r\nSENHA1=pwlk83\r\nSENHA2=bluefin77\r\nUSUARIO=SYSDBA\r\nSERVIDOR=\r\n' > "$conn.tmp"
        mv "$conn.tmp" "$conn"
    )
    echo "   connection settings: $conn"
fi
chmod 0600 "$conn"
