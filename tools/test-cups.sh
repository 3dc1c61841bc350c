#!/usr/bin/env bash
# A print server of the tests' own: CUPS on loopback with one PDF printer, its configuration,
# spool, logs and output in a state directory of the caller's, nothing of the machine's CUPS
# read or changed (the PDF backend reads its settings from one file of its own in /etc/cups,
# named after the queue, written at start and removed at stop).
#
#   tools/test-cups.sh start STATE PORT [QUEUE]   start cupsd on 127.0.0.1:PORT with QUEUE
#                                                 (default lumetra-pdf); writes STATE/cups.env
#   tools/test-cups.sh stop STATE                 stop the server this script started there
#
# STATE/cups.env holds CUPS_SERVER (for the clients), LUMETRA_CUPS_QUEUE and LUMETRA_CUPS_OUT
# (the directory the printer writes its PDF files into). Needs root: the PDF backend runs as
# root, so cupsd must. Exits 3 with the reason when the packages or root are missing.
set -euo pipefail
umask 022

action=${1:-}
state=${2:-}
if [ -z "$action" ] || [ -z "$state" ]; then
    echo "uso: $0 start ESTADO PORTA [FILA] | stop ESTADO" >&2
    exit 2
fi

stop_server() {
    local pidfile="$state/cupsd.pid"
    if [ -f "$pidfile" ]; then
        local pid
        pid=$(cat "$pidfile")
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$pidfile"
    fi
    if [ -f "$state/backend.conf" ]; then
        rm -f -- "$(cat "$state/backend.conf")" "$state/backend.conf"
    fi
}

if [ "$action" = stop ]; then
    stop_server
    exit 0
fi
[ "$action" = start ] || { echo "ação desconhecida: $action" >&2; exit 2; }

port=${3:?porta}
queue=${4:-lumetra-pdf}
case "$queue" in *[!A-Za-z0-9_-]*) echo "fila inválida: $queue" >&2; exit 2 ;; esac
case "$port" in *[!0-9]*) echo "porta inválida: $port" >&2; exit 2 ;; esac

if [ "$(id -u)" != 0 ]; then
    echo "test-cups: precisa de root (o backend cups-pdf só roda como root)" >&2
    exit 3
fi
for need in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd; do
    if [ ! -e "$need" ]; then
        echo "test-cups: $need ausente (pacotes cups, printer-driver-cups-pdf)" >&2
        exit 3
    fi
done
if [ -L "$state" ] || { [ -e "$state" ] && [ "$(stat -c %u "$state")" != 0 ]; }; then
    echo "test-cups: $state não é um diretório do root" >&2
    exit 2
fi

stop_server
mkdir -p "$state"
chmod 0755 "$state"
for d in etc etc/ppd spool tmp cache run log pdf backend-spool; do mkdir -p "$state/$d"; done
chmod 0777 "$state/pdf" "$state/backend-spool"
chmod 1777 "$state/tmp"

cat > "$state/etc/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
MaxLogSize 0
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
DefaultPolicy open
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy open>
  <Limit All>
    Order allow,deny
    Allow from 127.0.0.1
  </Limit>
</Policy>
EOF
cat > "$state/etc/cups-files.conf" <<EOF
ServerRoot $state/etc
RequestRoot $state/spool
TempDir $state/tmp
CacheDir $state/cache
StateDir $state/run
ErrorLog $state/log/error_log
AccessLog $state/log/access_log
PageLog $state/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
EOF

# The backend's own settings: instance "lumetra-PORT" of the device URI cups-pdf:/lumetra-PORT.
instance="lumetra-$port"
backend_conf="/etc/cups/cups-pdf-$instance.conf"
cat > "$backend_conf" <<EOF
Out $state/pdf
AnonDirName $state/pdf
Spool $state/backend-spool
Log $state/log
Grp root
Label 1
TitlePref 1
UserUMask 0022
AnonUMask 0022
LogType 3
PDFVer 1.4
DecodeHexStrings 0
EOF
echo "$backend_conf" > "$state/backend.conf"

/usr/sbin/cupsd -f -c "$state/etc/cupsd.conf" -s "$state/etc/cups-files.conf" \
    >"$state/log/cupsd.out" 2>&1 &
echo $! > "$state/cupsd.pid"
server="127.0.0.1:$port"
for _ in $(seq 100); do
    if lpstat -h "$server" -r >/dev/null 2>&1; then break; fi
    if ! kill -0 "$(cat "$state/cupsd.pid")" 2>/dev/null; then
        echo "test-cups: cupsd terminou; veja $state/log" >&2
        cat "$state/log/cupsd.out" "$state/log/error_log" 2>/dev/null | tail -20 >&2
        exit 1
    fi
    sleep 0.1
done
# The PDF printer takes PostScript. Its text stays readable (pdftotext) only when the job's
# PDF is turned into PostScript by cairo, which names the glyphs by their characters.
/usr/sbin/lpadmin -h "$server" -p "$queue" -E -v "cups-pdf:/$instance" \
    -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -o PageSize=A4 -o pdftops-renderer-default=pdftocairo
cat > "$state/cups.env" <<EOF
CUPS_SERVER=$server
LUMETRA_CUPS_QUEUE=$queue
LUMETRA_CUPS_OUT=$state/pdf
EOF
echo "test-cups: CUPS em $server, fila $queue, PDF em $state/pdf"
