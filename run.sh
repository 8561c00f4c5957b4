#!/usr/bin/env bash
# Installs what is missing, builds the release preset (only the game, its
# generated content and the development server) and runs the game. With no
# display the game runs headless: it plays the road to the city by itself
# (start, visitor login, the preselected server, the hot update) and writes
# a screenshot of the city, or stops after --time-limit seconds (120) naming
# the step it stood at. Unless
# VM_SERVER_URL names a server, the local development server
# (tools/devserver) is started for the run on VM_DEVSERVER_PORT, or on 8642
# (the next free port when that one is taken), and stopped after it.
# --player NAME starts new accounts as the development server's player record
# NAME (tools/devserver/content/players/NAME.json): "road", a new player past
# the tutorial, is the default; "veteran" has every feature open. The server
# keeps its players between runs in the game's writable folder
# (~/.local/share/vastmerel/devserver-players.sqlite, or
# devserver-players-NAME.sqlite for --player NAME); --fresh-store starts that
# store anew (the server does, once it holds the store: while another run's
# server holds it, the start is refused and nothing is removed), and the
# roads play on a fresh store of their own in the build folder. A server
# that migrates its store (the first start after an update that changed its
# schema) is waited for as long as it says so. The other
# arguments go to the game: --frames N, --screenshot PATH, --headless,
# --window, --time-limit S, --road level (on from the city to a played first
# stage; a picture of the battle itself is written beside the screenshot,
# "-battle" before its extension), --road chapter (every level of the
# campaign's first chapter played in order; new accounts start as the record
# "chapter", a formation and the energy for it, unless --player names
# another), --road tour (every panel on the way, in the city and in the
# campaign opened and looked at: screenshots, a contact sheet and a line per
# panel with its faults in build/release/tour/ or --tour-dir PATH; the exit
# status says whether any panel had a fault), --road faults (the road and a
# few panel actions, the configuration, the install report, the visitor
# check, the login, the server list, the hot update, entering the city, the
# mail, messages, friends, tasks, rankings, bag and market panels, a store
# purchase and a battle, played once per fault the development server
# injects: error statuses, garbage, no "result", bodies cut short or longer
# than they say, bad checksums, session errors, stalls, another request's
# reply; and a refused connection, a slow reply after its panel closed, a
# fault that passes on retry; a line per case saying what the player saw or
# the fault; exit status 1 on any fault), --road days (a new
# player's first days from a new e-mail account: the first chapter, each
# building upgraded and, the server's clock leapt, seen finished, a
# formation saved, draws, logout and a second login; pictures and a contact
# sheet as the tour's). Every road compares what the HUD and the open panel
# show with the server's record (the ledger) and prints the count. The
# development server's control endpoints (its clock, faults, the player's
# record), which the roads need, are served only with a control token: a
# road's run makes a random one and hands it to the server and the game in
# the environment (VM_CONTROL_TOKEN), a run played in a window starts the
# server without one. A signal
# that stops the script (TERM, INT, HUP) is passed on to the game as TERM;
# the run's last line then says it was stopped by that signal, and the
# script exits with 128 + its number, headless and in a window alike. The
# game and the server the run started get 5 s after SIGTERM to end (after
# SIGCONT, for one that was stopped), and are then ended with SIGKILL, in a
# line that says so: a run always ends. Killed itself with SIGKILL, when no
# trap of it runs, the script still leaves neither running: each watches
# the script's process (--end-with-parent) and ends as on SIGTERM. Nor is
# anything else of the run left for more than a moment, but for a build it
# started, which goes on to the end of its step: what copies the game's
# output ends with that output, and no subshell or wait of the script's
# outlives it.
# VM_BUILD_DIR names another build folder than build/release (a second
# checkout's, or one's own beside others working in the same tree). Runs
# of one build folder may go at once: each builds in turn, and one started
# while another still goes writes logs of its own (devserver-2.log and
# game-output-2.log, and so on; its lines name them) and starts its server
# from a port of its own; a road started so plays on a store and in a
# writable folder of its own too (road-store-2/, road-data-2/ or
# faults-data-2/; a tour's or the days' pictures in tour-2/ unless
# --tour-dir names a folder). The player's store is held by one server at
# a time, so a second run's is refused while the first's holds it.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_BASEDIR="$PWD"
build=${VM_BUILD_DIR:-build/release}

say() { echo "run.sh: $*"; }
fail() {
  echo "run.sh: $*" >&2
  exit 1
}
# Sourced before anything is built: a VM_END_BOUND_MS that is not a number
# is refused at once (scripts/end-within.sh).
# shellcheck source=scripts/start-devserver.sh
. scripts/start-devserver.sh

# The roads the game plays headless (its --road).
roads="city level chapter tour faults days"

