#!/usr/bin/env bash
# Services the test suite talks to: a Firebird server on loopback only, with a configuration,
# security database, lock directory and SYSDBA password of its own (nothing of the machine's
# Firebird set-up is read or changed).
#
#   tools/test-services.sh start   start it (idempotent); writes $state/server.env
#   tools/test-services.sh stop    stop the server this script started
#
# The tests read LUMETRA_TEST_FB_SERVER (e.g. "127.0.0.1/30571:/tmp/.../db") from the
# environment or from $state/server.env, and LUMETRA_TEST_FB_PASSWORD from the environment or
# from $state/private/sysdba.password (a directory and a file only their owner can read).
#
# The state directory must be the caller's own: a real directory (not a link), owned by the
# caller and writable by no one else, or one this script creates. Nothing is removed or
# re-owned through a path another local user could have put in place.
set -euo pipefail
umask 022

state=${LUMETRA_TEST_SERVICES_DIR:-/tmp/lumetra-test-services}
port=${LUMETRA_TEST_FB_PORT:-30571}
fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
server_bin=/usr/sbin/firebird
fb="$state/firebird"
private="$state/private"
pidfile="$state/server.pid"
# A server started by an earlier version of this script kept its pid inside $fb.
if [ ! -f "$pidfile" ] && [ -f "$fb/server.pid" ] && [ ! -L "$fb/server.pid" ]; then
    pidfile="$fb/server.pid"
fi

running() {
    [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

start_firebird() {
    if running; then
        echo "test-services: Firebird já está ativo (pid $(cat "$pidfile"), porta $port)"
        return 0
    fi
    if [ ! -x "$server_bin" ]; then
        echo "test-services: $server_bin ausente (pacote firebird3.0-server); servidor não iniciado" >&2
        return 1
    fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        # Something else answers there: the tests must not talk to a server that is not ours.
        echo "test-services: a porta $port já está em uso; defina LUMETRA_TEST_FB_PORT" >&2
        return 1
    fi
    # $state is ours (checked below) and no one else can write into it, so $fb is the entry we
    # made: rm does not follow a link, and the tree is not writable by others.
    rm -rf -- "$fb"
    mkdir -m 0700 "$fb"
    mkdir -m 0755 "$fb/root"
    mkdir -m 0700 "$fb/db" "$fb/lock"
    # A private root: the installed files by link, our own configuration files. The
    # character-set module is looked up relative to the root and is not found through a
    # linked directory, so that one is copied (a few hundred kilobytes).
    for entry in "$fbroot"/*; do
        name=$(basename "$entry")
        case "$name" in
        firebird.conf|databases.conf|include) ;;
        intl) cp -rL "$entry" "$fb/root/intl" ;;
        *) ln -s "$entry" "$fb/root/$name" ;;
        esac
    done
    : > "$fb/root/databases.conf"
    cat > "$fb/root/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
IpcName = lumetra_test_$port
SecurityDatabase = $fb/security3.fdb
DatabaseAccess = Restrict $fb/db
UdfAccess = None
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
CONF
    cp /var/lib/firebird/3.0/system/security3.fdb "$fb/security3.fdb"
    # A fresh random password for each start; only the tests' environment file holds it.
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    (
        umask 077 # never readable by others, not even for a moment
        mkdir -p -- "$private"
        chmod 0700 -- "$private"
        printf '%s\n' "$password" >"$private/sysdba.password.tmp"
        mv -f -- "$private/sysdba.password.tmp" "$private/sysdba.password"
    )
    FIREBIRD="$fb/root" FIREBIRD_LOCK="$fb/lock" isql-fb -q -user SYSDBA "$fb/security3.fdb" <<SQL >"$fb/isql.log" 2>&1
CREATE OR ALTER USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
SQL
    if grep -q "Statement failed\|SQLSTATE" "$fb/isql.log"; then
        echo "test-services: não foi possível definir a senha de teste:" >&2
        cat "$fb/isql.log" >&2
        return 1
    fi
    if [ "$(id -u)" -eq 0 ] && id firebird >/dev/null 2>&1; then
        # Only the entries the server writes change owner, one by one and never through a
        # link (-h); the linked installation under root/ stays root's.
        chown -h firebird:firebird "$fb" "$fb/db" "$fb/lock" "$fb/security3.fdb" "$fb/isql.log"
        for f in "$fb/lock"/*; do
            [ -e "$f" ] && [ ! -L "$f" ] && chown -h firebird:firebird "$f"
        done
        runas=(setpriv --reuid=firebird --regid=firebird --init-groups)
    else
        runas=()
    fi
    (
        cd "$fb"
        FIREBIRD="$fb/root" FIREBIRD_LOCK="$fb/lock" FIREBIRD_TMP="$fb" \
            setsid "${runas[@]}" "$server_bin" </dev/null >"$fb/server.log" 2>&1 &
        echo $! >"$pidfile"
    )
    for _ in $(seq 50); do
        if running && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            # The address only: the password stays in the private file.
            printf 'LUMETRA_TEST_FB_SERVER=127.0.0.1/%s:%s/db\n' "$port" "$fb" >"$state/server.env"
            chmod 0644 "$state/server.env"
            echo "test-services: Firebird em 127.0.0.1:$port (pid $(cat "$pidfile"))"
            return 0
        fi
        sleep 0.2
    done
    echo "test-services: o servidor Firebird não respondeu na porta $port" >&2
    cat "$fb/server.log" >&2 || true
    stop_firebird
    return 1
}

stop_firebird() {
    if running; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
        for _ in $(seq 50); do
            running || break
            sleep 0.1
        done
        running && kill -9 "$(cat "$pidfile")" 2>/dev/null || true
        echo "test-services: Firebird parado"
    fi
    rm -f -- "$pidfile" "$state/server.env" "$private/sysdba.password"
}

# The state directory: created here (0755: the tests only read server.env from it), or an
# existing real directory of ours that no one else can write into.
own_state() {
    if [ ! -e "$state" ] && [ ! -L "$state" ]; then
        mkdir -m 0755 -- "$state"
    fi
    if [ -L "$state" ] || [ ! -d "$state" ] || [ ! -O "$state" ]; then
        echo "test-services: $state não é um diretório do usuário atual; defina LUMETRA_TEST_SERVICES_DIR" >&2
        exit 1
    fi
    if [ -n "$(find "$state" -maxdepth 0 -perm /022)" ]; then
        echo "test-services: outros usuários podem gravar em $state; defina LUMETRA_TEST_SERVICES_DIR" >&2
        exit 1
    fi
}

case "${1:-}" in
start)
    own_state
    start_firebird
    ;;
stop)
    own_state
    stop_firebird
    ;;
*)
    echo "uso: tools/test-services.sh start|stop" >&2
    exit 2
    ;;
esac
