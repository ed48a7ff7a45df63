#!/usr/bin/python3
"""The three programs as a screen reader sees them.

Runs inside dbus-run-session (the accessibility bus starts by activation) on
an X display (xvfb-run): each program is started with accessibility on, found
on the desktop's accessible tree by its process id and walked the way a
screen reader walks it. Any control that can take the focus or be pressed
but has no role or no name fails the test. Then the music player's Next and
the database window's Go! are pressed through their accessible actions, and
what they did is read back through the same tree.

Usage: screen_reader_test.py OUTPUT_TREE
"""
import functools
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import wave

import pyatspi

OUT = os.path.abspath(sys.argv[1])
# Calls into a program wait a few seconds at most (a modal window holds the
# answer to the press that opened it).
pyatspi.setTimeout(4000, 15000)
failures = []

# Roles that say nothing about what a control is.
NO_ROLE = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL,
           pyatspi.ROLE_REDUNDANT_OBJECT}
# The rows and cells of a tree, table or list view: their text is the data,
# which may be empty.
DATA_ROLES = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_COLUMN_HEADER,
              pyatspi.ROLE_ROW_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER}
VIEW_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE}
# What a window shows as: a frame, or a plain window's filler.
WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_INTERNAL_FRAME, pyatspi.ROLE_FILLER, pyatspi.ROLE_DIALOG,
                pyatspi.ROLE_WINDOW}
PRESS_ACTIONS = {"press", "toggle", "click", "activate"}


def fail(message):
    print("FAIL: " + message, flush=True)
    failures.append(message)


def private_home(root, name):
    home = os.path.join(root, name)
    for sub in ("config", "data", "cache", "runtime"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    return home


def settings(home, text):
    folder = os.path.join(home, "config", "Kovador!")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Kovador!.ini"), "w") as f:
        f.write(text)


def start(program, home, cwd=None):
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "QTWEBENGINE_CHROMIUM_FLAGS": "--no-sandbox --disable-gpu",
    })
    log = open(os.path.join(home, "program.log"), "w")
    return subprocess.Popen([program], env=env, cwd=cwd or os.path.dirname(program), stdout=log,
                            stderr=subprocess.STDOUT)


def stop(process):
    # Only the process this script started, by its own handle.
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)


def wait_for(what, timeout=60.0, step=0.2):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = what()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(step)
    return None


def find_app(pid):
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        return None
    return wait_for(look)


def states(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def action_names(acc):
    try:
        actions = acc.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def describe(path):
    return " > ".join("%s '%s'" % (a.getRoleName(), a.name) for a in path)


def walk(acc, path=(), seen=None, limit=4000):
    """Every object a screen reader can reach, shown, with its path."""
    if seen is None:
        seen = [0]
    seen[0] += 1
    if seen[0] > limit:
        return
    path = path + (acc,)
    yield acc, path
    role = acc.getRole()
    count = acc.childCount
    # A big tree or table: its first rows are enough to see their kind.
    if role in VIEW_ROLES:
        count = min(count, 60)
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        st = states(child)
        # Visible, if perhaps scrolled out of sight: the keyboard reaches it.
        # A document window that has just opened may not say so yet.
        if st is None or not (st.contains(pyatspi.STATE_VISIBLE) or child.getRole() in (
                pyatspi.ROLE_FRAME, pyatspi.ROLE_INTERNAL_FRAME)):
            continue
        yield from walk(child, path, seen, limit)


def check_tree(app, program):
    checked = 0
    for acc, path in walk(app):
        st = states(acc)
        if st is None:
            continue
        role = acc.getRole()
        if role in DATA_ROLES:
            continue
        focusable = st.contains(pyatspi.STATE_FOCUSABLE)
        pressable = any(n.lower() in PRESS_ACTIONS for n in action_names(acc))
        if not (focusable or pressable):
            continue
        checked += 1
        if role in NO_ROLE:
            fail("%s: a control without a role: %s" % (program, describe(path)))
        elif not acc.name.strip():
            fail("%s: a %s without a name: %s" % (program, acc.getRoleName(), describe(path)))
    print("%s: %d controls checked" % (program, checked), flush=True)
    if checked == 0:
        fail("%s: no control found at all" % program)


def find(app, role, name=None, contains=None):
    for acc, _ in walk(app):
        if acc.getRole() != role:
            continue
        if name is not None and acc.name != name:
            continue
        if contains is not None and contains not in acc.name:
            continue
        return acc
    return None


def press(acc, wanted="Press"):
    print("pressing %s '%s'" % (acc.getRoleName(), acc.name), flush=True)
    actions = acc.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i).lower() == wanted.lower():
            try:
                return actions.doAction(i)
            except Exception as e:
                # A press that opens a modal window is answered only when
                # that window closes: what the press did is checked after.
                print("  no answer yet (%s)" % str(e).split(":")[0], flush=True)
                return True
    fail("no %s action on %s '%s' (has %s)" % (wanted, acc.getRoleName(), acc.name, action_names(acc)))
    return False


