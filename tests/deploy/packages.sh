#!/usr/bin/env bash
# The Debian packages of the build folder.
#   packages.sh build BUILD OUT      cpack into OUT (the fixture of the two below)
#   packages.sh contents SRC OUT     the files, their modes and the control files; the unit
#                                    passes systemd-analyze verify
#   packages.sh install SRC OUT      (SUP_INSTALL_TEST=1) apt-get install ./*.deb on this machine, the installed
#                                    server and client run, then purge leaves nothing behind
set -euo pipefail
mode=$1 src=$2 out=$3
fail() { echo "packages.sh: $*" >&2; exit 1; }
server_deb() { ls "$out"/sup036-server_*.deb; }
client_deb() { ls "$out"/erp-client_*.deb; }

case $mode in
build)
  rm -rf "$out"
  cpack --config "$src/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; fail "cpack failed"; }
  rm -rf "$out/_CPack_Packages"
  server_deb >/dev/null && client_deb >/dev/null
  ;;

contents)
  # "mode path" of every entry; links as "l path -> target".
  list() { dpkg-deb --contents "$1" | awk '{p=$6; sub(/^\./,"",p); if ($1 ~ /^l/) print "l", p, $7, $8; else print $1, p}'; }
  expect() { # deb, then lines that must be in its list
    local deb=$1; shift
    local have; have=$(list "$deb")
    for line in "$@"; do
      grep -qxF -- "$line" <<<"$have" || fail "$(basename "$deb") lacks \"$line\"; it has:
$have"
    done
  }
  expect "$(server_deb)" \
    "-rwxr-xr-x /usr/lib/sup036-server/sup036-server" \
    "-rwxr-xr-x /usr/lib/sup036-server/sup036-store" \
    "-rw-r--r-- /usr/lib/sup036-server/libsup_wire.so" \
    "l /usr/bin/sup036-server -> ../lib/sup036-server/sup036-server" \
    "l /usr/bin/sup036-store -> ../lib/sup036-server/sup036-store" \
    "-rw-r--r-- /usr/lib/systemd/system/sup036-server.service" \
    "-rw-r--r-- /etc/sup036/server.ini" \
    "-rw-r--r-- /usr/share/doc/sup036-server/haproxy.cfg"
  expect "$(client_deb)" \
    "-rwxr-xr-x /usr/lib/erp-client/erp-client" \
    "-rw-r--r-- /usr/lib/erp-client/libsup036.so" \
    "-rw-r--r-- /usr/lib/erp-client/libsup036core.so" \
    "-rw-r--r-- /usr/lib/erp-client/reports/SUP036/0-pedidos-lista.json" \
    "l /usr/bin/erp-client -> ../lib/erp-client/erp-client" \
    "-rw-r--r-- /usr/share/applications/erp-client.desktop" \
    "-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/erp-client.svg" \
    "-rw-r--r-- /etc/erp-client/erp-client.ini"
  # No test program, no client library in the server's package.
  if dpkg-deb --contents "$(server_deb)" | grep -E 'test|libsup_net|Qt6Network'; then fail "stray files in the server's package"; fi
  # The server carries nothing of the client's room, and every library it needs is beside it.
  tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
  dpkg-deb --extract "$(server_deb)" "$tmp/server"
  # ldd's output is read whole first: "grep -q" stops at its match, and with pipefail the
  # writer it leaves behind (ldd, killed by SIGPIPE) would fail the check now and then.
  libs=$(ldd "$tmp/server/usr/lib/sup036-server/sup036-server")
  if grep -E 'not found|libsup_net' <<<"$libs"; then fail "the server's libraries"; fi
  grep -qF "$tmp/server/usr/lib/sup036-server/libsup_core.so" <<<"$libs" \
    || fail "the server does not load the libraries beside it"
  # The control files: the scripts executable, /etc files kept as configuration.
  dpkg-deb --control "$(server_deb)" "$tmp/control"
  for f in postinst prerm postrm; do
    [ "$(stat -c %a "$tmp/control/$f")" = 755 ] || fail "$f is not 0755"
  done
  grep -qx /etc/sup036/server.ini "$tmp/control/conffiles" || fail "server.ini is not a conffile"
  grep -q '^Depends:.*adduser' "$tmp/control/control" || fail "no dependency on adduser"
  dpkg-deb --field "$(client_deb)" Depends | grep -q qt6-qpa-plugins || fail "the client lacks its platform plugins"
  # The unit as shipped, its program taken from the extracted package (not installed here).
  if command -v systemd-analyze >/dev/null; then
    sed "s|^ExecStart=/usr/bin/sup036-server|ExecStart=$tmp/server/usr/lib/sup036-server/sup036-server|" \
      "$tmp/server/usr/lib/systemd/system/sup036-server.service" >"$tmp/sup036-server.service"
    # A value it cannot parse is only a warning to it: any word from it fails here.
    said=$(systemd-analyze verify "$tmp/sup036-server.service" 2>&1) || fail "systemd-analyze verify refuses the unit: $said"
    [ -z "$said" ] || fail "systemd-analyze verify: $said"
    grep -q '^ExecStart=/usr/bin/sup036-server --config /etc/sup036/server.ini$' \
      "$tmp/server/usr/lib/systemd/system/sup036-server.service" || fail "the unit's ExecStart"
  else
    echo "packages.sh: systemd-analyze is absent: the unit is not verified"
  fi
  ;;

