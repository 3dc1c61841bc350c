#!/usr/bin/env bash
# Backup: the backup module's own settings (Modulos/Backup.ini: the medium's directory and the
# state file) and the backup state file Dados/BackUp.ini, each only when missing. The medium is
# a mounted directory; the default is where a desktop mounts a USB disk labelled
# "lumetra-backup".
#
#   40-backup.sh STAGE ROOT
set -euo pipefail

stage=${1:?uso: 40-backup.sh STAGE ROOT}
modules="$stage/Modulos"
# A clinic keeps one backup state for all its workstations, in its shared folder.
state="${LUMETRA_CLINIC_SHARE:-$stage/Dados}/BackUp.ini"
mkdir -p "$modules" "$stage/Dados"

if [ ! -e "$modules/Backup.ini" ]; then
    {
        printf '; Módulo de backup: a mídia é uma pasta montada (disco USB, compartilhamento de rede).\r\n'
        printf '; MIDIA: a pasta da mídia (caminho completo). ESTADO: o arquivo de estado do backup.\r\n'
        printf '[BACKUP]\r\nMIDIA=/media/lumetra-backup\r\nESTADO=%s\r\n' "$state"
    } | iconv -f UTF-8 -t LATIN1 > "$modules/Backup.ini.tmp"
    mv "$modules/Backup.ini.tmp" "$modules/Backup.ini"
    echo "   backup module settings: $modules/Backup.ini"
fi

if [ ! -e "$state" ]; then
    printf '[BACKUP]\r\nTipoBkp=DIR\r\nDirectCD=\r\nDiscoAtual=1\r\nArquivoAtual=1\r\nNumArquivos=0\r\nNumArquivosLau=0\r\nNumExamDisco=0\r\nNumLauDisco=0\r\nArquivosGeral=0\r\nNumExamGeral=0\r\nUltDsk=01/01/2007 00:00:00\r\nUltBkp=01/01/2007 00:00:00\r\nBackupZerado=0\r\n' > "$state.tmp"
    mv "$state.tmp" "$state"
    echo "   backup state: $state"
fi
