# Helpers for the local Firebird 3.0 server (sourced by scripts/test and the demo).
# The server listens on 127.0.0.1:3050 only.

FB_CONF_DIR=/etc/firebird/3.0

fb_listening() { ss -ltn 2>/dev/null | grep -q '127.0.0.1:3050 \|:3050 '; }

# Starts the server as its own user unless it already listens; waits until it does.
fb_start() {
  if fb_listening; then return 0; fi
  su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever'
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

# fb_ensure_user NAME PASSWORD: creates the user or sets its password (services API on loopback),
# and lets it create databases. Passwords travel in the environment, never on a command line.
fb_ensure_user() {
  local name=$1
  ISC_NEWPASS=$2 as_sysdba sh -c '
    fbsvcmgr 127.0.0.1/3050:service_mgr action_add_user sec_username "$0" sec_password "$ISC_NEWPASS" >/dev/null 2>&1 ||
    fbsvcmgr 127.0.0.1/3050:service_mgr action_modify_user sec_username "$0" sec_password "$ISC_NEWPASS"' "$name"
  local admin=/var/lib/firebird/3.0/data/kivra_admin.fdb
  if [ ! -f "$admin" ]; then
    printf "CREATE DATABASE '127.0.0.1/3050:%s';\n" "$admin" | as_sysdba isql-fb -q
  fi
  printf 'GRANT CREATE DATABASE TO USER %s;\nCOMMIT;\n' "$name" |
    as_sysdba isql-fb -q "127.0.0.1/3050:$admin" >/dev/null
}

# fb_db_dir DIR: a folder the server (user firebird) can create database files in.
fb_db_dir() {
  mkdir -p "$1"
  chown firebird:firebird "$1"
  chmod 0770 "$1"
}

# fb_register_alias ALIAS PATH: adds or replaces ALIAS in databases.conf.
fb_register_alias() {
  local conf="$FB_CONF_DIR/databases.conf"
  if grep -q "^$1 *=" "$conf"; then
    sed -i "s|^$1 *=.*|$1 = $2|" "$conf"
  else
    printf '%s = %s\n' "$1" "$2" >> "$conf"
  fi
}
