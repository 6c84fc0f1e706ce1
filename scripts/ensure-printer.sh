# Sourced by scripts/run.sh (bash). Makes sure a print server with a printer
# is reachable and exports:
#   TKR_PRINTER            the printer the sample batch goes to
#   CUPS_SERVER            only when a private scheduler was started here
#   TKR_PRIVATE_CUPS_PID   its process id (scripts/run-batch.sh stops it)
#   TKR_PRIVATE_CUPS_DIR   its folder (configuration, spool, logs)
#   TKR_PRINT_OUTPUT       where printed output lands, for the user
#   TKR_PRINT_OUTPUT_DIR   the folder of it, when the printer is cups-pdf
#
# The user's running CUPS is used when it has a printer ("PDF" first, then the
# default destination, then the first one). When it has none, a "PDF" queue on
# cups-pdf is added there if we may administer it (root); otherwise, and when
# no CUPS answers at all, a private scheduler is started on 127.0.0.1 only,
# with its own folder, so the machine's print server is never reconfigured.

TKR_CUPS_PDF_PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
TKR_CUPS_PDF_BACKEND=/usr/lib/cups/backend/cups-pdf

tkr_say() { echo "ensure-printer: $*"; }

# Commands that need root: direct as root, through sudo otherwise.
tkr_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

tkr_scheduler_running() {
  LC_ALL=C timeout 10 lpstat -r 2>/dev/null | grep -q '^scheduler is running' || return 1
}

tkr_destinations() {
  LC_ALL=C timeout 10 lpstat -e 2>/dev/null || true
}

tkr_default_destination() {
  LC_ALL=C timeout 10 lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p' || true
}

# The folder cups-pdf writes a user's jobs to: its "Out" setting, with
# ${HOME} and ${USER} of the job's user.
tkr_cups_pdf_outdir() {
  local user=$1 out home
  out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
  [ -n "$out" ] || out='${HOME}/PDF'
  home=$(getent passwd "$user" | cut -d: -f6)
  out=${out//'${HOME}'/$home}
  out=${out//'${USER}'/$user}
  echo "$out"
}

# Sets TKR_PRINT_OUTPUT (and TKR_PRINT_OUTPUT_DIR for cups-pdf).
tkr_describe_output() {
  local printer=$1 uri
  unset TKR_PRINT_OUTPUT_DIR
  uri=$(LC_ALL=C timeout 10 lpstat -v "$printer" 2>/dev/null | sed -n 's/^device for [^:]*: //p' || true)
  case "$uri" in
    cups-pdf:*)
      TKR_PRINT_OUTPUT_DIR=$(tkr_cups_pdf_outdir "$(id -un)")
      TKR_PRINT_OUTPUT="PDF files in $TKR_PRINT_OUTPUT_DIR (cups-pdf writes to the folder of the job's user)"
      export TKR_PRINT_OUTPUT_DIR ;;
    *) TKR_PRINT_OUTPUT="the printer \"$printer\" (${uri:-device unknown})" ;;
  esac
  export TKR_PRINT_OUTPUT
}

tkr_add_pdf_queue() {
  if [ ! -e "$TKR_CUPS_PDF_BACKEND" ] || [ ! -f "$TKR_CUPS_PDF_PPD" ]; then
    tkr_say "cups-pdf is not installed ($TKR_CUPS_PDF_BACKEND, $TKR_CUPS_PDF_PPD); run scripts/install-deps.sh"
    return 1
  fi
  # lpadmin warns that printer drivers are deprecated; the queue works.
  lpadmin -p PDF -E -v cups-pdf:/ -P "$TKR_CUPS_PDF_PPD" 2>&1 | grep -v 'deprecated' || true
  LC_ALL=C timeout 10 lpstat -e 2>/dev/null | grep -qx PDF
}

tkr_port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

tkr_private_folder() {
  # Backends run as lp and open spooled files by path: every folder above the
  # spool must let lp pass.
  local d=$PWD/build p ok=1
  p=$d
  while [ "$p" != / ]; do
    if [ -d "$p" ] && [ "$(( 0$(stat -c %a "$p") & 1 ))" -eq 0 ]; then ok=0; fi
    p=$(dirname "$p")
  done
  if [ $ok -eq 1 ]; then echo "$d/cups-run"; else echo "${XDG_RUNTIME_DIR:-/tmp}/tkr-cups-run-$(id -u)"; fi
}

# Alive and not a zombie; works for a root process seen by another user.
tkr_alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null || true)
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

tkr_stop_private_cups() {
  local pid=${1:-${TKR_PRIVATE_CUPS_PID:-}} i
  [ -n "$pid" ] || return 0
  tkr_as_root kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 1 100); do
    tkr_alive "$pid" || return 0
    sleep 0.1
  done
  tkr_as_root kill -KILL "$pid" 2>/dev/null || true
}

