#!/usr/bin/env bash
# with_postgres.sh PROGRAM [ARGS...]: runs PROGRAM against a PostgreSQL server
# of its own, started for this run in a temporary folder and reachable only
# through a Unix socket in that folder (no TCP port is opened).
#
# PROGRAM finds the server through RDXC_PG_HOST (the socket folder),
# RDXC_PG_PORT, RDXC_PG_USER and RDXC_PG_DATABASE; RDXC_PG_COLLATION names the
# database's default collation. The server is stopped and the folder removed
# however PROGRAM ends. Exits 77 (a skip for ctest) when no PostgreSQL server
# binaries are installed; every other failure is a failure.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

# Debian keeps the server binaries out of PATH, one folder per major version;
# the newest is taken. RDXC_PG_BINDIR names another folder.
bindir="${RDXC_PG_BINDIR:-}"
if [ -z "$bindir" ]; then
  candidates=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r || true)
  if command -v pg_ctl >/dev/null 2>&1; then candidates+=$'\n'$(dirname "$(command -v pg_ctl)"); fi
  for candidate in $candidates; do
    if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ] && [ -x "$candidate/postgres" ]; then
      bindir=$candidate
      break
    fi
  done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ] || [ ! -x "$bindir/postgres" ]; then
  echo "SKIPPED: no PostgreSQL server binaries (initdb, pg_ctl, postgres) in ${bindir:-/usr/lib/postgresql/*/bin or PATH};" \
       "install the Debian package 'postgresql' to run these tests" >&2
  exit 77
fi

# PostgreSQL refuses to run as root: then the server runs as the postgres
# system user, which must own its folder.
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id -u postgres >/dev/null 2>&1; then
    echo "with_postgres.sh: running as root, but there is no 'postgres' system user to run the server" >&2
    exit 1
  fi
  as_server=(runuser -u postgres --)
fi

# Socket paths are limited to about 100 bytes: keep the folder short.
folder=$(mktemp -d /tmp/rdxc-pg.XXXXXX)
port=54329
user=rdxc
database=rdxc_test
started=0

cleanup() {
  local status=$?
  if [ "$started" -eq 1 ]; then
    (cd "$folder" && "${as_server[@]}" "$bindir/pg_ctl" -D "$folder/data" -m immediate -w -t 30 stop >/dev/null 2>&1) || true
  fi
  rm -rf "$folder"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir "$folder/data" "$folder/socket"
chmod 700 "$folder" "$folder/data" "$folder/socket"
if [ ${#as_server[@]} -gt 0 ]; then chown -R postgres: "$folder"; fi

# A collation whose order is not byte order: the libc en_US.UTF-8 where the
# locale is generated, else ICU's en-US (Debian's server is built with ICU).
if locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
  collation=en_US.UTF-8
  locale_options=(--locale=en_US.UTF-8)
else
  collation="icu:en-US"
  locale_options=(--locale=C.UTF-8 --locale-provider=icu --icu-locale=en-US)
fi

server() { (cd "$folder" && "${as_server[@]}" "$@"); }

if ! server "$bindir/initdb" -D "$folder/data" -U "$user" -A trust -E UTF8 "${locale_options[@]}" \
    >"$folder/initdb.log" 2>&1; then
  cat "$folder/initdb.log" >&2
  echo "with_postgres.sh: initdb failed" >&2
  exit 1
fi

# No TCP at all; no background writers that could blur "nothing was written".
options="-c listen_addresses='' -k $folder/socket -p $port -c fsync=off -c autovacuum=off"
options+=" -c max_connections=20 -c shared_buffers=16MB"
started=1
if ! server "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -o "$options" -w -t 60 start >/dev/null; then
  cat "$folder/server.log" >&2 || true
  echo "with_postgres.sh: the server did not start" >&2
  exit 1
fi

if ! server "$bindir/createdb" -h "$folder/socket" -p "$port" -U "$user" "$database"; then
  echo "with_postgres.sh: createdb failed" >&2
  exit 1
fi

echo "with_postgres.sh: $("$bindir/postgres" --version) on $folder/socket, collation $collation"
export RDXC_PG_HOST="$folder/socket" RDXC_PG_PORT="$port" RDXC_PG_USER="$user" RDXC_PG_DATABASE="$database"
export RDXC_PG_COLLATION="$collation"

# Bounded here, so that the server is stopped even when the program hangs;
# waited for in the background, so that a signal to this script stops it too.
timeout --kill-after=10 "${RDXC_PG_TIMEOUT:-300}" "$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null; wait "$program"; exit 130' INT
trap 'kill -TERM "$program" 2>/dev/null; wait "$program"; exit 143' TERM
set +e
wait "$program"
status=$?
set -e
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then echo "with_postgres.sh: $1 timed out" >&2; fi
exit "$status"
