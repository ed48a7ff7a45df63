#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from this build, its
# contents and desktop files checked, unpacked into a read-only root, and every
# program run there by an ordinary user (nobody) with a fresh home, offscreen.
# That user's data must land in ~/.local/share/Kovador and work: a new
# database, a .kvd imported, a site generated, updates installed.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/kova-package-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# --- Build the package from this build tree (nothing is compiled again).
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/kovador_*.deb)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

# --- Contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /opt/kovador/KOVA2k /opt/kovador/KOVAMusicPlayer /opt/kovador/CheatUpdater/KOVAUpdate \
  /opt/kovador/kovadb /opt/kovador/CheatDB.ini /opt/kovador/Empty.mdb /opt/kovador/CheatLibs/psx.mdb \
  /opt/kovador/kovador-package /opt/kovador/help/HelpCheat.html \
  /usr/bin/KOVA2k /usr/bin/KOVAMusicPlayer /usr/bin/KOVAUpdate /usr/bin/kovadb \
  /usr/share/applications/net.kovador.KOVA2k.desktop /usr/share/applications/net.kovador.KOVAMusicPlayer.desktop \
  /usr/share/applications/net.kovador.KOVAUpdate.desktop /usr/share/metainfo/net.kovador.KOVA2k.metainfo.xml \
  /usr/share/man/man1/kovadb.1.gz /usr/share/man/man1/KOVA2k.1.gz /usr/share/man/man1/KOVAMusicPlayer.1.gz \
  /usr/share/man/man1/KOVAUpdate.1.gz /usr/share/doc/kovador/copyright /usr/share/doc/kovador/changelog.Debian.gz; do
  grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
grep -q '^/opt/kovador/share' "$work/contents" && fail "desktop files left under /opt/kovador/share"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Computed from the programs' libraries, plus the plugins Qt loads at run time.
for dep in libqt6widgets6 libqt6webenginewidgets6 libqt6multimedia6 libsqlite3-0 libarchive13 libsodium23 \
  qt6-qpa-plugins; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep"
done

# Debian's own checks. Two findings are expected, every other one fails the
# test: the programs expect their data beside them, so the tree lives in
# /opt/kovador as a whole, which Debian's policy reserves for add-on software;
# and the changelog closes no Debian bug because the package is not uploaded
# to Debian's archive.
lintian --fail-on error,warning --suppress-tags dir-or-file-in-opt,initial-upload-closes-no-bugs "$deb" \
  >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }

