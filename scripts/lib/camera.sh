# The wheel's camera for a billboard run on this machine: a live generated picture, encoded as it is
# sent, served over HTTP on a free loopback port (sourced by the demo and the screen-set script,
# after processes.sh; `run` is the folder of the run).

camera=""
camera_port=""
camera_pid=""
# Its frames per second (fewer cost less where several cameras run at once).
camera_rate=25

# start_camera: the camera at `camera` (its URL), listening on `camera_port` before this returns;
# its process id (the leader of its session) in `camera_pid`. One client at a time: the server
# starts again after each one, so a billboard that reconnects finds it. A port another program takes
# first is left for another.
start_camera() {
  local tries
  for tries in 1 2 3 4 5; do
    launch_camera
    camera_ready && return 0
  done
  say "the camera did not start listening (see $run/camera.log)"
  exit 1
}

# launch_camera: starts the camera of start_camera on a free port without waiting for it to listen
# (camera_ready waits), so that the rest of a start goes on meanwhile.
launch_camera() {
  camera_port=$(free_port)
  camera="http://127.0.0.1:$camera_port/wheel.ts"
  start_detached "$run/camera.pid" sh -c 'while :; do
      ffmpeg -loglevel error -nostdin -re -f lavfi -i "testsrc2=size=1280x720:rate=$1" -c:v libx264 \
        -preset ultrafast -tune zerolatency -g 25 -pix_fmt yuv420p -f mpegts -listen 1 "$0" || sleep 0.2
    done' "$camera" "$camera_rate" >>"$run/camera.log" 2>&1
  camera_pid=$started_pid
}

# camera_ready: whether the camera launched last listens on its port (waiting up to 10 s); when it
# does not, or another program took the port first, the camera is stopped.
camera_ready() {
  wait_listening "$camera_port" 10 "$camera_pid" && camera_listens_here && return 0
  stop_session "$camera_pid"
  return 1
}

# camera_listens_here: whether the socket on `camera_port` is the camera's own (a process of its
# session), not another program's that took the port first.
camera_listens_here() {
  local pid
  for pid in $(ss -Htlnp "sport = :$camera_port" 2>/dev/null | grep -o 'pid=[0-9]*' | cut -d= -f2); do
    [ "$(ps -o sid= -p "$pid" 2>/dev/null | tr -d ' ')" = "$camera_pid" ] && return 0
  done
  return 1
}
