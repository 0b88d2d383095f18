# Helpers for the game database (sourced by the demo and installers, after firebird.sh).
# The login for isql comes from ISC_USER / ISC_PASSWORD in the environment, never the command line.

GAMEDB_ALIAS=ROULETTE_DATA.GDB

# gamedb_create FILE: creates FILE on the local server from db/schema.sql unless it exists.
gamedb_create() {
  local file=$1
  local schema
  schema="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/db/schema.sql"
  if [ -f "$file" ]; then return 0; fi
  printf "CREATE DATABASE '127.0.0.1/3050:%s' DEFAULT CHARACTER SET UTF8;\nINPUT '%s';\nCOMMIT;\n" \
    "$file" "$schema" | isql-fb -q -bail
}

# gamedb_setup DIR: a game database in DIR (created when missing), registered with the server
# under the alias the program connects to by default.
gamedb_setup() {
  local dir=$1
  fb_db_dir "$dir"
  gamedb_create "$dir/roulette.fdb" &&
    fb_register_alias "$GAMEDB_ALIAS" "$dir/roulette.fdb"
}
