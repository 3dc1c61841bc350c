#!/usr/bin/env bash
# The first backup of a workstation of N exams (three files each, d.txt and m.txt about 150 KB,
# as the instrument writes them) with lumetra-cli backup, against a plain cp -r of the same
# bytes: what the synced temporaries, the read-back hashes and the manifest cost.
#
#   bench/maintenance/backup_first.sh [STAGE] [N]      (STAGE: build/stage, N: 300)
#
# Prints farm-bench's figures when farm-bench is on the machine, else one timed run of each.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
stage=$(cd "${1:-$root/build/stage}" && pwd)
n=${2:-300}
work=$(mktemp -d /tmp/lumetra-bench-backup.XXXXXX)
trap 'rm -rf "$work"' EXIT

cp -r "$stage" "$work/ws"
rm -f "$work/ws/Dados/Log"*
sed -i "s|$stage|$work/ws|g" "$work/ws/VK1200.ini" "$work/ws/Modulos/Backup.ini"
rm -f "$work/ws/BancoDados/DATABASE.GDB"
"$work/ws/lumetra-cli" db-init "$work/ws/BancoDados/DATABASE.GDB" >/dev/null
isql-fb -user SYSDBA -password pwlk83 -q "$work/ws/BancoDados/DATABASE.GDB" <<SQL >/dev/null
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE i INTEGER = 0;
BEGIN
  INSERT INTO MEDICOS (CODIGO, NOME) VALUES (GEN_ID(Codigo_Medicos, 1), 'Dra. Bench');
  INSERT INTO PACIENTES (CODIGO, CODMEDICO, NOME) VALUES (GEN_ID(Codigo_Pacientes, 1), 1, 'Paciente Bench');
  WHILE (i < $n) DO BEGIN
    INSERT INTO EXAMES (CODIGO, CODPACIENTE, CODRESP, DATA, HORA, OLHO, TIPOEXAME, BACKUP)
      VALUES (GEN_ID(Codigo_Exames, 1), 1, 1, CURRENT_DATE, CURRENT_TIME, 'OD', 'T', '');
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
mkdir -p "$work/ws/Dados/Exames/1"
for i in $(seq 1 "$n"); do
    head -c 3000 /dev/urandom | base64 -w 100 > "$work/ws/Dados/Exames/1/${i}a.txt"
    head -c 110000 /dev/urandom | base64 -w 100 > "$work/ws/Dados/Exames/1/${i}d.txt"
    head -c 110000 /dev/urandom | base64 -w 100 > "$work/ws/Dados/Exames/1/${i}m.txt"
done
cp "$work/ws/BancoDados/DATABASE.GDB" "$work/base.GDB"
du -sh "$work/ws/Dados/Exames" "$work/ws/BancoDados"

cat > "$work/backup.sh" <<EOF2
#!/bin/sh
rm -rf "$work/med" && mkdir -p "$work/med"
cp "$work/base.GDB" "$work/ws/BancoDados/DATABASE.GDB"
exec "$work/ws/lumetra-cli" backup --to "$work/med" --ini "$work/ws/VK1200.ini"
EOF2
cat > "$work/plain.sh" <<EOF2
#!/bin/sh
rm -rf "$work/plain" && mkdir -p "$work/plain"
exec cp -r "$work/ws/Dados/Exames" "$work/ws/BancoDados" "$work/plain/"
EOF2
chmod +x "$work/backup.sh" "$work/plain.sh"

if command -v farm-bench >/dev/null; then
    farm-bench -n 5 --timeout 600 --vs "$work/plain.sh" -- "$work/backup.sh"
else
    time "$work/backup.sh" >/dev/null
    time "$work/plain.sh"
fi
