#!/usr/bin/env bash
# The README's two commands as a new user meets them on a stock Debian 12:
# makes a Debian 12 root with debootstrap (minbase and ca-certificates, with
# the package sources of a stock install), gets the source into it as the
# README says (git from Debian, a clone of this repository's committed
# HEAD), and there, as root, from the home folder rather than the source's:
#   1. the Play command, tools/play.sh, with a virtual display: once the
#      window is up Esc is pressed, and the epilogue and exit status 0 are
#      expected;
#   2. the Test command, tools/run-tests.sh, every stage of it.
# It reports each step's result, time and the root's size after it.
# It is not part of the test command: it takes tens of minutes and a few GB.
#
#   tools/ci/fresh-debian.sh [--keep] [--replace] [ROOT]
#     ROOT       where the root goes (default /var/tmp/eggcatch-fresh-debian);
#                it must not exist, or be empty, unless --replace
#     --keep     leave the root in place afterwards (default: removed)
# Needs root on this host (debootstrap, chroot, mounts).  The Debian mirror
# is this host's (from its apt sources), or DEBIAN_MIRROR and
# DEBIAN_SECURITY_MIRROR.  EGGCATCH_JOBS and FUZZ_SECONDS are passed on.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
source "$here/packages.sh"

keep=no replace=no root=/var/tmp/eggcatch-fresh-debian
for arg in "$@"; do
  case "$arg" in
    --keep) keep=yes ;;
    --replace) replace=yes ;;
    -*) sed -n '2,23s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    *) root="$arg" ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