install)
  # It changes the machine: only when asked (scripts/test asks once), never from a plain ctest run
  # that other builds on the machine may be running too.
  [ "${SUP_INSTALL_TEST:-}" = 1 ] || { echo "packages.sh: SUP_INSTALL_TEST=1 not set: skipped"; exit 77; }
  [ "$(id -u)" = 0 ] || { echo "packages.sh: installing packages needs root: skipped"; exit 77; }
  ! dpkg-query -W sup036-server erp-client >/dev/null 2>&1 || fail "the packages are installed already"
  apt=(apt-get -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends)
  tmp=$(mktemp -d); chmod 755 "$tmp"
  server_pid=""
  cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$tmp"
    if dpkg-query -W sup036-server >/dev/null 2>&1 || dpkg-query -W erp-client >/dev/null 2>&1; then
      rm -f /var/lib/sup036/store.sqlite* /var/lib/sup036/server.log
      DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge sup036-server erp-client >/dev/null 2>&1 || true
    fi
  }
  trap cleanup EXIT
  cp "$(server_deb)" "$(client_deb)" "$tmp/"
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$tmp"/*.deb >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "apt-get install"; }
  # The user, the folder and the settings' modes postinst sets.
  getent passwd sup036 >/dev/null || fail "no user sup036"
  [ "$(stat -c '%a %U' /var/lib/sup036)" = "700 sup036" ] || fail "/var/lib/sup036 is $(stat -c '%a %U' /var/lib/sup036)"
  [ "$(stat -c '%a %U %G' /etc/sup036/server.ini)" = "640 root sup036" ] || fail "server.ini is $(stat -c '%a %U %G' /etc/sup036/server.ini)"
  if command -v systemd-analyze >/dev/null; then
    said=$(systemd-analyze verify /usr/lib/systemd/system/sup036-server.service 2>&1) || fail "the installed unit: $said"
    [ -z "$said" ] || fail "the installed unit: $said"
  fi
  help=$(/usr/bin/sup036-server --help)
  grep -q -- --trusted-proxies <<<"$help" || fail "sup036-server --help"
  # The store as the service makes it: the user's own, from the installed settings file.
  export SUP_DEMO_PASSWORD=senha-do-pacote
  ( umask 077; runuser -u sup036 -- /usr/bin/sup036-server --config /etc/sup036/server.ini --init-store --demo ) \
    >"$tmp/init.log" 2>&1 || { cat "$tmp/init.log"; fail "init-store"; }
  [ "$(stat -c '%a %U' /var/lib/sup036/store.sqlite)" = "600 sup036" ] || fail "the store is $(stat -c '%a %U' /var/lib/sup036/store.sqlite)"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  ( umask 077; exec runuser -u sup036 -- /usr/bin/sup036-server --config /etc/sup036/server.ini --port "$port" ) &
  server_pid=$!
  for _ in $(seq 1 300); do
    curl -sf "http://127.0.0.1:$port/health" >/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || fail "the installed server ended: $(cat /var/lib/sup036/server.log)"
    sleep 0.1
  done
  curl -sf "http://127.0.0.1:$port/health" | grep -q '"status":"ok"' || fail "the installed server does not answer"
  [ "$(stat -c '%a' /var/lib/sup036/server.log)" = 600 ] || fail "the log is $(stat -c '%a' /var/lib/sup036/server.log)"
  cat >"$tmp/erp-client.ini" <<INI
[Server]
Host=127.0.0.1
Port=$port
[Demo]
Operator=DEMO
Branch=0001
Login=true
INI
  echo "$SUP_DEMO_PASSWORD" | QT_QPA_PLATFORM=offscreen /usr/bin/erp-client --config "$tmp/erp-client.ini" \
    --screenshot "$tmp/shot.png" >"$tmp/client.log" 2>&1 || { cat "$tmp/client.log"; fail "erp-client --screenshot"; }
  [ -s "$tmp/shot.png" ] || fail "no screenshot"
  kill "$server_pid"; wait "$server_pid" || true; server_pid=""
  # The store is the company's data and survives a purge; the test's own goes first.
  rm -f /var/lib/sup036/store.sqlite* /var/lib/sup036/server.log
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge sup036-server erp-client >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "apt-get purge"; }
  for p in /usr/lib/sup036-server /usr/lib/erp-client /usr/bin/sup036-server /usr/bin/erp-client /etc/sup036 \
           /etc/erp-client /usr/lib/systemd/system/sup036-server.service /var/lib/sup036; do
    [ ! -e "$p" ] || fail "$p is left after the purge"
  done
  ! getent passwd sup036 >/dev/null || fail "the user sup036 is left after the purge"
  ;;
*) fail "unknown mode $mode" ;;
esac
