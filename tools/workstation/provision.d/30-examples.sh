#!/usr/bin/env bash
# Example exams of the exam browser's "Exemplos" tab: STAGE/Exemplos/<name>{d,m,a}.txt, taken
# with the simulated instrument (lumetra-cli simulate + process, through the staged capture and
# processing modules) from model eyes of each condition. 16-ring exams of cone type "2", as the
# examples are. Only missing examples are made; existing files are never touched.
#
#   30-examples.sh STAGE ROOT
set -euo pipefail

stage=${1:?uso: 30-examples.sh STAGE ROOT}
cli="$stage/lumetra-cli"
out="$stage/Exemplos"
mkdir -p "$out"

if [ ! -x "$cli" ] || [ ! -f "$stage/Modulos/Captura.so" ] || [ ! -f "$stage/Modulos/Processamento.so" ]; then
    echo "   examples: lumetra-cli ou os módulos de captura/processamento ausentes; exemplos não gerados" >&2
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | eye | model-eye keys (one section)
# The keratoconus eyes are those the instrument measures as their condition: a central cone
# broad enough (1.5 to 1.8 mm) to be found as a steep centre rather than as a small dipole beside
# a displaced ring centre, and narrow inferior peripheral cones (40 um, 0.8 mm) 3 mm from the
# centre. A broad cone that far out reaches the centre with its flank and flattens the central
# cornea vertically by 2 D and more (the map then showed a cool zone at the centre beside the
# steep one); a narrow one leaves the centre the toric it is.
examples=(
    "Central01|OD|R1=7.35 R2=7.55 EIXO=100 CERATOCONE_ALTURA=40 CERATOCONE_X=0.1 CERATOCONE_Y=-0.6 CERATOCONE_LARGURA=1.6"
    "Central02|OD|R1=7.20 R2=7.45 EIXO=80 CERATOCONE_ALTURA=55 CERATOCONE_X=-0.2 CERATOCONE_Y=-0.7 CERATOCONE_LARGURA=1.5"
    "Central03|OD|R1=7.40 R2=7.60 EIXO=120 CERATOCONE_ALTURA=30 CERATOCONE_X=0.0 CERATOCONE_Y=-0.5 CERATOCONE_LARGURA=1.8"
    "Central04|OD|R1=7.10 R2=7.40 EIXO=60 CERATOCONE_ALTURA=60 CERATOCONE_X=0.2 CERATOCONE_Y=-0.8 CERATOCONE_LARGURA=1.5"
    "Central05|OS|R1=7.30 R2=7.50 EIXO=75 CERATOCONE_ALTURA=40 CERATOCONE_X=-0.1 CERATOCONE_Y=-0.6 CERATOCONE_LARGURA=1.6"
    "Central06|OS|R1=7.25 R2=7.50 EIXO=95 CERATOCONE_ALTURA=50 CERATOCONE_X=0.1 CERATOCONE_Y=-0.7 CERATOCONE_LARGURA=1.6"
    "Periférico01|OD|R1=7.60 R2=7.80 EIXO=15 CERATOCONE_ALTURA=40 CERATOCONE_X=0.3 CERATOCONE_Y=-3.0 CERATOCONE_LARGURA=0.8"
    "Periférico02|OD|R1=7.55 R2=7.85 EIXO=170 CERATOCONE_ALTURA=40 CERATOCONE_X=-0.3 CERATOCONE_Y=-3.0 CERATOCONE_LARGURA=0.8"
    "Periférico03|OD|R1=7.65 R2=7.80 EIXO=30 CERATOCONE_ALTURA=40 CERATOCONE_X=0.5 CERATOCONE_Y=-3.0 CERATOCONE_LARGURA=0.8"
    "Periférico04|OD|R1=7.50 R2=7.85 EIXO=160 CERATOCONE_ALTURA=40 CERATOCONE_X=0.1 CERATOCONE_Y=-3.0 CERATOCONE_LARGURA=0.8"
    "Periférico05|OS|R1=7.60 R2=7.85 EIXO=165 CERATOCONE_ALTURA=40 CERATOCONE_X=-0.4 CERATOCONE_Y=-3.0 CERATOCONE_LARGURA=0.8"
    "Periférico06|OS|R1=7.55 R2=7.80 EIXO=20 CERATOCONE_ALTURA=40 CERATOCONE_X=0.3 CERATOCONE_Y=-3.0 CERATOCONE_LARGURA=0.8"
    "Regular01|OD|R1=7.40 R2=7.90 EIXO=90 Q=-0.2"
    "Regular02|OD|R1=7.30 R2=8.00 EIXO=85 Q=-0.25"
    "Regular03|OD|R1=7.50 R2=7.85 EIXO=180 Q=-0.2"
    "Regular04|OD|R1=7.20 R2=8.10 EIXO=100 Q=-0.3"
    "Regular05|OS|R1=7.40 R2=7.95 EIXO=95 Q=-0.2"
    "Regular06|OS|R1=7.35 R2=7.90 EIXO=80 Q=-0.25"
    "Irregular01|OD|R1=7.50 R2=7.90 EIXO=70 FILME_LACRIMAL=3 SEMENTE=21"
    "Irregular02|OD|R1=7.40 R2=7.80 EIXO=110 FILME_LACRIMAL=2 SEMENTE=22"
    "Irregular03|OD|R1=7.60 R2=7.95 EIXO=40 FILME_LACRIMAL=3 SEMENTE=13 CERATOCONE_ALTURA=12 CERATOCONE_X=1.2 CERATOCONE_Y=0.8 CERATOCONE_LARGURA=1.0"
    "Irregular04|OD|R1=7.45 R2=7.85 EIXO=140 FILME_LACRIMAL=3 SEMENTE=14"
    "Irregular05|OS|R1=7.50 R2=7.90 EIXO=105 FILME_LACRIMAL=3 SEMENTE=15"
    "Irregular06|OS|R1=7.45 R2=7.80 EIXO=75 FILME_LACRIMAL=2 SEMENTE=31"
    "Normal01|OD|R1=7.75 R2=7.90 EIXO=90 Q=-0.25"
    "Normal02|OD|R1=7.85 R2=7.95 EIXO=95 Q=-0.2"
    "Normal03|OD|R1=7.60 R2=7.75 EIXO=85 Q=-0.3"
    "Normal04|OD|R1=7.95 R2=8.05 EIXO=100 Q=-0.2"
    "Normal05|OS|R1=7.75 R2=7.90 EIXO=85 Q=-0.25"
    "Normal06|OS|R1=7.85 R2=7.95 EIXO=80 Q=-0.2"
    "Orto01|OD|R1=7.70 R2=7.85 EIXO=90 Q=-0.25"
    "Orto02|OD|R1=7.85 R2=7.95 EIXO=90 Q=0.05"
    "Orto03|OD|R1=7.95 R2=8.05 EIXO=90 Q=0.3"
    "Orto04|OD|R1=8.05 R2=8.15 EIXO=90 Q=0.5"
)

