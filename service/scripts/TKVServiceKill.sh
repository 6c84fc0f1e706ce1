#!/bin/sh
# Stops the service runner's service; the runner ends its programs in reverse
# order.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 1
name=$(sed -n 's/^[[:space:]]*ServiceName[[:space:]]*=[[:space:]]*"\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' "$here/TKVNTService.ini" 2>/dev/null | head -n 1)
exec systemctl stop "${name:-TKVNTService}.service"