usage() {
  cat <<EOF
usage: ./run.sh [--player NAME] [--fresh-store] [game options]
Installs what is missing, builds the release preset (the game, its generated
content and the development server), starts the development server and runs
the game. With no display the game plays a road headless by itself.

run.sh's own options:
  --player NAME   new accounts start as the development server's player record
                  NAME (tools/devserver/content/players/NAME.json): road (a new
                  player, the default), veteran (every feature open),
                  veteran_scale (the veteran with 380 items and 200 samurai),
                  chapter (the default of --road chapter), ...
  --fresh-store   the development server's store of players starts anew (the
                  device's visitor and every account made before are gone);
                  refused, and nothing removed, while the server of another
                  run holds the store; without it the players of earlier
                  runs come back. The store
                  is ~/.local/share/vastmerel/devserver-players.sqlite (under
                  \$XDG_DATA_HOME when set, beside the game's own files); a
                  record --player names has devserver-players-NAME.sqlite
  -h, --help      this text, then the game's options

The roads (--road NAME, headless): $roads
  city     start, visitor login, server, hot update, the city (the default)
  level    on from the city to the campaign's first stage, played
  chapter  every position of the campaign's first chapter, each to a win
  tour     every panel on the way opened and looked at; screenshots, a contact
           sheet and a line per panel with its faults (--repeat N plays it N
           times in one process, with the game's memory after each round)
  faults   the road and some panel actions once per failure the development
           server can inject; a line per case saying what the player saw
  days     a new player's first days from a new e-mail account: the first
           chapter; the house's taxes collected as the days pass (the
           server's clock leaps) until they pay for each building's upgrade
           (seen finished), an item worn, draws, a vassal, a bag slot; the
           features' actions, the arena, logout and a second login (the day's
           flip cards); a picture of each
           step and a contact sheet (tour/days/ or --tour-dir PATH/days)
Every road holds what the HUD and the open panel show against the server's
record after the replies of each step (the ledger) and ends with how many
comparisons it made and how many differences it found. A road plays on a
store of players of its own and in a writable folder of its own, both made
fresh in the build folder ($build/road-store/, $build/road-data/; the
faults road's folder is $build/faults-data/), never on the player's; a road
started while another run of the folder goes gets its own beside them
(road-store-2/, road-data-2/, tour-2/ for the pictures; and so on).

Environment:
  VM_SERVER_URL      play against this server (its router URL) instead of
                     starting the local development server
  VM_DEVSERVER_PORT  the local development server's port (default 8642, or the
                     next free one; a port named here that is taken is refused)
  VM_CONTROL_TOKEN   with VM_SERVER_URL, that server's control token, which the
                     roads carry; the local development server gets a random
                     one for a road (or a headless run) and none for a run
                     played in a window
  VM_BUILD_DIR       the build folder (default build/release)
  SDL_VIDEODRIVER    offscreen: headless even where there is a display

The game's options (everything but --player goes to the game):
EOF
  if [ -x "$build/app/desktop/vastmerel" ]; then
    "$build/app/desktop/vastmerel" --help
  else
    echo "  (the game is not built yet in $build: once ./run.sh has built it,"
    echo "  this lists them, as $build/app/desktop/vastmerel --help does)"
  fi
}

# --player is the server's; everything else is the game's. What the game
# would refuse only after the build is refused here, where it can be.
player=
road=
fresh_store=
game_args=()
while [ $# -gt 0 ]; do
  case "$1" in
  -h | --help)
    usage
    exit 0
    ;;
  --road)
    [ $# -ge 2 ] || fail "--road needs a road ($roads)"
    road=$2
    [[ " $roads " == *" $road "* ]] || fail "no road '$road' (roads: $roads)"
    game_args+=("$1" "$2")
    shift 2
    ;;
  --screenshot)
    [ $# -ge 2 ] && [ -n "$2" ] || fail "--screenshot needs the path of the PNG file to write"
    folder=$(dirname -- "$2")
    [ -d "$folder" ] || fail "--screenshot $2: there is no folder $folder"
    game_args+=("$1" "$2")
    shift 2
    ;;
  --player)
    [ $# -ge 2 ] || fail "--player needs the name of a player record (tools/devserver/content/players/)"
    player=$2
    shift 2
    ;;
  --player=*)
    player=${1#--player=}
    shift
    ;;
  --fresh-store)
    fresh_store=1
    shift
    ;;
  *)
    game_args+=("$1")
    shift
    ;;
  esac
done
if [ -z "$player" ] && [ "$road" = chapter ] && [ -z "${VM_SERVER_URL:-}" ]; then
  player=chapter