made=0
index=0
for row in "${examples[@]}"; do
    IFS='|' read -r name eye keys <<< "$row"
    index=$((index + 1))
    [ -f "$out/${name}d.txt" ] && [ -f "$out/${name}m.txt" ] && [ -f "$out/${name}a.txt" ] && continue
    model="$work/olho.ini"
    {
        printf '[INSTRUMENTO]\r\nRUIDO=2\r\n[%s]\r\nPUPILA=1.8\r\nPALPEBRA_SUPERIOR=4.0\r\n' "$eye"
        for kv in $keys; do printf '%s\r\n' "$kv"; done
    } > "$model"
    mkdir -p "$work/Exames/1"
    # Orthokeratology examples are stored as the orthokeratology save stores an exam: the ring
    # count on every meridian, which their maps need.
    ortho=()
    case "$name" in Orto*) ortho=(--orto) ;; esac
    # The camera's noise is drawn afresh for every capture; the examples take a fixed draw each,
    # so that every workstation gets the same examples (and none is refused by chance).
    noise=$((1000 + index))
    if ! LUMETRA_SEMENTE_RUIDO=$noise "$cli" simulate --model "$model" --eye "$eye" --central "$work/central.bmp" --cone 2 --rings 16 ||
       ! "$cli" process --image "$work/central.bmp" --prefix "$work/Exames/1/1" --cone 2 --rings 16 "${ortho[@]}" > /dev/null; then
        echo "   examples: $name não pôde ser medido; exemplo não gerado" >&2
        continue
    fi
    for part in d m a; do
        mv "$work/Exames/1/1$part.txt" "$out/$name$part.txt"
    done
    made=$((made + 1))
done
[ "$made" -eq 0 ] || echo "   examples: $made exames de exemplo em $out"
