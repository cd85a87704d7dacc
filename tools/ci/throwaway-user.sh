# A user who is not root, made for one stage and removed after it, so that
# root's CI also runs what takes other ways without root (SDL, D-Bus,
# PulseAudio and the X server treat a plain user differently).  Source this
# file as root, then:
#   throwaway_user_make                 makes the user, named in $THROWAWAY_USER
#   throwaway_user_reach PATH...        lets the user read PATH (each folder
#                                       on the way may be entered: an ACL)
#   throwaway_user_lend FOLDER...       the user may write in FOLDER (its
#                                       owner is given back at the end)
#   throwaway_user_run COMMAND...       runs COMMAND as the user, in its home
# The user, its home and everything lent or opened for it are put back as
# the shell exits (an EXIT trap).

THROWAWAY_USER=""
_throwaway_home=""
_throwaway_acls=()    # folders given an ACL entry for the user
_throwaway_lent=()    # "owner:group path" to give back

_throwaway_cleanup() {
  local entry path
  for entry in "${_throwaway_lent[@]}"; do
    path="${entry#* }"
    chown -R "${entry%% *}" "$path" 2>/dev/null || true
  done
  for path in "${_throwaway_acls[@]}"; do
    setfacl -x "u:$THROWAWAY_USER" "$path" 2>/dev/null || true
  done
  if [ -n "$THROWAWAY_USER" ]; then
    # --force: also while a process the tests left behind is still there.
    userdel --force --remove "$THROWAWAY_USER" >/dev/null 2>&1 || true
  fi
  [ -n "$_throwaway_home" ] && rm -rf "$_throwaway_home"
  THROWAWAY_USER=""
}

throwaway_user_make() {
  [ "$(id -u)" -eq 0 ] || { echo "throwaway-user: needs root" >&2; return 1; }
  trap _throwaway_cleanup EXIT
  _throwaway_home="$(mktemp -d /tmp/eggcatch-user.XXXXXX)"
  chmod 755 "$_throwaway_home"
  local name="eggcatch-ci-$$"
  useradd --home-dir "$_throwaway_home/home" --create-home --user-group --shell /bin/sh \
    --comment "eggcatch CI, removed after the stage" "$name" || return 1
  THROWAWAY_USER="$name"
}

throwaway_user_reach() {
  local path dir
  for path in "$@"; do
    dir="$(realpath "$path")"
    [ -d "$dir" ] || dir="$(dirname "$dir")"
    # Every folder from the root down to PATH must be enterable.
    while :; do
      if ! runuser -u "$THROWAWAY_USER" -- test -x "$dir"; then
        setfacl -m "u:$THROWAWAY_USER:rx" "$dir" || return 1
        _throwaway_acls+=("$dir")
      fi
      [ "$dir" = / ] && break
      dir="$(dirname "$dir")"
    done
    if ! runuser -u "$THROWAWAY_USER" -- test -r "$path"; then
      echo "throwaway-user: $THROWAWAY_USER cannot read $path" >&2
      return 1
    fi
  done
}

throwaway_user_lend() {
  local path
  for path in "$@"; do
    mkdir -p "$path"
    _throwaway_lent+=("$(stat -c '%u:%g' "$path") $path")
    chown -R "$THROWAWAY_USER:" "$path"
  done
}

throwaway_user_run() {
  (cd "$_throwaway_home/home" &&
    runuser -u "$THROWAWAY_USER" -- env -i PATH="/usr/local/bin:/usr/bin:/bin" \
      HOME="$_throwaway_home/home" USER="$THROWAWAY_USER" LOGNAME="$THROWAWAY_USER" \
      LANG="${LANG:-C.UTF-8}" "$@")
}
