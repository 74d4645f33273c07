#!/usr/bin/env bash
# The ceiling of the HTTP front: nginx serving a static 600-byte JSON file on
# a loopback port, measured by wrk with 8 threads and 8 keep-alive
# connections, against our GET by ID over HTTP with 8 client threads
# (bench_server, keep-alive), in one run: three rounds, each measuring all of
# them in turn, and the medians (goal: ours at least 1.0x nginx). Also the
# front's own ceiling: wrk against our server asking for a record unsigned,
# which the router refuses at once (401), so the cost is the HTTP front's and
# nearly nothing else.
# Our own client costs as much as the server on these shared cores (signing,
# its HTTP library, reading the record), so bench_server's light load
# generator (--drive: a thread per keep-alive connection, a GET after each
# answer, signing each request with its session's key as it goes) drives
# both, in the same rounds: our signed GET by ID against nginx's file with 8
# connections (goal: at least 1.0x in every round), and our GET by ID with
# 32 connections against 8, throughput and p99 (goal: p99 at most 2x).
# Back to back, 32 connections on the same cores as 8 wait about 32/8 times
# as long on average whatever the server does (as many requests in flight,
# about as many answered a second), so the tail is also measured as an
# office makes it: each client asks at the same pace, on a fixed schedule,
# whatever the answers take (32 of them together at half the rate that 8
# answered back to back in that round, 8 at an eighth), each latency from
# when its request was due.
# With a third argument, the build folder of a baseline (another commit's
# scripts/build), the baseline's server is driven alike in the same rounds,
# its turn alternating with ours, and the figures of both are printed side by
# side: a change to the server shows against its baseline in one run.
# Run: bench/http_ceiling.sh [build folder] [seconds per measure] [baseline build folder]   (after scripts/build)
# nginx-light and wrk are benchmark tools only: installed here when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
seconds="${2:-10}"
rounds=3
bench="$build_dir/bench/bench_server"
[ -x "$bench" ] || { echo "http_ceiling: build first ($bench is missing)" >&2; exit 1; }
baseline=""
if [ -n "${3:-}" ]; then
  baseline="$3/bench/bench_server"
  [ -x "$baseline" ] || { echo "http_ceiling: no baseline at $baseline" >&2; exit 1; }
fi

missing=()
command -v wrk >/dev/null || missing+=(wrk)
[ -x /usr/sbin/nginx ] || missing+=(nginx-light)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
# nginx's workers run as another user: without this they answer 403 to
# every request, and wrk counts those as served.
chmod 755 "$work"
nginx_pid=""
serve_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free loopback port, picked by the kernel.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for_port() {
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 0.1)" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
rate_of() { awk '/^Requests\/sec:/ {print $2}'; }

# What GET by ID answers, near enough: one contact as JSON, 600 bytes.
mkdir -p "$work/www"
python3 - "$work/www/contact.json" <<'PY'
import json, sys
row = {"ID": 4242, "FullName": "Cognome4242 Nome4242", "PrivateCity": "Città 42",
       "PrivateEMail": "user4242@example.com", "Note": "A note of some length about contact 4242.", "Pad": ""}
text = json.dumps(row, ensure_ascii=False, separators=(",", ":"))
row["Pad"] = "x" * (600 - len(text.encode()))
open(sys.argv[1], "wb").write(json.dumps(row, ensure_ascii=False, separators=(",", ":")).encode())
PY

port=$(free_port)
cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/body;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    default_type application/json;
  }
}
CONF
/usr/sbin/nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
wait_for_port "$port"

