#!/usr/bin/python3
"""A screen reader during a download, with the desktop's own accessibility services.

On a private session bus this starts the at-spi2 bus launcher, which starts the accessibility
bus and its registry, the program itself (its bridge on, a working folder of its own) and the
logger simulator paced at the line rate. Then it does what a screen reader does, through the
registry (pyatspi): it finds the program, presses "Download Data " and Start, and reads the
program's whole accessible tree, once while it idles and again and again while the blocks come
in. Each reading must be answered within a second and a half; the readings must see the
progress bar move; a click of the mouse on the main window's Directory button meanwhile must
be thrown away; the download must end with its data file.

It starts an X server of its own (Xvfb, on the first free display):
    screen_reader_test.py PROGRAM LOGGER_SIM
Exits 0 when it passed, 1 when it failed, 77 when something it needs is missing.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
ANSWER_WITHIN_S = 1.5
READINGS = 5
PROGRAM_NAME = "Tessaran Mk2"
MAIN_CAPTION = "Orv TESSARAN Mk2 Logger  V1.0  21MAY04"
DOWNLOAD_CAPTION = "Tessaran OCX Serial Input"
SELECTION_CAPTION = "Tessaran  Drive, Folder and Directory File Selection"


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)
    return condition


def wait_for(predicate, seconds, step=0.1):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


class Processes:
    """What the test starts, ended in reverse order however it ends."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, **kwargs)
        self.started.append(process)
        return process

    def end_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_x_server(processes):
    """Xvfb on the first free display, which it names itself: no race with other servers
    started at the same moment."""
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                     "-screen", "0", "1280x1024x24"], pass_fds=(write_end,),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as named:
        number = named.readline().strip()
    if not number.isdigit():
        skip("Xvfb did not start")
    return ":" + number


def start_session_bus(processes, env):
    bus = processes.start(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
        stdout=subprocess.PIPE, env=env, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        skip("dbus-daemon gave no address")
    return address


def bus_has_owner(address, name):
    from gi.repository import Gio, GLib
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    reply = connection.call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
        Gio.DBusCallFlags.NONE, 2000, None)
    connection.close_sync(None)
    return reply.unpack()[0]


def children(accessible):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield child


def window(app, caption):
    """The program's window of that caption, while it shows."""
    import pyatspi
    return next((w for w in children(app)
                 if w.name == caption and w.getState().contains(pyatspi.STATE_SHOWING)), None)


def find(accessible, role, name, showing=True):
    """The first object below `accessible` of that role whose name, blanks stripped, is name."""
    import pyatspi
    for child in children(accessible):
        if (child.getRole() == role and child.name.strip() == name and
                (not showing or child.getState().contains(pyatspi.STATE_SHOWING))):
            return child
        found = find(child, role, name, showing)
        if found is not None:
            return found
    return None


def read_tree(app):
    """What a screen reader reads of every object: name, role, states, and the value of a
    progress bar. Gives the number of objects, the seconds it took and the progress value
    (None where there is no progress bar showing)."""
    import pyatspi
    count = 0
    progress = None
    started = time.monotonic()
    pending = [app]
    while pending:
        accessible = pending.pop()
        count += 1
        accessible.name
        role = accessible.getRole()
        states = accessible.getState()
        if role == pyatspi.ROLE_PROGRESS_BAR and states.contains(pyatspi.STATE_SHOWING):
            value = accessible.queryValue()
            progress = (value.currentValue, value.maximumValue)
        pending.extend(children(accessible))
    return count, time.monotonic() - started, progress


def press(button):
    action = button.queryAction()
    action.doAction(0)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, simulator = sys.argv[1], sys.argv[2]
    if shutil.which("Xvfb") is None:
        skip("needs Xvfb")
    if not os.path.exists(LAUNCHER) or shutil.which("dbus-daemon") is None:
        skip("needs at-spi2-core and dbus-daemon")
    if shutil.which("xdotool") is None:
        skip("needs xdotool")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        gi.require_version("Gio", "2.0")
    except (ImportError, ValueError):
        skip("needs python3-pyatspi")

    top = tempfile.mkdtemp(prefix="screen-reader-")
    processes = Processes()
    try:
        return run(program, simulator, top, processes)
    finally:
        processes.end_all()
        shutil.rmtree(top, ignore_errors=True)