fi
if [ -n "$player" ]; then
  records=tools/devserver/content/players
  # Numbered records are accounts' own, not records new accounts start from.
  if ! [[ "$player" =~ ^[A-Za-z_][A-Za-z0-9_-]*$ ]] || [ ! -f "$records/$player.json" ]; then
    known=$(find "$records" -maxdepth 1 -name '*.json' ! -name '[0-9]*' -printf '%f\n' | sed 's/\.json$//' | sort | tr '\n' ' ')
    fail "no player record '$player' (records: ${known% })"
  fi
  [ -z "${VM_SERVER_URL:-}" ] || fail "--player names a record of the local development server, and VM_SERVER_URL names another server"
fi

# The development server keeps its players in a store (an SQLite file)
# between runs: the player's in the game's writable folder, beside the
# game's own files (the device id among them), so ./run.sh brings back this
# device's visitor and the accounts made before. A record named by --player
# has a store of its own there; the server names the file (asked once it is
# built, --print-store-path), so the two never disagree. A road plays on a
# store of its own in the build folder, made fresh for it, and never touches
# the player's.
# (Its folder is named once the run has its slot in the build folder: two
# roads of one folder at once each play on their own.)
store=
road_store=
if [ -n "${VM_SERVER_URL:-}" ]; then
  [ -z "$fresh_store" ] || fail "--fresh-store starts the local development server's store anew, and VM_SERVER_URL names another server"
elif [ -n "$road" ]; then
  road_store=1
  fresh_store=1
fi

# A port the user named that cannot be had stops the run before the build.
if [ -z "${VM_SERVER_URL:-}" ] && [ -n "${VM_DEVSERVER_PORT:-}" ]; then
  refusal=$(exec scripts/devserver-port.sh 2>&1 >/dev/null) || fail "$refusal"
fi

say "checking the Debian packages the build needs (scripts/install-deps.sh)"
scripts/install-deps.sh

mkdir -p "$build"
# A run writes logs of its own while another run in this build folder is
# still writing the default ones (scripts/run-logs.sh).
# shellcheck source=scripts/run-logs.sh
. scripts/run-logs.sh
claim_run_logs "$build"
# A road's store, writable folder and pictures are the run's own too: a
# road started beside another of the folder would otherwise find its store
# held by the other's server, or empty the other's writable folder.
[ -z "$road_store" ] || store="$build/road-store$run_suffix/devserver-players.sqlite"
road_own=
if [ "$run_slot" -ne 1 ] && [ -n "$road" ]; then
  road_own=", and its road plays on road-store$run_suffix/ in road-data$run_suffix/"
  [ "$road" != faults ] || road_own=", and its road plays on road-store$run_suffix/ in faults-data$run_suffix/"
  if [[ "$road" == tour || "$road" == days ]] && [[ " ${game_args[*]-} " != *" --tour-dir "* ]]; then
    game_args+=(--tour-dir "$build/tour$run_suffix")
    road_own+=", its pictures in tour$run_suffix/"
  fi
fi
[ "$run_slot" -eq 1 ] ||
  say "another run in $build is still going: this one's logs are $(basename "$log") and $(basename "$game_log") there$road_own"

# One build at a time in the folder: a second run waits for the first's
# build, then finds its own done.
# Asked again and again rather than waited for in flock: killed with
# SIGKILL meanwhile, the script leaves no flock waiting on for the other's
# build.
exec {build_lock}>>"$build/.build.lock"
if ! flock -n "$build_lock"; then
  say "another run is building in $build; waiting for it"
  until flock -n "$build_lock"; do sleep 0.5; done
fi
say "configuring the release build in $build"
if ! cmake --preset release -B "$build" >"$build/configure.log" 2>&1; then
  tail -n 30 "$build/configure.log" >&2
  fail "configuring failed; the whole output is in $build/configure.log"
fi

targets=(vastmerel)
[ -n "${VM_SERVER_URL:-}" ] || targets+=(devserver)
# The game's generated resources, once the build has a target for them.
if cmake --build "$build" --target help 2>/dev/null | grep -q '^vm_game_content:'; then
  targets+=(vm_game_content)
fi
say "building ${targets[*]} (log: $build/build.log)"
if ! cmake --build "$build" --target "${targets[@]}" >"$build/build.log" 2>&1; then
  tail -n 30 "$build/build.log" >&2
  fail "the build failed; the whole output is in $build/build.log"
fi
exec {build_lock}>&-

# What the run started is ended when the script ends, however it ends, each
# within a bound whatever it does with its signals (scripts/end-within.sh):
# the game first, which may still be talking to the server.
server_pid=
game_pid=
stop_started() {
  [ -z "$game_pid" ] || end_game
  stop_devserver
}
trap stop_started EXIT

if [ -n "${VM_SERVER_URL:-}" ]; then
  say "using the server at $VM_SERVER_URL (VM_SERVER_URL)"