def listen(kind):
    """Events of one kind from now on, as (role, text, name) of their source."""
    heard = []

    def on(event):
        try:
            heard.append((event.source.getRole(), str(event.any_data), event.source.name))
        except Exception:
            heard.append((None, str(event.any_data), ""))
    pyatspi.Registry.registerEventListener(on, kind)
    return heard


def pump(until, timeout=20.0):
    """Lets the bus deliver events until `until()` holds."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        if until():
            return True
        time.sleep(0.05)
    return False


def tone(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 8000 * 3)


def music_player(root):
    # A copy beside its own playlist, so nothing is written into the build.
    folder = os.path.join(root, "player")
    os.makedirs(folder)
    program = os.path.join(folder, "KOVAMusicPlayer")
    shutil.copy2(os.path.join(OUT, "KOVAMusicPlayer"), program)
    songs = [os.path.join(folder, n) for n in ("first-song.wav", "second-song.wav")]
    for s in songs:
        tone(s)
    # A song that is gone: the status line says it was skipped.
    entries = songs + [os.path.join(folder, "missing-song.wav")]
    with open(os.path.join(folder, "playlist.tsl"), "w", newline="") as f:
        f.write("".join(s + "\r\n" for s in entries))
    home = private_home(root, "player-home")
    process = start(program, home, folder)
    try:
        app = find_app(process.pid)
        if not app:
            fail("KOVAMusicPlayer: not on the accessible desktop")
            return
        song = wait_for(lambda: find(app, pyatspi.ROLE_LABEL, contains="first-song"), 20)
        if not song:
            fail("KOVAMusicPlayer: the first song's name is not shown")
        check_tree(app, "KOVAMusicPlayer")
        next_button = find(app, pyatspi.ROLE_PUSH_BUTTON, name="Next")
        if not next_button:
            fail("KOVAMusicPlayer: no button named Next")
            return
        press(next_button)
        if not wait_for(lambda: find(app, pyatspi.ROLE_LABEL, contains="second-song"), 20):
            fail("KOVAMusicPlayer: pressing Next did not go to the second song")
        else:
            print("KOVAMusicPlayer: Next pressed, the second song is shown", flush=True)
        # The status line's news reaches the screen reader as text.
        heard = listen("object:text-changed:insert")
        press(next_button)
        if not pump(lambda: any(role == pyatspi.ROLE_STATUS_BAR and "missing-song" in text
                                for role, text, _ in heard)):
            fail("KOVAMusicPlayer: the status line's text was not told (heard %r)" % heard[:10])
        else:
            print("KOVAMusicPlayer: the status line was read out", flush=True)
    finally:
        stop(process)


def chat_server():
    """The chat server the program will use, from its shared settings file."""
    try:
        with open(os.path.join(OUT, "CheatUpdater", "KOVASettings.ini"), encoding="latin-1") as f:
            for line in f:
                key, _, value = line.partition("=")
                if key.strip().lower() == "ircchatserver":
                    return value.strip()
    except OSError:
        pass
    return ""


def main_program(root):
    home = private_home(root, "kova2k-home")
    # The chat connects to a loopback port that refuses it: bound, never
    # listening, held until the end.
    refusing = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refusing.bind(("127.0.0.1", 0))
    # The shipped samples, as a first start that found them leaves the folders.
    settings(home, "[Settings]\nTimes=1\n[Folders]\nCheatDatabases={0}/CheatLibs\nCheatFiles={0}/Cheats\n"
                   "Reviews={0}/Reviews\nCompanys={0}\nDataFiles={0}/data\n[Chat]\nPort={1}\n".format(
                       OUT, refusing.getsockname()[1]))
    process = start(os.path.join(OUT, "KOVA2k"), home)
    try:
        app = find_app(process.pid)
        if not app:
            fail("KOVA2k: not on the accessible desktop")
            return
        item = wait_for(lambda: find(app, pyatspi.ROLE_LIST_ITEM, name="Cheat Databases"), 30)
        if not item:
            fail("KOVA2k: the list bar has no list item \"Cheat Databases\"")
            return
        check_tree(app, "KOVA2k")
        press(item)
        go = wait_for(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, name="Go!"), 30)
        if not go:
            fail("KOVA2k: the database window has no button named Go!")
            return
        tree = find(app, pyatspi.ROLE_TREE) or find(app, pyatspi.ROLE_TREE_TABLE)
        check_tree(app, "KOVA2k with the database window")
        # A game's name from the tree, typed into the search box.
        game = None
        if tree:
            for acc, _ in walk(tree):
                if acc.getRole() in (pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_CELL) and acc.name \
                        and acc.name != "Cheat Library":
                    game = acc.name
                    break
        if not game:
            fail("KOVA2k: no game in the database tree")
            return
        search = find(app, pyatspi.ROLE_TEXT, name="Search") or find(app, pyatspi.ROLE_ENTRY, name="Search")
        if not search:
            combo = find(app, pyatspi.ROLE_COMBO_BOX, name="Search")
            if combo:
                for acc, _ in walk(combo):
                    if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
                        search = acc
                        break
        if not search:
            fail("KOVA2k: no search box named Search")
            return
        search.queryEditableText().setTextContents(game)
        press(go)
        title = "Cheat Database - " + game
        if not wait_for(lambda: find(app, pyatspi.ROLE_INTERNAL_FRAME, name=title)
                        or find(app, pyatspi.ROLE_FRAME, name=title), 20):
            fail("KOVA2k: pressing Go! did not select \"%s\"" % game)
        else:
            print("KOVA2k: Go! pressed, \"%s\" selected" % game, flush=True)
        # The other windows of the list bar, opened as a screen reader user
        # opens them: the group's header, then the item.
        for group, name, shows in (("Game Info", "Game Reviews", "Game Reviews"),
                                   ("Game Info", "Game Companys", "Game Company"),
                                   ("Cheats", "Cheat Files", "Cheat Files"),
                                   ("Tools", "Mini Browser", "KOVA")):
            header = find(app, pyatspi.ROLE_PUSH_BUTTON, name=group)
            if not header:
                fail("KOVA2k: no list bar group \"%s\"" % group)
                continue
            press(header)
            item = wait_for(lambda: find(app, pyatspi.ROLE_LIST_ITEM, name=name), 10)
            if not item:
                fail("KOVA2k: no list item \"%s\" in the open group \"%s\"" % (name, group))
                continue
            press(item)
            if not wait_for(lambda: any(shows in acc.name for acc, _ in walk(app)
                                        if acc.getRole() in WINDOW_ROLES), 20):
                fail("KOVA2k: \"%s\" opened no window (windows: %s)" % (
                    name, [acc.name for acc, _ in walk(app) if acc.getRole() in WINDOW_ROLES]))
            check_tree(app, "KOVA2k with " + name)
        # The chat display's new lines reach the screen reader as text.
        if chat_server() != "127.0.0.1":
            fail("KOVA2k: the chat server is not on this machine (%r): the chat was not opened" % chat_server())
            return
        header = find(app, pyatspi.ROLE_PUSH_BUTTON, name="Cheats")
        press(header)
        item = wait_for(lambda: find(app, pyatspi.ROLE_LIST_ITEM, name="Chat"), 10)
        if not item:
            fail("KOVA2k: no list item \"Chat\"")
            return
        heard = listen("object:text-changed:insert")
        press(item)
        if not pump(lambda: any(name == "Messages" and text.strip() for _, text, name in heard)):
            fail("KOVA2k: the chat display's lines were not told (heard %r)" % heard[:10])
        else:
            line = next(text for _, text, name in heard if name == "Messages" and text.strip())
            print("KOVA2k: the chat display was read out: %r" % line[:60], flush=True)
        check_tree(app, "KOVA2k with Chat")
    finally:
        stop(process)
        refusing.close()


def updater(root):
    # The sample update server on a port of the system's choosing.
    handler = functools.partial(http.server.SimpleHTTPRequestHandler,
                                directory=os.path.join(OUT, "CheatUpdater", "sample-server"))
    handler.log_message = lambda *args: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    home = private_home(root, "updater-home")
    settings(home, "[Updater]\nSettingsURL=http://127.0.0.1:%d/settings/\n" % server.server_address[1])
    # A copy, since the updater stores what it fetches beside itself.
    folder = os.path.join(root, "CheatUpdater")
    shutil.copytree(os.path.join(OUT, "CheatUpdater"), folder, ignore=shutil.ignore_patterns("sample-server"))
    process = start(os.path.join(folder, "KOVAUpdate"), home)
    try:
        app = find_app(process.pid)
        if not app:
            fail("KOVAUpdate: not on the accessible desktop")
            return
        download = wait_for(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, contains="Download"), 30)
        if not download:
            fail("KOVAUpdate: no Download button")
        check_tree(app, "KOVAUpdate")
    finally:
        stop(process)
        server.shutdown()


def run():
    root = tempfile.mkdtemp(prefix="kova-screen-reader-")
    try:
        for part in (music_player, main_program, updater):
            try:
                part(root)
            except Exception as e:  # a broken part must not hide the others
                fail("%s: %r" % (part.__name__, e))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures), flush=True)
        return 1
    print("all passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(run())
