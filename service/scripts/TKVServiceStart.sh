#!/bin/sh
# Starts the service runner's service with the main program's usual command
# line (no network logging).
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 1
"$here/TKVNTService" -n || exit 1
name=$(sed -n 's/^[[:space:]]*ServiceName[[:space:]]*=[[:space:]]*"\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' "$here/TKVNTService.ini" 2>/dev/null | head -n 1)
exec systemctl start "${name:-TKVNTService}.service"