else
  # A port some other program holds is never shared: the game would talk to
  # that program. The server is not relied on to notice it.
  # Each run of the folder starts from a port of its own (8642 for the
  # first), so that two started together do not both find the same one free.
  notes="${log%.log}-port.txt"
  # (exec: the port's check is this script's own child, which sees when
  # the script is gone, not a subshell's that waits for it.)
  port=$(exec scripts/devserver-port.sh $((8642 + run_slot - 1)) 2>"$notes") || fail "$(cat "$notes")"
  [ -s "$notes" ] && say "$(cat "$notes")"
  if [ -z "$store" ]; then
    store=$("$build/tools/devserver/devserver" ${player:+--new-player "$player"} --print-store-path) ||
      fail "the development server did not name its store"
  fi
  # The store holds the players' secrets: its folder is the owner's alone.
  (umask 077 && mkdir -p -- "$(dirname -- "$store")")
  server_args=(--port "$port" --store "$store")
  # The server starts the store anew once it holds the store's lock: a
  # store another run's server holds is refused (the server's line names
  # it and that server's process) and nothing of it is removed.
  if [ -n "$fresh_store" ]; then
    server_args+=(--fresh-store)
    [ -n "$road" ] || say "the development server starts its store of players anew once it holds it: $store"
  else
    [ -n "$road" ] || say "the development server keeps the players in $store (--fresh-store starts it anew)"
  fi
  [ -z "$player" ] || server_args+=(--new-player "$player")
  # The faults road cuts replies off after a few seconds: a stall need not
  # hold a server worker much longer.
  [ "$road" != faults ] || server_args+=(--stall-ms 10000)
  # A road steers the server through its control endpoints: they are served
  # for this run's own random token, passed in the environment (never on a
  # command line, where any process could read it). A run the player plays
  # in a window has none; one that will play headless (asked for, or with
  # no display) plays the road to the city, which reads the player's record.
  headless=
  [[ " ${game_args[*]-} " == *" --headless "* ]] && headless=1
  [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && headless=1
  [ "${SDL_VIDEODRIVER:-}" = offscreen ] && headless=1
  [[ " ${game_args[*]-} " == *" --window "* ]] && [ -z "$road" ] && headless=
  if [ -n "$road" ] || [ -n "$headless" ]; then
    VM_CONTROL_TOKEN=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
    export VM_CONTROL_TOKEN
  else
    unset VM_CONTROL_TOKEN
  fi
  say "starting the development server on 127.0.0.1:$port${player:+, new players as '$player'}${VM_CONTROL_TOKEN:+, its control endpoints on for the road} (log: $log)"
  # It is waited for until it accepts connections, for as long as it says
  # it is migrating its store; if it ends first, its log says why.
  start_devserver "$log" "$port" "$build/tools/devserver/devserver" "${server_args[@]}"
  export VM_SERVER_URL="http://127.0.0.1:$port/router.php"
fi

say "running the game: $build/app/desktop/vastmerel ${game_args[*]}"
# The game's developer output (its log, a line per request, the layouts it
# reads, the sound library's complaints) goes to the run's log ($game_log,
# claimed above with the server's); the terminal gets the road's lines,
# where the picture went and the game's own words to the one who runs it,
# why a road stopped among them (run-game.sh's $shown; the game's version,
# its display, its first frame and its stop stay in the log too).

# The game runs as a child the script waits for; a signal that stops the
# script is passed on to it, and the last line says the run was stopped
# (scripts/run-game.sh).
# shellcheck source=scripts/run-game.sh
. scripts/run-game.sh
status=0
if [ "$road" = faults ]; then
  # The faults road deletes downloaded files to make the hot update fetch
  # some: it plays in a writable folder of its own, never the player's.
  case "$build" in
  /*) data="$build/faults-data$run_suffix" ;;
  *) data="$PWD/$build/faults-data$run_suffix" ;;
  esac
  mkdir -p "$data"
  say "the faults road keeps its writable folder in $data"
  # Its channel login is posted to the development server's.
  run_game env XDG_DATA_HOME="$data" VM_LOGIN_PHP=/login_channel.php "$build/app/desktop/vastmerel" "${game_args[@]}" || status=$?
elif [ -n "$road" ]; then
  # A road plays as a device of its own: a writable folder made fresh for
  # it, as its store is, so the account it makes, the e-mail it registers
  # and the story it has seen never reach the player's own game.
  case "$build" in
  /*) data="$build/road-data$run_suffix" ;;
  *) data="$PWD/$build/road-data$run_suffix" ;;
  esac
  rm -rf -- "$data"
  mkdir -p "$data"
  run_game env XDG_DATA_HOME="$data" "$build/app/desktop/vastmerel" "${game_args[@]}" || status=$?
else
  run_game "$build/app/desktop/vastmerel" "${game_args[@]}" || status=$?
fi
finish_run "$status"
