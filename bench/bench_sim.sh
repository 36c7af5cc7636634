# Sourced by the benchmark scripts that start helmgate-sim: the server they started ($sim_pid) is stopped
# by stop_sim, which their exit trap calls however the script ends.
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
