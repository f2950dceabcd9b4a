#!/usr/bin/env bash
# Installs the Debian packages the suite needs (as root), or names the missing ones.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  locales
  qt6-base-dev libgl-dev libqcustomplot-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox libxcb1-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Runs an apt-get command; while another process holds the package manager's lock, waits for it
# (up to QX_APT_WAIT seconds, 600 by default) instead of failing at once.
apt_wait="${QX_APT_WAIT:-600}"
apt_get() {
  local deadline=$((SECONDS + apt_wait)) said="" out status
  while :; do
    status=0
    out="$(apt-get "$@" 2>&1)" || status=$?
    if [ "$status" -eq 0 ]; then
      [ -n "$out" ] && printf '%s\n' "$out"
      return 0
    fi
    if ! grep -qiE "could not get lock|unable to (acquire|lock)" <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
      printf '%s\n' "$out" >&2
      [ -n "$said" ] && echo "Gave up waiting for the package manager's lock after ${apt_wait} s." >&2
      return "$status"
    fi
    if [ -z "$said" ]; then
      echo "Another process holds the package manager's lock; waiting for it (up to ${apt_wait} s)..." >&2
      said=yes
    fi
    sleep 2
  done
}

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq "${missing[@]}"
else
  echo "These Debian packages are missing; install them as root:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