tkr_start_private_cups() {
  local d port pid i
  d=$(tkr_private_folder)
  # A scheduler left over from an interrupted run would print its old jobs
  # again: stop it and start from an empty folder.
  if [ -f "$d/cupsd.pid" ]; then
    pid=$(cat "$d/cupsd.pid")
    if [ -n "$pid" ] && tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q "cupsd -f -c $d/etc/cupsd.conf"; then
      tkr_say "stopping the print server left by an earlier run (pid $pid)"
      tkr_stop_private_cups "$pid"
    fi
  fi
  tkr_as_root rm -rf "$d"
  mkdir -p "$d"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log}
  tkr_as_root chown root:lp "$d/spool" "$d/spool/tmp" "$d/cache" "$d/state"
  tkr_as_root chmod 0710 "$d/spool"
  tkr_as_root chmod 1770 "$d/spool/tmp"
  tkr_as_root chmod 0770 "$d/cache" "$d/state"

  port=
  for i in $(seq 6310 6399); do
    if tkr_port_free "$i"; then port=$i; break; fi
  done
  if [ -z "$port" ]; then
    tkr_say "no free port between 6310 and 6399 on 127.0.0.1 for a private print server"
    return 1
  fi

  cat >"$d/etc/cups-files.conf" <<EOF
User lp
Group lp
SystemGroup root
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
Printcap $d/state/printcap
EOF
  cat >"$d/etc/cupsd.conf" <<EOF
LogLevel info
Listen 127.0.0.1:$port
Browsing No
WebInterface No
IdleExitTimeout 0
DefaultAuthType None
DefaultShared No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow from 127.0.0.1
  </Limit>
</Policy>
EOF

  if [ "$(id -u)" -eq 0 ]; then
    setsid /usr/sbin/cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" \
      </dev/null >>"$d/log/cupsd.out" 2>&1 &
  else
    sudo -v  # ask for the password now, not from a background job
    sudo setsid /usr/sbin/cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" \
      </dev/null >>"$d/log/cupsd.out" 2>&1 &
  fi
  pid=$!
  echo "$pid" >"$d/cupsd.pid"

  export CUPS_SERVER=127.0.0.1:$port
  unset PRINTER LPDEST
  # Ours is ready when its own log says it bound our port (not a scheduler
  # that took the port meanwhile) and it answers.
  for i in $(seq 1 200); do
    if ! tkr_alive "$pid"; then
      tkr_say "the private print server ended at start; its log:"
      cat "$d/log/error_log" "$d/log/cupsd.out" 2>/dev/null || true
      return 1
    fi
    if grep -q "Listening to 127.0.0.1:$port on fd" "$d/log/error_log" 2>/dev/null && tkr_scheduler_running; then
      break
    fi
    sleep 0.1
  done
  if ! tkr_scheduler_running; then
    tkr_say "the private print server did not answer on $CUPS_SERVER within 20 s"
    tkr_stop_private_cups "$pid"
    return 1
  fi
  export TKR_PRIVATE_CUPS_PID=$pid TKR_PRIVATE_CUPS_DIR=$d
  tkr_say "started a private print server on $CUPS_SERVER (folder $d)"
  tkr_add_pdf_queue || { tkr_say "could not add the PDF queue; see $d/log/error_log"; return 1; }
  export TKR_PRINTER=PDF
}

tkr_ensure_printer() {
  local dests default
  if tkr_scheduler_running; then
    dests=$(tkr_destinations)
    if [ -n "$dests" ]; then
      default=$(tkr_default_destination)
      if grep -qx PDF <<<"$dests"; then
        TKR_PRINTER=PDF
      elif [ -n "$default" ]; then
        TKR_PRINTER=$default
      else
        TKR_PRINTER=$(head -n 1 <<<"$dests")
      fi
      export TKR_PRINTER
      tkr_say "using the running print server (${CUPS_SERVER:-default}), printer \"$TKR_PRINTER\""
    elif [ "$(id -u)" -eq 0 ] && tkr_add_pdf_queue; then
      export TKR_PRINTER=PDF
      tkr_say "added the \"PDF\" printer (cups-pdf) to the running print server"
    else
      tkr_say "the running print server has no printer and we may not add one; starting a private one"
      tkr_start_private_cups
    fi
  else
    tkr_say "no print server answers; starting a private one"
    tkr_start_private_cups
  fi
  tkr_describe_output "$TKR_PRINTER"
  tkr_say "output goes to $TKR_PRINT_OUTPUT"
}

tkr_ensure_printer
