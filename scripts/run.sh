#!/usr/bin/env bash
# Sets the machine up, builds the program alone (the tests are built by scripts/test.sh), and starts
# it on its embedded database in build/bin/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" TarvoPDV
bin="${BUILD_DIR:-$root/build}/bin"
# A program folder without configuration gets one for this workstation alone:
# an empty IP means the embedded engine on the file named in BASE.
if [ ! -f "$bin/ConfLocais.ini" ]; then
  cat > "$bin/ConfLocais.ini" <<INI
[BASEDADOS]
IP=
BASE=$bin/Dados.FDB
INI
  chmod 600 "$bin/ConfLocais.ini"
fi
cd "$bin"
exec ./TarvoPDV "$@"
