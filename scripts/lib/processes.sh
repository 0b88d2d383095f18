# Processes a script starts and ends again, secrets and the virtual display (sourced by the demo,
# the bench and the tests' set-up). The caller defines `say` (one line to the person watching) and,
# for start_x_server, `run` (the folder of its run: logs and pid files go there).

# random_secret: 32 hexadecimal digits from the kernel's random source.
random_secret() { head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

# kept_secret FILE: the secret kept in FILE, made on first use and readable by root only, so that
# runs side by side (several work trees) do not change each other's login.
kept_secret() {
  local file=$1
  if [ ! -s "$file" ]; then
    mkdir -p "$(dirname "$file")"
    (umask 077; random_secret > "$file")
  fi
  cat "$file"
}

# pause SECONDS: waits that long without a process of its own (as sleep is): the scripts wait in
# short steps while other programs start, and on a busy machine every process they make costs.
pause() {
  [ -n "${pause_fd:-}" ] || exec {pause_fd}<> <(:)
  read -r -t "$1" -u "$pause_fd" _ || true
}

# --- Processes of our own ---------------------------------------------------------------------
# Each runs in a session of its own, so that a Ctrl-C reaches only the script, and the process and
# its children end together. `started` lists them in the order they were started.
started=()
started_pid=""

# start_detached PIDFILE CMD...: starts CMD in a session of its own; its process id lands in
# `started_pid`. The caller redirects its output.
start_detached() {
  local pidfile=$1
  shift
  rm -f "$pidfile"
  setsid sh -c 'echo $$ > "$0"; exec "$@"' "$pidfile" "$@" &
  started_pid=""
  local i
  for ((i = 0; i < 100; i++)); do
    if [ -s "$pidfile" ]; then read -r started_pid <"$pidfile"; break; fi
    pause 0.05
  done
  [ -n "$started_pid" ] || { say "could not start $*"; exit 1; }
  started+=("$started_pid")
}

# stop_session PID [NAME [SECONDS]]: ends the session PID leads (TERM, then KILL after SECONDS, 10
# by default); with NAME, says so.
stop_session() {
  local pid=$1 name=${2:-} seconds=${3:-10}
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  [ -z "$name" ] || say "stopping $name"
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  say "${name:-process $pid} did not end within $seconds s of TERM: killed"
  kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
}

# stop_started: ends every process started here, the last started first.
stop_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do stop_session "${started[$i]}"; done
}

# --- Ports ------------------------------------------------------------------------------------
# free_port: a loopback TCP port nobody listens on, below the kernel's range of ephemeral ports
# (where it picks the local ports of outgoing connections), so no connection takes it meanwhile.
free_port() {
  local low=32768 high port
  read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  [ "$low" -gt 11024 ] || low=32768
  while :; do
    port=$((10000 + RANDOM % (low - 10000)))
    ss -Htln "sport = :$port" 2>/dev/null | grep -q . || { echo "$port"; return; }
  done
}

# wait_listening PORT SECONDS [PID]: waits until a TCP socket listens on the port; false after
# SECONDS, or at once when the process PID has ended.
wait_listening() {
  local port=$1 tenths=$(($2 * 10)) pid=${3:-}
  for ((i = 0; i < tenths; i++)); do
    ss -Htln "sport = :$port" 2>/dev/null | grep -q . && return 0
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# --- X servers --------------------------------------------------------------------------------
# start_x_server NAME X-SERVER ARGS...: an X server of our own (Xvfb, Xephyr), which writes the
# display number it chose; its name (":N") lands in `display`, its process id in `display_pid`.
start_x_server() {
  launch_x_server "$@"
  x_server_ready "$1"
}

# launch_x_server NAME X-SERVER ARGS...: starts the X server of start_x_server without waiting for
# its display number (x_server_ready NAME waits), so that other work goes on meanwhile.
launch_x_server() {
  local name=$1
  shift
  start_detached "$run/$name.pid" "$@" -displayfd 1 -nolisten tcp >"$run/$name.display" 2>"$run/$name.err"
  display_pid=$started_pid
}

# x_server_ready NAME: the display of the X server launched under NAME in `display`, once it has
# written it; exits when it does not within 10 s.
x_server_ready() {
  local name=$1 numbers
  # Only the line of digits counts: the server may complain about other displays before it.
  for _ in $(seq 1 100); do grep -q '^[0-9][0-9]*$' "$run/$name.display" && break; sleep 0.1; done
  numbers=$(grep '^[0-9][0-9]*$' "$run/$name.display" | head -n 1)
  [ -n "$numbers" ] || { say "$name did not start: $(tail -n 3 "$run/$name.err")"; exit 1; }
  display=":$numbers"
}

# start_virtual_display: a fresh 1920x1080 virtual screen (see start_x_server); launch_virtual_display
# and x_server_ready xvfb do the same in two steps.
start_virtual_display() {
  start_x_server xvfb Xvfb -screen 0 1920x1080x24
}
launch_virtual_display() {
  launch_x_server xvfb Xvfb -screen 0 1920x1080x24
}
