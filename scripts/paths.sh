# Sourced by the scripts: the checkout's root and the build directory (TOLM_BUILD_DIR, a
# path relative to the root or absolute; build/ by default), both absolute, and
# install_missing_packages. TOLM_JOBS, when set, bounds the parallel jobs of the build and of
# CTest (the processor count by default).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLM_BUILD_DIR:-build}"
case "$build" in
  /*) ;;
  *) build="$root/$build" ;;
esac

# install_missing_packages <who> <package>...: installs those of the Debian packages that are
# not installed yet (apt-get update only when one is missing), as root or through sudo.
install_missing_packages() {
  local who="$1" pkg
  shift
  local missing=()
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  ((${#missing[@]})) || return 0
  echo "$who: installing ${missing[*]}" >&2
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" </dev/null >/dev/null
}