# --- Unpack, check the desktop files where the desktop will find them.
root="$work/root"
dpkg-deb -x "$deb" "$root"
# The four programs are the only ones installed (nothing built for the tests or
# the benchmarks).
programs=$(cd "$root/opt/kovador" && find . -type f -perm -u+x | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$programs" = "CheatUpdater/KOVAUpdate KOVA2k KOVAMusicPlayer kovadb " ] ||
  fail "programs in /opt/kovador: $programs"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/net.kovador.KOVA2k.metainfo.xml || fail "appstreamcli validate"
for entry in "$root"/usr/share/applications/*.desktop; do
  exec=$(sed -n 's/^Exec="\?\([^" ]*\)"\?.*/\1/p' "$entry")
  [ -x "$root$exec" ] || fail "$(basename "$entry"): Exec $exec is not an installed program"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
    png="$root/usr/share/icons/hicolor/$size/apps/$icon.png"
    [ "$(identify -format %m:%wx%h "$png" 2>/dev/null || true)" = "PNG:$size" ] || fail "no $size PNG icon $icon"
  done
  [ -s "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
done
for link in KOVA2k KOVAMusicPlayer KOVAUpdate kovadb; do
  target=$(readlink "$root/usr/bin/$link")
  [ -x "$root$target" ] || fail "/usr/bin/$link points at $target"
done
for page in kovadb KOVA2k KOVAMusicPlayer KOVAUpdate; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "the man page of $page is not gzip"
done

# --- Read-only install, an ordinary user with a fresh home.
chmod -R a-w "$root"
home="$work/home"
mkdir -p "$home"
chown nobody:nogroup "$home"
app="$root/opt/kovador"
data="$home/.local/share/Kovador"
# setpriv and env each become the next program, so a background job's PID is
# the program's own.
user=(setpriv --reuid=nobody --regid=nogroup --clear-groups
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen
  QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" QT_LOGGING_RULES="qt.qpa.*=false")
as_user() { "${user[@]}" "$@"; }
as_user mkdir -m 700 -p "$home/runtime"
as_user touch "$app/probe" 2>/dev/null && fail "the installed tree is writable by the user"

# The update key: the package ships the one the build was given
# (KOVA_UPDATE_PUBLIC_KEY), or none; never the build's own sample key, and
# nothing secret.
package_key=$(sed -n 's/^KOVA_UPDATE_PUBLIC_KEY:FILEPATH=//p' "$build/CMakeCache.txt")
if [ -n "$package_key" ]; then
  cmp -s "$package_key" "$app/CheatUpdater/update-key.pub" || fail "the package does not ship $package_key"
else
  [ -e "$app/CheatUpdater/update-key.pub" ] && fail "the package ships a key although none was given"
fi
cmp -s "$build/Kovador/CheatUpdater/update-key.pub" "$app/CheatUpdater/update-key.pub" 2>/dev/null &&
  fail "the package ships the build's own sample key"
secret=$(cat "$build/updater-keys/sample-server.secret")
grep -rqF "$secret" "$root" && fail "the build's secret key is in the package"
find "$root" -name '*.secret' | grep -q . && fail "a secret file in the package"

# The update server: the sample one shipped for trying the updater, on a free
# port, signed again for its new addresses with a key of this test's own,
# which the user trusts in their settings.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cp -r "$app/CheatUpdater/sample-server" "$work/server"
chmod -R u+w "$work/server"
sed -i "s|127.0.0.1:8000|127.0.0.1:$port|g" "$work/server/settings/KOVASettings.ini"
"$build/tools/kova-sign" keygen "$work/test.secret" "$work/test.pub" >/dev/null || fail "kova-sign keygen"
"$build/tools/kova-sign" sign "$work/test.secret" "$work/server/settings" "$work/server/files" >/dev/null ||
  fail "cannot sign the sample server"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/server" >"$work/http.log" 2>&1 &
pids+=($!)
as_user mkdir -p "$home/.config/Kovador!"
printf '[Updater]\r\nSettingsURL=http://127.0.0.1:%s/settings/\r\nPublicKey=%s\r\n' "$port" "$(cat "$work/test.pub")" |
  as_user tee "$home/.config/Kovador!/Kovador!.ini" >/dev/null

# Starts a program and waits until `ready` holds (at most 90 s); the program
# must be running all the while and a few seconds longer (it came up and did
# not crash or quit), then it is ended.
runs() {
  local name=$1 ready=$2
  shift 2
  "${user[@]}" "$@" >"$work/$name.log" 2>&1 &
  local pid=$! waited=0
  pids+=("$pid")
  until eval "$ready"; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/$name.log"; fail "$name ended on start"; }
    ((waited++ < 90)) || { cat "$work/$name.log"; fail "$name: not ready after 90 s: $ready"; }
    sleep 1
  done
  sleep 3
  kill -0 "$pid" 2>/dev/null || { cat "$work/$name.log"; fail "$name ended on start"; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  if grep -Ei 'permission denied|read-only file system|cannot (make|copy|write)' "$work/$name.log"; then
    fail "$name could not write"
  fi
}

settings="$home/.config/Kovador!/Kovador!.ini"
# KOVA2k stores its folder, the user's, as it comes up.
runs KOVA2k "grep -q '^Path=$data' '$settings'" "$app/KOVA2k"
[ -f "$data/.shipped-data" ] || fail "KOVA2k did not set up $data"
for rel in CheatDB.ini Empty.mdb CheatLibs/psx.mdb Cheats/Tetris.kvx Reviews/psx.ini data/cracks.kova \
  mini/welcome.htm html Companys.ini CheatUpdater/KOVASettings.ini; do
  [ -e "$data/$rel" ] || fail "$data lacks $rel"
done
for rel in KOVA2k kovadb help CheatUpdater/KOVAUpdate kovador-package; do
  [ -e "$data/$rel" ] && fail "$data holds $rel, which stays installed"
done
grep -q "^Path=$data"$'\r'"\?$" "$settings" || fail "Path does not point at $data"

runs KOVAMusicPlayer "sleep 2" "$app/KOVAMusicPlayer"
# The updater's splash downloads the catalogues into the user's copy of its folder.
runs KOVAUpdate "[ -s '$data/CheatUpdater/cheatfiles.txt' ]" "$app/CheatUpdater/KOVAUpdate"

# The key stays with the program: no copy of it in the user's folder.
[ -e "$data/CheatUpdater/update-key.pub" ] && fail "the update key was copied into $data"

# Updates install into the user's folders.
as_user "$app/CheatUpdater/KOVAUpdate" --install "Playstation Codes Pack" >"$work/update.log" 2>&1 ||
  { cat "$work/update.log"; fail "KOVAUpdate --install"; }
[ -f "$data/Cheats/Psx/Crash.kvx" ] || { cat "$work/update.log"; fail "the update was not installed in $data"; }

# The cheat database from the command line, in the user's folder.
kovadb() { as_user "$app/kovadb" "$@"; }
mine="$data/CheatLibs/Mine.mdb"
kovadb new "$mine" || fail "kovadb new"
kovadb export "$data/CheatLibs/psx.mdb" 0 "$home/psx.kvd" || fail "kovadb export"
imported=$(kovadb import "$mine" 0 "$home/psx.kvd") || fail "kovadb import"
echo "$imported"
[[ "$imported" == "Successfully imported "[1-9]* ]] || fail "nothing imported"
kovadb site "$mine" "$data/html/Mine" >"$work/site.log" || { cat "$work/site.log"; fail "kovadb site"; }
[ -s "$data/html/Mine/index.html" ] || fail "no site in $data/html/Mine"
# The catalogue is the user's own: an entry added there names the new database.
as_user sed -i 's/^\[CheatDatabases\]\r$/&\nMy Own=Mine.mdb\r/' "$data/CheatDB.ini"
info=$(kovadb info "$mine")
grep -q "^System: My Own$" <<<"$info" || { echo "$info"; head -3 "$data/CheatDB.ini"; fail "kovadb info does not read the user's catalogue"; }

echo "OK: installed package runs for an ordinary user; data in $data"