nginx_rates=() ours_rates=() front_rates=()
driven_nginx=() driven_ours=() driven_ours32=() p99_ours=() p99_ours32=()
driven_base=() driven_base32=() p99_base=() p99_base32=()
paced_rate=() p99_paced=() p99_paced32=()
# "drive ... connections N: R requests/s, p99 P us, errors E": R, P and E.
driven() { awk '/^drive/ {print $5, $8, $11}'; }
# The baseline's GET by ID with 8 and 32 connections, into the base arrays.
drive_baseline() {
  local rate p99 errors
  read -r rate p99 errors < <("$baseline" --drive="self,8,$seconds" 2>/dev/null | driven)
  [ "$errors" = 0 ] || echo "round $round: $errors errors driving the baseline with 8 connections" >&2
  driven_base+=("$rate") p99_base+=("$p99")
  read -r rate p99 errors < <("$baseline" --drive="self,32,$seconds" 2>/dev/null | driven)
  [ "$errors" = 0 ] || echo "round $round: $errors errors driving the baseline with 32 connections" >&2
  driven_base32+=("$rate") p99_base32+=("$p99")
}
for round in $(seq "$rounds"); do
  wrk -t8 -c8 -d"${seconds}s" "http://127.0.0.1:$port/contact.json" > "$work/wrk.txt"
  if grep -q 'Non-2xx' "$work/wrk.txt"; then
    echo "http_ceiling: nginx did not serve the file:" >&2; cat "$work/wrk.txt" >&2; exit 1
  fi
  nginx_rates+=("$(rate_of < "$work/wrk.txt")")

  read -r rate _ errors < <("$bench" --drive="$port,8,$seconds,/contact.json" 2>/dev/null | driven)
  [ "$errors" = 0 ] || echo "round $round: $errors errors driving nginx" >&2
  driven_nginx+=("$rate")
  # The baseline goes first in odd rounds, after ours in even ones.
  if [ -n "$baseline" ] && [ $((round % 2)) = 1 ]; then drive_baseline; fi
  read -r rate p99 errors < <("$bench" --drive="self,8,$seconds" 2>/dev/null | driven)
  [ "$errors" = 0 ] || echo "round $round: $errors errors driving ours with 8 connections" >&2
  driven_ours+=("$rate") p99_ours+=("$p99")
  read -r rate p99 errors < <("$bench" --drive="self,32,$seconds" 2>/dev/null | driven)
  [ "$errors" = 0 ] || echo "round $round: $errors errors driving ours with 32 connections" >&2
  driven_ours32+=("$rate") p99_ours32+=("$p99")
  paced=$(python3 -c "print('%.0f' % (${driven_ours[-1]} / 64))")
  read -r _ p99 errors < <("$bench" --drive="self,8,$seconds,$((paced * 8))" 2>/dev/null | driven)
  [ "$errors" = 0 ] || echo "round $round: $errors errors with 8 connections paced" >&2
  paced_rate+=("$paced") p99_paced+=("$p99")
  read -r _ p99 errors < <("$bench" --drive="self,32,$seconds,$((paced * 32))" 2>/dev/null | driven)
  [ "$errors" = 0 ] || echo "round $round: $errors errors with 32 connections paced" >&2
  p99_paced32+=("$p99")
  if [ -n "$baseline" ] && [ $((round % 2)) = 0 ]; then drive_baseline; fi

  "$bench" --benchmark_filter='^get_by_id/http/.*threads:8$' --benchmark_repetitions=1 \
    --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null
  ours_rates+=("$(python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
print("%.0f" % runs[0]["items_per_second"])' "$work/bench.json")")

  "$bench" --serve-seconds=$((seconds + 5)) > "$work/serve.txt" 2>/dev/null &
  serve_pid=$!
  for _ in $(seq 100); do
    grep -q '^port' "$work/serve.txt" 2>/dev/null && break
    sleep 0.1
  done
  serve_port=$(awk '/^port/ {print $2}' "$work/serve.txt")
  front_rates+=("$(wrk -t8 -c8 -d"${seconds}s" "http://127.0.0.1:$serve_port/root/Contacts/1" | rate_of)")
  wait "$serve_pid" 2>/dev/null || true
  serve_pid=""
  echo "round $round: nginx ${nginx_rates[-1]}/s, ours ${ours_rates[-1]}/s, front alone ${front_rates[-1]}/s;" \
       "driven alike: nginx ${driven_nginx[-1]}/s, ours ${driven_ours[-1]}/s" \
       "($(python3 -c "print('%.2f' % (${driven_ours[-1]} / ${driven_nginx[-1]}))")x);" \
       "ours, 32 against 8 connections: ${driven_ours32[-1]}/s against ${driven_ours[-1]}/s," \
       "p99 ${p99_ours32[-1]} us against ${p99_ours[-1]} us;" \
       "each client paced at ${paced_rate[-1]}/s: p99 ${p99_paced32[-1]} us with 32 against ${p99_paced[-1]} us with 8"
  if [ -n "$baseline" ]; then
    echo "round $round, baseline driven alike: 8 connections ${driven_base[-1]}/s" \
         "($(python3 -c "print('%.2f' % (${driven_base[-1]} / ${driven_nginx[-1]}))")x nginx)," \
         "32 connections ${driven_base32[-1]}/s, p99 ${p99_base32[-1]} us against ${p99_base[-1]} us"
  fi
done
kill "$nginx_pid" 2>/dev/null || true
wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""

python3 - "${nginx_rates[*]}" "${ours_rates[*]}" "${front_rates[*]}" "${driven_nginx[*]}" "${driven_ours[*]}" \
  "${driven_ours32[*]}" "${p99_ours[*]}" "${p99_ours32[*]}" \
  "${driven_base[*]:-}" "${driven_base32[*]:-}" "${p99_base[*]:-}" "${p99_base32[*]:-}" \
  "${p99_paced[*]}" "${p99_paced32[*]}" <<'PY'
import statistics, sys
rounds = [[float(x) for x in a.split()] for a in sys.argv[1:]]
nginx, ours, front = (statistics.median(r) for r in rounds[:3])
dn, do, do32, p8, p32 = rounds[3:8]
db, db32, pb8, pb32 = rounds[8:12]
pp8, pp32 = rounds[12:14]
print(f"medians of {len(sys.argv[1].split())} rounds:")
print(f"nginx, static 600-byte JSON, wrk -t8 -c8:     {nginx:10.0f} requests/s")
print(f"Quorvel, GET by ID over HTTP, 8 threads:     {ours:10.0f} requests/s")
print(f"ratio (goal at least 1.00):                  {ours / nginx:10.2f}")
print(f"Quorvel's front alone (unsigned, 401), wrk:  {front:10.0f} requests/s")
print(f"ratio of the front alone to nginx:           {front / nginx:10.2f}")
print("driven alike by bench_server --drive, each round (goal: at least 1.00 in every round):")
print("  signed GET by ID against nginx's file, 8 connections: " + ", ".join(f"{o / n:.2f}x" for o, n in zip(do, dn)))
print("  GET by ID, 32 connections against 8, throughput (goal at least 0.80): "
      + ", ".join(f"{a / b:.2f}x" for a, b in zip(do32, do)))
print("  GET by ID, 32 connections against 8, p99 (goal at most 2.00): "
      + ", ".join(f"{a / b:.2f}x ({a:.0f} us against {b:.0f} us)" for a, b in zip(p32, p8)))
print("  GET by ID, each client at the same pace (32 at half of what 8 answered back to back), p99 with 32 against 8"
      " (goal at most 2.00): "
      + ", ".join(f"{a / b:.2f}x ({a:.0f} us against {b:.0f} us)" for a, b in zip(pp32, pp8)))
if db:
    print("the baseline driven alike in the same rounds:")
    print("  signed GET by ID against nginx's file, 8 connections: " + ", ".join(f"{o / n:.2f}x" for o, n in zip(db, dn)))
    print("  GET by ID, 32 connections against 8, throughput: " + ", ".join(f"{a / b:.2f}x" for a, b in zip(db32, db)))
    print("  GET by ID, 32 connections against 8, p99: "
          + ", ".join(f"{a / b:.2f}x ({a:.0f} us against {b:.0f} us)" for a, b in zip(pb32, pb8)))
    print("  ours against the baseline, 8 connections: " + ", ".join(f"{o / b:.2f}x" for o, b in zip(do, db)))
PY