def run(program, simulator, top, processes):
    work = os.path.join(top, "work")
    runtime = os.path.join(top, "runtime")
    os.makedirs(work)
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ)
    # Nothing of the caller's desktop: a display, a home, a runtime folder and a session bus
    # of its own.
    env.update(DISPLAY=start_x_server(processes), XDG_RUNTIME_DIR=runtime, HOME=top)
    env.pop("XAUTHORITY", None)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env)

    processes.start([LAUNCHER, "--launch-immediately"], env=env)
    if not wait_for(lambda: bus_has_owner(env["DBUS_SESSION_BUS_ADDRESS"], "org.a11y.Bus"), 10):
        skip("the at-spi2 bus launcher did not come up")

    # One chip at four times the line rate: a transfer of nine seconds.
    logger = processes.start([simulator, "--pace", "--bit-rate", "38400"],
                             stdout=subprocess.PIPE, env=env, text=True)
    device = logger.stdout.readline().strip()
    check(device.startswith("/dev/"), "the simulator gave its terminal")

    program_env = dict(env)
    program_env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       TESSARAN_COM1=device, TESSARAN_DRIVES="C=" + work)
    processes.start([program, "--working-folder", work], env=program_env)

    # The screen reader's own connection: through the session bus to the registry.
    os.environ.update(DBUS_SESSION_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"],
                      XDG_RUNTIME_DIR=runtime, DISPLAY=env["DISPLAY"])
    import pyatspi
    from gi.repository import Atspi

    def the_program():
        return next((app for app in children(pyatspi.Registry.getDesktop(0))
                     if app.name == PROGRAM_NAME), None)

    app = wait_for(the_program, 30, 0.5)
    if not check(app is not None, "the program appears in the registry"):
        return 1
    # Every reading goes to the program, as it does for anything not cached.
    app.set_cache_mask(Atspi.Cache.NONE)
    idle = read_tree(app)
    print("idle: %d objects in %.3f s" % (idle[0], idle[1]), flush=True)
    check(idle[1] < ANSWER_WITHIN_S, "the idle reading is answered at once")

    main_window = window(app, MAIN_CAPTION)
    press(find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Download Data"))
    screen = wait_for(lambda: window(app, DOWNLOAD_CAPTION), 10)
    if not check(screen is not None, "the download screen opens"):
        return 1
    start = wait_for(lambda: find(screen, pyatspi.ROLE_PUSH_BUTTON, "Start"), 10)
    bar = find(screen, pyatspi.ROLE_PROGRESS_BAR, "")
    directory = find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Directory")
    if not check(None not in (start, bar, directory), "Start, its bar and Directory are there"):
        return 1
    x, y, width, height = directory.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    press(start)

    def click():
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                        "click", "1"], env=env, check=False)

    def blocks_arriving():
        value = bar.queryValue()
        return value.maximumValue == 129 and 4 <= value.currentValue < 100

    check(wait_for(blocks_arriving, 30, 0.05), "the blocks arrive")
    readings = []
    for reading in range(READINGS):
        readings.append(read_tree(app))
        count, seconds, progress = readings[-1]
        print("during the transfer: %d objects in %.3f s, block %s of %s" %
              (count, seconds, progress and progress[0], progress and progress[1] - 1),
              flush=True)
        if reading == 0:
            click()  # a user's click on Directory while the blocks come in: thrown away
        time.sleep(0.2)

    slowest = max(seconds for _, seconds, _ in readings)
    check(slowest < ANSWER_WITHIN_S,
          "every reading during the transfer is answered within %.1f s (slowest %.3f s)" %
          (ANSWER_WITHIN_S, slowest))
    values = [progress[0] if progress else -1 for _, _, progress in readings]
    check(all(0 < v < 128 for v in values), "every reading came while the blocks came in")
    check(values == sorted(values) and values[-1] > values[0], "the readings see the bar move")

    data = wait_for(lambda: glob.glob(os.path.join(work, "Tessaran *.txt")), 60, 0.5)
    check(bool(data), "the download wrote its data file")
    if data:
        with open(data[0], "rb") as f:
            lines = f.read().split(b"\r\n")
        check(lines[0] == b"Rate = 1m   Chips = 1" and len(lines[2]) == 81900,
              "the data file is whole")
    check(window(app, SELECTION_CAPTION) is None,
          "the click during the transfer opened nothing")
    # The same click once the download has ended reaches the button.
    click()
    check(wait_for(lambda: window(app, SELECTION_CAPTION), 10) is not None,
          "the click after the download opens the file selection")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
