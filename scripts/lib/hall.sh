# The hall's set-up for a billboard run on this machine: its game database, settings, the wheel
# simulator and the wheel's registration, the billboard's login and artwork (sourced by the demo and
# the bench, after firebird.sh, gamedb.sh and processes.sh). The database login for isql comes from
# ISC_USER / ISC_PASSWORD in the environment; `hall_db` names the game database file; `build` is the
# build folder and `run` the folder of the run.

hall_db=""

# hall_sql: runs the statements on standard input in the hall's database.
hall_sql() { isql-fb -q -bail "127.0.0.1/3050:$hall_db" >/dev/null; }

# hall_sql_text TEXT: TEXT as an SQL string literal.
hall_sql_text() { printf "'%s'" "${1//\'/\'\'}"; }

# hall_set_params NAME VALUE...: sets the hall's global settings.
hall_set_params() { hall_params_sql "$@" | hall_sql; }

# hall_params_sql NAME VALUE...: the statements of hall_set_params. (The quoting of hall_sql_text,
# written out: a process for each of the demo's 46 texts took seconds on a busy machine.)
hall_params_sql() {
  local sql="" q="'"
  while [ $# -ge 2 ]; do
    sql+="SELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', '${1//$q/$q$q}', NULL, NULL, 11, NULL, '${2//$q/$q$q}');"$'\n'
    shift 2
  done
  printf '%sCOMMIT;\n' "$sql"
}

# hall_add_history [SEED]: a history of 200 finished games on the wheel WHEEL_1 unless it has games,
# so the screens have numbers and statistics to show from the start. With SEED (1 to 2147483647) the
# numbers are the same in every run with that seed; without it they are new each time.
hall_add_history() { hall_history_sql "$@" | hall_sql; }

# hall_history_sql [SEED]: the statements of hall_add_history.
hall_history_sql() {
  local seed=${1:-$((RANDOM * 32768 + RANDOM + 1))}
  [[ $seed =~ ^[1-9][0-9]{0,9}$ ]] && [ "$seed" -le 2147483647 ] || { echo "hall: history seed \"$seed\" is not 1 to 2147483647" >&2; return 2; }
  cat <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 0;
  DECLARE x BIGINT = $seed;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM GAMES WHERE RNG_ID = 'WHEEL_1')) THEN
    WHILE (i < 200) DO
    BEGIN
      x = MOD(x * 1103515245 + 12345, 2147483648);
      INSERT INTO GAMES (GAME_ID, RNG_ID, GAME_STEP, WIN_NUMBER, OPENED, CLOSED)
        VALUES (NEXT VALUE FOR GEN_GAME_ID, 'WHEEL_1', 0, MOD(:x / 65536, 37),
                DATEADD(-200 + :i MINUTE TO CURRENT_TIMESTAMP), DATEADD(-199 + :i MINUTE TO CURRENT_TIMESTAMP));
      i = i + 1;
    END
END^
COMMIT^
SET TERM ; ^
SQL
}

# hall_register_wheel PORT [VIDEO_URL]: the wheel WHEEL_1 as an online instance on the loopback port,
# with its camera (none without VIDEO_URL); no stale commands.
hall_register_wheel() {
  local port=$1 video=NULL
  [ -z "${2:-}" ] || video=$(hall_sql_text "$2")
  hall_sql <<SQL
UPDATE OR INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_STATUS,
    INSTANCE_MAC_ADDRESS, INSTANCE_PHYSICAL_IP, INSTANCE_LISTEN_PORT, INSTANCE_SSH_PORT,
    INSTANCE_SUPPORTED_FEATURES, INSTANCE_VIDEO_URL, INSTANCE_LAST_UPDATE_TIMESTAMP)
  VALUES ('WHEEL_1', 'WHEEL', 1, 'ONLINE', '02:00:00:00:00:01', '127.0.0.1', $((port)), -1, 'RNG;', $video,
          CURRENT_TIMESTAMP)
  MATCHING (INSTANCE_ID);
DELETE FROM COMMAND_QUEUE;
COMMIT;
SQL
}

# start_wheelsim ARGS...: the wheel simulator listening on free loopback ports (the kernel's
# choice), with ARGS; its wheel port lands in `wheel_port`, its control port in `control_port`, its
# process id in `started_pid`. The access password its privileged methods take is
# WHEELSIM_ACCESS_PASSWORD from the environment.
start_wheelsim() {
  local out=$run/wheelsim.out line
  : >"$out"
  start_detached "$run/wheelsim.pid" "$build/tools/wheelsim/wheelsim" --address 127.0.0.1 --port 0 "$@" \
    >"$out" 2>"$run/wheelsim.err"
  wheel_port="" control_port=""
  for _ in $(seq 1 100); do
    # The whole line, read once: it may be half written.
    line=$(grep -m1 -E '^wheelsim port=[0-9]+ control=[0-9]+ seed=[0-9]+$' "$out" || true)
    if [ -n "$line" ]; then
      wheel_port=$(sed 's/^wheelsim port=\([0-9]*\) .*/\1/' <<<"$line")
      control_port=$(sed 's/.* control=\([0-9]*\) .*/\1/' <<<"$line")
      return 0
    fi
    kill -0 "$started_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$run/wheelsim.err" >&2
  say "the wheel simulator did not start"
  exit 1
}

# hall_artwork DIR: every edition's artwork in the working folder DIR (euro amounts), generated
# once per version of the artwork tool: a stamp of the tool's hash beside it says which version
# wrote it, and a tree of the same version is kept as it is.
hall_artwork() {
  local dir=$1 tool=$build/tools/artwork/kivra_artwork stamp
  stamp="kivra_artwork $(sha256sum <"$tool" | cut -d ' ' -f 1) editions EUR"
  [ "$(cat "$dir/.artwork-stamp" 2>/dev/null)" != "$stamp" ] || return 0
  mkdir -p "$dir"
  rm -f "$dir/.artwork-stamp"
  "$tool" --currency EUR "$dir" editions >/dev/null
  printf '%s\n' "$stamp" >"$dir/.artwork-stamp"
}

# hall_billboard_files DIR: the billboard's artwork in its working folder DIR (see hall_artwork),
# and its database login (the encoded form the billboard reads) in `db_uname` and `db_pass`, made
# from ISC_USER and ISC_PASSWORD.
hall_billboard_files() {
  local credentials
  hall_artwork "$1"
  credentials=$(KIVRA_DB_USER=$ISC_USER KIVRA_DB_PASSWORD=$ISC_PASSWORD "$build/tools/credentials/credentials")
  db_uname=$(sed -n 's/^DB_UNAME=//p' <<<"$credentials")
  db_pass=$(sed -n 's/^DB_PASS=//p' <<<"$credentials")
}
