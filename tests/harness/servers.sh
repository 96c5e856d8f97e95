#!/bin/bash
# Starts and stops the database servers the tests read from, in one folder:
#   servers.sh start DIR   fresh MariaDB (socket DIR/mysql.sock, no TCP) and
#                          PostgreSQL (socket folder DIR, port 54329), each with
#                          a database "tavrin"; waits until both answer.
#   servers.sh stop DIR    stops both by the PIDs that start recorded.
# Accounts: MariaDB "tavrin" (no password) and "tavrin_login" (password
# "tavrin-secret", for the login path); PostgreSQL role "tavrin" (trust) and
# "tavrin_login" (password "tavrin-secret", md5 over the socket).
set -u

cmd=${1:-}
dir=${2:-}
if [[ -z "$cmd" || -z "$dir" ]]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
pg_port=54329
login_password=tavrin-secret

log() { echo "servers.sh: $*" >&2; }

# Kills the process whose PID is in a file and waits (bounded) until it is gone.
kill_pid_file() {
  local file=$1 pid
  [[ -f "$file" ]] || return 0
  pid=$(cat "$file" 2>/dev/null)
  rm -f "$file"
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  log "PID $pid did not stop in 10 s, killing it"
  kill -KILL "$pid" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}

stop_all() {
  kill_pid_file "$dir/mariadb.pid"
  # pg_ctl's postmaster.pid is the authority; our own copy covers a half-started server.
  if [[ -f "$dir/pg/data/postmaster.pid" ]]; then
    head -n 1 "$dir/pg/data/postmaster.pid" > "$dir/postgres.pid" 2>/dev/null
  fi
  kill_pid_file "$dir/postgres.pid"
}

start_mariadb() {
  local data="$dir/mysql"
  mkdir -p "$data" "$dir/tmp"
  if ! mariadb-install-db --no-defaults --user=root --datadir="$data" \
        --auth-root-authentication-method=normal --skip-test-db \
        > "$dir/mariadb-install.log" 2>&1; then
    log "mariadb-install-db failed, see $dir/mariadb-install.log"
    return 1
  fi
  mariadbd --no-defaults --user=root --datadir="$data" --socket="$dir/mysql.sock" \
    --skip-networking --pid-file="$dir/mariadbd.pid" --tmpdir="$dir/tmp" \
    --log-error="$dir/mariadb.log" --innodb-buffer-pool-size=64M \
    --skip-log-bin --character-set-server=utf8mb4 < /dev/null > /dev/null 2>&1 &
  echo $! > "$dir/mariadb.pid"
  for _ in $(seq 1 300); do
    if mariadb --no-defaults -uroot --socket="$dir/mysql.sock" -e 'SELECT 1' > /dev/null 2>&1; then
      mariadb --no-defaults -uroot --socket="$dir/mysql.sock" <<SQL
CREATE DATABASE tavrin CHARACTER SET utf8mb4;
CREATE USER 'tavrin'@'localhost';
CREATE USER 'tavrin_login'@'localhost' IDENTIFIED BY '$login_password';
GRANT ALL ON tavrin.* TO 'tavrin'@'localhost';
GRANT ALL ON tavrin.* TO 'tavrin_login'@'localhost';
CREATE DATABASE tavrin_other CHARACTER SET utf8mb4;
GRANT ALL ON tavrin_other.* TO 'tavrin'@'localhost';
SQL
      return $?
    fi
    kill -0 "$(cat "$dir/mariadb.pid")" 2>/dev/null || break
    sleep 0.2
  done
  log "MariaDB did not answer, see $dir/mariadb.log"
  return 1
}

as_postgres() { runuser -u postgres -- "$@"; }

start_postgres() {
  local data="$dir/pg/data"
  mkdir -p "$dir/pg"
  chown postgres: "$dir/pg"
  if ! as_postgres "$pg_bin/initdb" -D "$data" -U postgres --auth-local=trust \
        --auth-host=reject -E UTF8 --locale=C.UTF-8 > "$dir/pg/initdb.log" 2>&1; then
    log "initdb failed, see $dir/pg/initdb.log"
    return 1
  fi
  # The login account needs its password; everyone else is trusted on the socket.
  { echo "local all tavrin_login md5"; cat "$data/pg_hba.conf"; } > "$data/pg_hba.new"
  mv "$data/pg_hba.new" "$data/pg_hba.conf"
  chown postgres: "$data/pg_hba.conf"
  if ! as_postgres "$pg_bin/pg_ctl" -D "$data" -l "$dir/pg/server.log" -w -t 30 \
        -o "-k $dir -p $pg_port -c listen_addresses='' -c fsync=off" start > /dev/null 2>&1; then
    log "PostgreSQL did not start, see $dir/pg/server.log"
    [[ -f "$data/postmaster.pid" ]] && head -n 1 "$data/postmaster.pid" > "$dir/postgres.pid"
    return 1
  fi
  head -n 1 "$data/postmaster.pid" > "$dir/postgres.pid"
  for _ in $(seq 1 100); do
    if as_postgres "$pg_bin/pg_isready" -h "$dir" -p "$pg_port" -q; then
      as_postgres "$pg_bin/psql" -h "$dir" -p "$pg_port" -U postgres -q -v ON_ERROR_STOP=1 <<SQL > /dev/null
CREATE ROLE tavrin LOGIN;
CREATE ROLE tavrin_login LOGIN PASSWORD '$login_password';
CREATE DATABASE tavrin OWNER tavrin;
GRANT ALL ON DATABASE tavrin TO tavrin_login;
SQL
      return $?
    fi
    sleep 0.2
  done
  log "PostgreSQL did not answer"
  return 1
}

case "$cmd" in
  start)
    # A folder left by an earlier run: stop what it recorded, then wipe it.
    if [[ -d "$dir" ]]; then
      stop_all
      rm -rf "$dir"
    fi
    mkdir -p "$dir"
    # The postgres user creates its socket here.
    chmod 0777 "$dir"
    if start_mariadb && start_postgres; then
      log "MariaDB on $dir/mysql.sock, PostgreSQL on $dir port $pg_port"
      exit 0
    fi
    stop_all
    exit 1
    ;;
  stop)
    [[ -d "$dir" ]] && stop_all
    exit 0
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