root="$(realpath -m "$root")"
case "$root/" in
  "$repo"/*) echo "fresh-debian: the root must lie outside the repository" >&2; exit 1 ;;
esac
ensure_packages debootstrap git xvfb xdotool

# The mirror: the first Debian archive in this host's apt sources.
sources() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null \
    | grep -v '^[[:space:]]*#' || true
}
mirror="${DEBIAN_MIRROR:-$(sources | grep -oE 'https?://[^ ]+/debian/?( |$)' | head -n 1 | tr -d ' ' || true)}"
security="${DEBIAN_SECURITY_MIRROR:-$(sources | grep -oE 'https?://[^ ]+/debian-security/?( |$)' | head -n 1 | tr -d ' ' || true)}"
mirror="${mirror:-http://deb.debian.org/debian}"
security="${security:-http://deb.debian.org/debian-security}"
mirror="${mirror%/}" security="${security%/}"

mounted_under() { awk -v r="$1" '$2 == r || index($2, r "/") == 1 {print $2}' /proc/mounts; }
if [ -e "$root" ] && [ -n "$(ls -A "$root")" ]; then
  [ "$replace" = yes ] || { echo "fresh-debian: $root is not empty (--replace removes it)" >&2; exit 1; }
  [ -z "$(mounted_under "$root")" ] || { echo "fresh-debian: something is mounted under $root" >&2; exit 1; }
  rm -rf --one-file-system "$root"
fi

step_names=() step_results=() step_times=() step_sizes=()
record() {  # NAME RESULT SECONDS
  step_names+=("$1") step_results+=("$2") step_times+=("$(printf '%dm %02ds' $(($3 / 60)) $(($3 % 60)))")
  # Not /tmp, which is this host's (below).
  step_sizes+=("$(du -sh --one-file-system --exclude="$root/tmp" "$root" 2>/dev/null | cut -f1)")
}

xvfb_pid=""
work="$(mktemp -d)"
cleanup() {
  set +e
  # Whatever still runs inside the root was started by this script.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  for m in $(mounted_under "$root" | sort -r); do umount -l "$m"; done
  if [ "$keep" = no ] && [ -d "$root" ]; then
    if [ -z "$(mounted_under "$root")" ]; then
      rm -rf --one-file-system "$root"
    else
      echo "fresh-debian: $root still has mounts; left in place" >&2
    fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== debootstrap bookworm (minbase, ca-certificates) from $mirror into $root"
t=$SECONDS
mkdir -p "$root"
debootstrap --variant=minbase --include=ca-certificates bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
  || { tail -n 30 "$work/debootstrap.log"; echo "fresh-debian: debootstrap failed" >&2; exit 1; }
# The sources a stock install has: the release, its updates and security.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The host names a stock install writes (the root shares this host's name).
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' \
  "$(hostname)" >"$root/etc/hosts"
hostname >"$root/etc/hostname"
# The certificate authorities this host added to Debian's, so that the root
# reaches the registries as this host does (through a site's TLS proxy, for
# one).
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
record debootstrap passed $((SECONDS - t))

# The root's kernel file systems, and a /dev of its own (only the usual
# devices; a private pseudo-terminal instance and shared memory), so that
# nothing of the host's /dev is reachable through it.  /tmp is this host's:
# the virtual displays started inside the root and outside it then see each
# other's lock files and never take the same number.
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount -t tmpfs -o mode=755,size=64m tmpfs "$root/dev"
for d in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
  IFS=: read -r name major minor <<<"$d"
  mknod -m 666 "$root/dev/$name" c "$major" "$minor"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
mount --bind /tmp "$root/tmp"

# A command in the root, with the environment a fresh login of root has.
in_root_cmd=(chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}"
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
[ -n "${EGGCATCH_JOBS:-}" ] && in_root_cmd+=(EGGCATCH_JOBS="$EGGCATCH_JOBS")
[ -n "${FUZZ_SECONDS:-}" ] && in_root_cmd+=(FUZZ_SECONDS="$FUZZ_SECONDS")
in_root() { (cd / && exec "${in_root_cmd[@]}" "$@"); }
in_root update-ca-certificates >/dev/null 2>&1

echo "== the source, as the README gets it"
t=$SECONDS
in_root sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git >/dev/null' \
  || { echo "fresh-debian: installing git failed" >&2; exit 1; }
# A clone of this repository's committed HEAD, by way of a bare copy in the
# scratch folder (which the root sees: /tmp is shared).
git clone -q --bare "$repo" "$work/eggcatch.git"
in_root git clone -q "$work/eggcatch.git" /root/eggcatch
in_root git -C /root/eggcatch log -1 --format='%h %s'
record "git clone" passed $((SECONDS - t))

echo "== the Play command: bash eggcatch/tools/play.sh, from /root, on a virtual display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(tr -d '[:space:]' <"$work/display")"
t=$SECONDS
(cd / && exec "${in_root_cmd[@]}" DISPLAY="$display" sh -c 'cd /root && exec bash eggcatch/tools/play.sh') \
  >"$work/play.out" 2>"$work/play.err" &
play_pid=$!
play_result=failed
# The build comes first: wait as long as it takes for the window.
window=""
while kill -0 "$play_pid" 2>/dev/null; do
  window="$(DISPLAY="$display" xdotool search --onlyvisible --class eggcatch 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 1
done
if [ -n "$window" ]; then
  echo "window $window: $(DISPLAY="$display" xdotool getwindowname "$window") after $((SECONDS - t)) s; pressing Esc"
  sleep 2
  # A picture of the screen beside the root, to look at afterwards.
  DISPLAY="$display" import -window root "$root-play.png" 2>/dev/null || true
  for _ in $(seq 30); do
    kill -0 "$play_pid" 2>/dev/null || break
    DISPLAY="$display" xdotool mousemove --window "$window" 10 10 windowfocus "$window" key Escape 2>/dev/null || true
    sleep 1
  done
fi
kill "$play_pid" 2>/dev/null || true
play_status=0
wait "$play_pid" || play_status=$?
tail -n 5 "$work/play.err"
echo "--- the epilogue:"
cat "$work/play.out"
if [ -n "$window" ] && [ "$play_status" = 0 ] && grep -qF 'Яйцехват!!!' "$work/play.out"; then
  play_result="passed (window, Esc, epilogue, exit status 0)"
else
  play_result="failed (window '${window:-none}', exit status $play_status)"
fi
record "play.sh" "$play_result" $((SECONDS - t))
kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

echo "== the Test command: bash eggcatch/tools/run-tests.sh, from /root"
t=$SECONDS
test_status=0
in_root sh -c 'cd /root && exec bash eggcatch/tools/run-tests.sh' 2>&1 | tee "$work/test.log" \
  || test_status=$?
test_result=passed
[ "$test_status" = 0 ] || test_result="failed (exit status $test_status)"
record "run-tests.sh" "$test_result" $((SECONDS - t))
node_line="$(grep -m1 -E '^node v[0-9]' "$work/test.log" || true)"

echo
echo "== fresh-debian summary ($(in_root cat /etc/debian_version 2>/dev/null || echo '?'), $mirror)"
printf '  %-14s %-48s %-9s %s\n' step result time "root's size after"
for i in "${!step_names[@]}"; do
  printf '  %-14s %-48s %-9s %s\n' "${step_names[$i]}" "${step_results[$i]}" "${step_times[$i]}" "${step_sizes[$i]}"
done
[ -n "$node_line" ] && echo "  browser stage: $node_line"
echo "  the Test command's own summary:"
sed -n '/^== summary/,$p' "$work/test.log" | sed 's/^/    /'
[ "$keep" = yes ] && echo "  the root stays in $root"
failed=0
[[ "$play_result" == passed* ]] || failed=1
[ "$test_result" = passed ] || failed=1
[ "$failed" = 0 ] && echo "fresh-debian: both commands passed" || echo "fresh-debian: FAILED"
exit "$failed"
