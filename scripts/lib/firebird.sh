# Helpers for the local Firebird 3.0 server (sourced by scripts/test and the demo).
# The server listens on 127.0.0.1:3050 only.

FB_CONF_DIR=/etc/firebird/3.0

fb_listening() { ss -ltn 2>/dev/null | grep -q '127.0.0.1:3050 \|:3050 '; }

# fb_start [PIDFILE]: starts the server as its own user unless it already listens; waits until it
# does. With PIDFILE (in a folder the firebird user may write), the guard writes its process id there
# when this call started it; a server that already listened leaves the file alone.
fb_start() {
  if fb_listening; then return 0; fi
  if [ -n "${1:-}" ]; then
    su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever -pidfile "$0"' "$1"
  else
    su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever'
  fi
  for _ in $(seq 1 100); do
    if fb_listening; then return 0; fi
    sleep 0.2
  done
  echo "firebird: the server did not start listening on 3050" >&2
  return 1
}

# Prints the SYSDBA password of this installation (random per install).
fb_sysdba_password() {
  ( set +u; . "$FB_CONF_DIR/SYSDBA.password"; printf '%s' "$ISC_PASSWORD" )
}

# as_sysdba CMD...: runs a Firebird tool with the SYSDBA login in its environment (not on its command line).
as_sysdba() {
  ISC_USER=SYSDBA ISC_PASSWORD="$(fb_sysdba_password)" "$@"
}

# fb_ensure_user NAME PASSWORD: creates the user or sets its password, and lets it create databases.
# The statements go to isql on its standard input, so the password is on no command line.
fb_ensure_user() {
  local name=$1 password=${2//\'/\'\'}
  local admin=/var/lib/firebird/3.0/data/kivra_admin.fdb
  if [ ! -f "$admin" ]; then
    printf "CREATE DATABASE '127.0.0.1/3050:%s';\n" "$admin" | as_sysdba isql-fb -q
  fi
  printf "CREATE OR ALTER USER %s PASSWORD '%s';\nGRANT CREATE DATABASE TO USER %s;\nCOMMIT;\n" \
    "$name" "$password" "$name" | as_sysdba isql-fb -q -bail "127.0.0.1/3050:$admin" >/dev/null
}

# fb_db_dir DIR: a folder the server (user firebird) can create database files in.
fb_db_dir() {
  mkdir -p "$1"
  chown firebird:firebird "$1"
  chmod 0770 "$1"
}

# fb_write_alias ALIAS PATH: adds or replaces ALIAS in databases.conf (an empty PATH removes it),
# without any lock: the caller holds the alias lock (see fb_register_alias). The server sees a change
# only when the file's modification time moves on by a whole second, so the change waits for the
# next second.
fb_write_alias() {
  local conf="$FB_CONF_DIR/databases.conf"
  while [ "$(date +%s)" -le "$(stat -c %Y "$conf")" ]; do sleep 0.1; done
  if [ -z "$2" ]; then
    sed -i "/^$1 *=/d" "$conf"
  elif grep -q "^$1 *=" "$conf"; then
    sed -i "s|^$1 *=.*|$1 = $2|" "$conf"
  else
    printf '%s = %s\n' "$1" "$2" >> "$conf"
  fi
}

# fb_alias_target ALIAS: the path ALIAS points at in databases.conf, empty when it has no entry.
fb_alias_target() {
  sed -n "s|^$1 *= *||p" "$FB_CONF_DIR/databases.conf" | tail -n 1
}

# The lock every user of the game database's alias takes while it changes or relies on the entry:
# the tests hold it while they point the alias at their own databases.
FB_ALIAS_LOCK=/tmp/kivra-gamedb-alias.lock

# fb_register_alias ALIAS PATH: adds or replaces ALIAS in databases.conf under the alias lock.
fb_register_alias() {
  (
    flock 9
    fb_write_alias "$1" "$2"
  ) 9>"$FB_ALIAS_LOCK"
}
