# Sourced by the scripts that run Windows programs: a 32-bit Wine prefix outside the
# repository, and a wineserver, with the prefix's services, that outlives each program.
# Otherwise every test starts them again, and they hold its output open for seconds.
export WINEARCH=win32
export WINEPREFIX=${IMAGEIO3_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/imageio3/wine32}
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and installing them would ask.
export WINEDLLOVERRIDES=mscoree,mshtml=

if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
# Lingers ten minutes after the last program leaves; status 2 is a server already running.
# Detached from our output, as are the services the first program starts.
wineserver -p600 </dev/null >/dev/null 2>&1 || [[ $? -eq 2 ]]
wine cmd /c exit </dev/null >/dev/null 2>&1
