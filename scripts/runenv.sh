# The environment a Tolvanix run needs, shared by scripts/run and bench/startup (sourced, bash):
#   runenv_enter_dbus "$0" "$@"   runs the calling script again inside a D-Bus session when there is none
#   runenv_keyring                 starts an unlocked GNOME keyring for the run folder (inside that session)
#   runenv_display                 starts Xvfb when there is no display and exports DISPLAY
#   runenv_devserver               starts the local farm server; sets runenv_api, runenv_ws, runenv_ca
#   runenv_cleanup                 stops what these started (scripts set it as their EXIT trap)
# Inputs: root, build, run_dir (made owner-only), TOLVANE_API_PORT / TOLVANE_WS_PORT.

runenv_pids=()
runenv_cleanup() { local p; for p in "${runenv_pids[@]}"; do kill "$p" 2>/dev/null || true; done; }

runenv_prepare_dir() {
  mkdir -p "$run_dir"
  chmod 700 "$run_dir"
}

runenv_enter_dbus() {
  if [[ -z "${TOLVANE_IN_DBUS:-}" && -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    export TOLVANE_IN_DBUS=1
    exec dbus-run-session -- "$@"
  fi
}

runenv_keyring() {
  [[ -n "${TOLVANE_IN_DBUS:-}" ]] || return 0
  # The keyring and its password are made once per run folder and kept owner-only beside the server data:
  # a keyring kept elsewhere (the user's own, or another run folder's) would not open with this password and
  # the daemon would stop the run at an unlock prompt.
  local pw_file="$run_dir/keyring-password"
  if [[ ! -s "$pw_file" ]]; then
    (umask 077; head -c 24 /dev/urandom | base64 > "$pw_file")
  fi
  mkdir -p "$run_dir/keyring-data"
  XDG_DATA_HOME="$run_dir/keyring-data" gnome-keyring-daemon --unlock --daemonize --components=secrets \
    < "$pw_file" >/dev/null || \
    echo "run: no keyring could be started; sign-in data stays in memory only" >&2
}

runenv_display() {
  [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]] || return 0
  local number=$(( (RANDOM % 400) + 100 ))
  Xvfb ":$number" -screen 0 "${TOLVANE_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
  runenv_pids+=($!)
  export DISPLAY=":$number"
  for _ in $(seq 50); do [[ -S "/tmp/.X11-unix/X$number" ]] && break; sleep 0.1; done
  echo "run: no display, Tolvanix runs on Xvfb $DISPLAY"
}

runenv_devserver() {
  local log="$run_dir/devserver.log"
  "$build/bin/tolvane-devserver" --data-dir "$run_dir/server" --api-port "${TOLVANE_API_PORT:-5443}" \
    --ws-port "${TOLVANE_WS_PORT:-8443}" > "$log" 2>&1 &
  runenv_pids+=($!)
  local listening=""
  runenv_ca=""
  for _ in $(seq 300); do
    runenv_ca="$(sed -n 's/^CA: //p' "$log" | head -1)"
    listening="$(sed -n 's/^Listening: //p' "$log" | head -1)"
    [[ -n "$runenv_ca" && -n "$listening" ]] && break
    if ! kill -0 "${runenv_pids[-1]}" 2>/dev/null; then cat "$log" >&2; echo "run: the local farm server stopped" >&2; exit 1; fi
    sleep 0.1
  done
  if [[ -z "$listening" ]]; then cat "$log" >&2; echo "run: the local farm server did not start" >&2; exit 1; fi
  runenv_api="${listening%% *}"
  runenv_ws="${listening##* }"
  # Chromium (the live-support web view) refuses to start as root with its sandbox on: off for root only.
  if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
}

# The options that point Tolvanix at the local farm server; the outside services (map tiles, geocoder, IP
# location) are its stand-ins under /ext.
runenv_tolvanix_options() {
  runenv_options=(--api-base "$runenv_api" --ws-base "$runenv_ws" --ca-file "$runenv_ca" --outside-base "$runenv_api/ext")
}
