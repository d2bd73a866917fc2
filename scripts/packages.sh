# shellcheck shell=bash
# The Debian packages a script needs, installed with apt-get where missing; sourced, not run.
#   missing_packages NAME...     writes those not installed, one a line
#   missing_architectures ARCH...  writes the dpkg architectures not yet added, one a line
#   install_packages NAME...     as root: adds the architectures that NAME:ARCH names, then installs
#   need_packages NAME...        installs the missing ones as root; otherwise names them and fails
#   need_architectures ARCH...   lets dpkg install packages of these processors too (NAME:ARCH), for
#                                the cross builds' libraries; the next need_packages updates the lists
# No pipelines: a reader that stops early (grep -q) kills its writer with SIGPIPE, which pipefail
# turns into a failure.
missing_packages() {
  local package native want listed
  native=$(dpkg --print-architecture)
  for package in "$@"; do
    # A line for each processor's copy installed: NAME alone means the machine's own, or an "all" one.
    if [[ $package == *:* ]]; then want=${package##*:}; else want=$native; fi
    listed=$'\n'$(dpkg-query -W -f='${Architecture} ${Status}\n' "$package" 2>/dev/null)$'\n' || listed=
    [[ $listed == *$'\n'"$want install ok installed"$'\n'* || $listed == *$'\n'"all install ok installed"$'\n'* ]] ||
      echo "$package"
  done
}

missing_architectures() {
  local arch native foreign
  native=$(dpkg --print-architecture)
  foreign=$'\n'$(dpkg --print-foreign-architectures)$'\n'
  for arch in "$@"; do
    [ "$arch" = "$native" ] || [[ $foreign == *$'\n'"$arch"$'\n'* ]] || echo "$arch"
  done
}

install_packages() {
  local package arches=() missing
  for package in "$@"; do [[ $package != *:* ]] || arches+=("${package##*:}"); done
  mapfile -t missing < <(missing_architectures ${arches[@]+"${arches[@]}"})
  for arch in ${missing[@]+"${missing[@]}"}; do dpkg --add-architecture "$arch"; done
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
}

need_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}; run this as root to install them" >&2
    return 1
  fi
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
}

need_architectures() {
  local missing arch
  mapfile -t missing < <(missing_architectures "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing dpkg architectures: ${missing[*]}; run this as root to add them" >&2
    return 1
  fi
  for arch in "${missing[@]}"; do dpkg --add-architecture "$arch"; done
}
