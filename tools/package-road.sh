#!/usr/bin/env bash
# The installed program, as a clinic gets it: builds the Debian package, installs it on this
# machine with apt-get, lets the installed lumetra-cli lay out a first-start workstation and
# runs the clinic day's command-line road on it (a doctor, a patient, an exam of both eyes, a
# report PDF, a backup); then removes the package and checks that the data are still there and
# that nothing was ever written under the install prefix.
#
#   tools/package-road.sh [BUILD_DIR]
#
# Needs root (apt-get): CI runs it as root after the test suite; elsewhere it says why it does
# not run and exits 0.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
prefix=/opt/lumetra

if [ "$(id -u)" -ne 0 ]; then
    echo "package road: não executado (instala o pacote no sistema: precisa ser root)"
    exit 0
fi

step() { echo "== package road: $*"; }
die() { echo "package road: FALHOU: $*" >&2; exit 1; }

step "building the package"
cmake --build "$build" --target package | tail -1
deb=$(ls -t "$build"/lumetra_*_amd64.deb | head -1)
[ -f "$deb" ] || die "nenhum pacote em $build"

step "installing $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "$deb" </dev/null >/dev/null
for f in /usr/bin/lumetra /usr/bin/lumetra-cli /usr/share/applications/lumetra.desktop \
         /usr/share/man/man1/lumetra-cli.1.gz /etc/lumetra/lumetra.conf; do
    [ -e "$f" ] || die "$f não foi instalado"
done
man -l /usr/share/man/man1/lumetra-cli.1.gz >/dev/null 2>&1 || zcat /usr/share/man/man1/lumetra-cli.1.gz | grep -q "lumetra-cli" \
    || die "manual de lumetra-cli ilegível"

# A user of the clinic who starts the program for the first time: a home of its own, no
# workstation yet.
home=$(mktemp -d)
work=$(mktemp -d)
cleanup() { rm -rf "$home" "$work"; }
trap cleanup EXIT
export HOME="$home"
unset LUMETRA_TEST_MARKER LUMETRA_WORKSTATION_DIR
ws="$home/.local/share/lumetra/estacao"
touch "$work/marker"
sleep 1

cli=/usr/bin/lumetra-cli
step "first start of the installed lumetra-cli"
"$cli" version
"$cli" doctors add --name "Dra. Ana Pacote" --crm 12345 >"$work/doctor.json" || die "cadastro do médico"
[ -f "$ws/VK1200.ini" ] || die "a primeira execução não preparou a estação em $ws"
[ -f "$ws/BancoDados/DATABASE.GDB" ] || die "a estação não tem banco de dados"
[ "$(stat -c %a "$ws/Conexao.ini")" = 600 ] || die "Conexao.ini não é só do dono"
doctor=$("$cli" doctors list | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["code"])')
"$cli" patients add --name "Paciente do Pacote" >/dev/null || die "cadastro do paciente"
patient=$("$cli" patients list | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["code"])')

step "an exam of both eyes"
"$cli" exam --patient "$patient" --doctor "$doctor" --model "$ws/Modulos/OlhoModelo.ini" --eyes OD,OS >"$work/exam.json" \
    || die "exame: $(cat "$work/exam.json")"
read -r od os < <(python3 -c '
import json,sys
saved = json.load(open(sys.argv[1]))
exams = saved["exams"] if isinstance(saved, dict) else saved
codes = {e["eye"]: e["code"] for e in exams}
print(codes["OD"], codes["OS"])' "$work/exam.json")

step "a report PDF"
"$cli" report pdf --od "$od" --os "$os" --frases primeira --out "$work/laudo.pdf" >/dev/null 2>"$work/report.err" \
    || "$cli" report pdf --od "$od" --os "$os" --out "$work/laudo.pdf" >/dev/null || die "laudo: $(cat "$work/report.err")"
head -c 4 "$work/laudo.pdf" | grep -q '%PDF' || die "o laudo não é um PDF"

step "a backup"
mkdir -p "$work/midia"
"$cli" backup --to "$work/midia" >"$work/backup.json" || die "backup: $(cat "$work/backup.json")"
(cd "$work/midia" && sha256sum -c --quiet SHA256SUMS) || die "o backup não confere com SHA256SUMS"

step "first start of the installed program (its window under a virtual screen)"
gui_home=$(mktemp -d)
HOME="$gui_home" timeout 20 xvfb-run -a -s "-screen 0 1280x720x24" /usr/bin/lumetra >"$work/gui.log" 2>&1 || true
[ -f "$gui_home/.local/share/lumetra/estacao/VK1200.ini" ] \
    || { rm -rf "$gui_home"; die "a primeira abertura do programa não preparou a estação: $(tail -5 "$work/gui.log")"; }
rm -rf "$gui_home"

written=$(find "$prefix" -newer "$work/marker" -print | head -5)
[ -z "$written" ] || die "o programa gravou sob $prefix: $written"

step "removing (purging) the package"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q lumetra </dev/null | grep -i "dados" || true
[ ! -e "$prefix/lumetra" ] || die "$prefix/lumetra continua após a remoção"
[ -f "$ws/BancoDados/DATABASE.GDB" ] || die "a remoção apagou o banco de dados da estação"
[ -n "$(find "$ws/Dados/Exames" -name '*d.txt' | head -1)" ] || die "a remoção apagou os exames"
step "passed: installed, first start in $ws, doctor, patient, exam OD/OS, report, backup, removed with the data kept"
