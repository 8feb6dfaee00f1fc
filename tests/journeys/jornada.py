"""Shared steps of the user journeys.

A journey starts the built client and a fresh demo backend and drives the real window through the
accessibility tree (AT-SPI), by the names a screen reader says, pressing keys like a user would.
Each journey brings up its own display (Xvfb), session bus (dbus-run-session) and accessibility
bus (the bus launcher of at-spi2-core), so that nothing of the machine's desktop is touched.

Run by CTest with:
    /usr/bin/python3 tests/journeys/NAME.py --app build/src/orvanto
Debian's own interpreter is needed: it is the one that sees python3-pyatspi.
"""

import argparse
import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
SESSION_MARK = "ORVANTO_JORNADA_SESSAO"


class JourneyFailure(AssertionError):
    pass


def _options():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--app", required=True, help="the orvanto executable")
    p.add_argument("--devserver", default=os.path.join(SOURCE_DIR, "devserver"), help="demo backend folder")
    p.add_argument("--fonts", default=os.path.join(SOURCE_DIR, "assets", "fonts"), help="fonts folder")
    p.add_argument("--work", default=None, help="folder for logs, screenshots and files (default: a temporary one)")
    p.add_argument("--size", default="1440x900", help="screen and window size")
    p.add_argument("--wait", type=float, default=float(os.environ.get("ORVANTO_JORNADA_ESPERA", "20")),
                   help="longest wait for one state of the window, in seconds")
    return p.parse_args()


def _enter_own_session():
    """Runs this script again inside its own session bus, once."""
    if os.environ.get(SESSION_MARK) == str(os.getpid()):
        return
    if os.environ.get(SESSION_MARK) == "dentro":
        os.environ[SESSION_MARK] = str(os.getpid())
        return
    env = dict(os.environ)
    env[SESSION_MARK] = "dentro"
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    if os.environ.get("ORVANTO_JORNADA_DISPLAY"):
        env["DISPLAY"] = os.environ["ORVANTO_JORNADA_DISPLAY"]
    dbus_run_session = shutil.which("dbus-run-session")
    if not dbus_run_session:
        sys.exit("dbus-run-session is missing (Debian package dbus-daemon)")
    cmd = [dbus_run_session, "--", sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:]
    sys.stdout.flush()
    os.execvpe(cmd[0], cmd, env)


def _send_delete_window(window):
    """Asks an X window to close (WM_DELETE_WINDOW), as the close button of a window manager does."""
    import ctypes
    import ctypes.util

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        raise JourneyFailure("no X display")
    try:
        ev = Event()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def _same(a, b):
    """Whether two tree objects are the same object of the client."""
    if a is None or b is None:
        return a is b
    return a == b or (a.path == b.path if hasattr(a, "path") else False)


def _working_hours_zone():
    """A time zone in which it is now mid-morning, whatever the hour of the run.

    The client's work timer refuses to run outside working hours (8:00 to 17:49, local time); the
    client is started in this zone, as a factory in another longitude would run it."""
    utc_hour = time.gmtime().tm_hour
    offset = (10 - utc_hour + 12) % 24 - 12  # local = UTC + offset, within -12..+11
    return f"JRN{-offset:+d}"  # POSIX zones count the other way: JRN-3 is three hours east


class Journey:
    """One run: display, buses, demo backend, client; the tree helpers the journeys use."""

    def __init__(self, title):
        _enter_own_session()
        self.title = title
        self.opts = _options()
        self.started = time.monotonic()
        self._own_work = self.opts.work is None
        self.work = self.opts.work or tempfile.mkdtemp(prefix="orvanto-jornada-")
        os.makedirs(self.work, exist_ok=True)
        self._procs = []
        self.app_proc = None
        self.app = None
        self.base_url = None
        self.visited = set()
        self._geometry = {}
        self._step = "início"

    # --- set-up and tear-down ----------------------------------------------------------------

    def __enter__(self):
        self.log(f"{self.title} (arquivos em {self.work})")
        try:
            self._start_display()
            self._start_a11y_bus()
            self._start_devserver()
            import pyatspi  # after the buses: the library finds them at import
            self.pyatspi = pyatspi
            self._start_app()
        except BaseException:
            self._stop_all()
            raise
        return self

    def __exit__(self, kind, value, tb):
        failed = kind is not None
        if failed and kind is not KeyboardInterrupt:
            self.log(f"FALHOU no passo: {self._step}")
            traceback.print_exception(kind, value, tb)
            with contextlib.suppress(Exception):
                self.screenshot("falha")
            with contextlib.suppress(Exception):
                print(self.describe_tree(), file=sys.stderr)
        crash = self._stop_app()
        self._stop_all()
        if crash:
            print(crash, file=sys.stderr)
            self._print_app_log()
            sys.exit(1)
        if failed:
            self._print_app_log()
            sys.exit(1)
        self.log(f"nomes conferidos em {len(self.visited)} telas e diálogos; ok em "
                 f"{time.monotonic() - self.started:.1f} s")
        if self._own_work:
            shutil.rmtree(self.work, ignore_errors=True)
        sys.exit(0)

    def _spawn(self, cmd, log_name, env=None, **kw):
        log = open(os.path.join(self.work, log_name), "wb")
        proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, env=env, **kw)
        self._procs.append(proc)
        return proc

    def _start_display(self):
        if os.environ.get("DISPLAY"):
            self.log(f"tela {os.environ['DISPLAY']}")
            return
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            raise JourneyFailure("Xvfb is missing (Debian package xvfb)")
        read_fd, write_fd = os.pipe()
        w, h = self.opts.size.split("x")
        self._spawn([xvfb, "-displayfd", str(write_fd), "-screen", "0", f"{w}x{h}x24", "-nolisten", "tcp",
                     "-noreset"], "xvfb.log", pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise JourneyFailure("Xvfb did not start: " + self._read("xvfb.log"))
                number += chunk
        os.environ["DISPLAY"] = ":" + number.decode().strip()

    def _start_a11y_bus(self):
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise JourneyFailure("at-spi-bus-launcher is missing (Debian package at-spi2-core)")
        self._spawn([launcher, "--launch-immediately"], "a11y-bus.log")
        # The launcher answers on the session bus once the accessibility bus runs.
        deadline = time.monotonic() + 15
        while True:
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
            if r.returncode == 0 and '"' in r.stdout:
                address = r.stdout.split('"')[1]
                if address:
                    os.environ["AT_SPI_BUS_ADDRESS"] = address
                    return
            if time.monotonic() > deadline:
                raise JourneyFailure("the accessibility bus did not start: " + r.stderr + self._read("a11y-bus.log"))
            time.sleep(0.05)

    def _start_devserver(self):
        node = shutil.which("node")
        if not node:
            raise JourneyFailure("node is missing")
        self.devserver_proc = self._spawn([node, os.path.join(self.opts.devserver, "server.js"), "--host",
                                           "127.0.0.1", "--port", "0", "--test-mode"], "devserver.log")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            text = self._read("devserver.log")
            for line in text.splitlines():
                if line.startswith("devserver listening on "):
                    self.base_url = line.split()[-1]
                    return
            if self.devserver_proc.poll() is not None:
                break
            time.sleep(0.05)
        raise JourneyFailure("the demo backend did not start: " + self._read("devserver.log"))

    def _start_app(self):
        env = dict(os.environ)
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
            "ORVANTO_DATA_DIR": os.path.join(self.work, "dados"),
            "ORVANTO_FONTS_DIR": self.opts.fonts,
            "LANG": "pt_BR.UTF-8",
            "LANGUAGE": "pt_BR",
            "HOME": os.path.join(self.work, "home"),
            "TZ": _working_hours_zone(),
        })
        os.makedirs(env["HOME"], exist_ok=True)
        # Qt 6.4 loses its registration with the accessibility registry when the bus address
        # comes from this variable: the client asks the session bus for it instead.
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        env.pop("SESSION_MANAGER", None)
        cmd = [self.opts.app, "--base-url", self.base_url, "--window-size", self.opts.size]
        self.app_proc = self._spawn(cmd, "orvanto.log", env=env)
        pid = self.app_proc.pid
        desktop = self.pyatspi.Registry.getDesktop(0)

        def find_app():
            self._check_alive()
            for i in range(desktop.childCount):
                with contextlib.suppress(Exception):
                    a = desktop.getChildAtIndex(i)
                    if a is not None and a.get_process_id() == pid and a.childCount > 0:
                        return a
            return None

        self.app = self.wait(find_app, "a aplicação no barramento de acessibilidade", timeout=30)
        # Every read goes to the application: no stale copies of names, states or children.
        self.app.setCacheMask(self.pyatspi.cache.NONE)

    def start_reader(self):
        """Starts a second client of the tree that reads all of it over and over, as a screen
        reader does, while the journey goes on (it stops with the journey)."""
        return self._spawn([sys.executable, os.path.join(HERE, "leitor.py"), str(self.app_proc.pid)],
                           "leitor.log")

    def remember_children(self):
        """What a screen reader that keeps a copy of the tree holds: each object and how many
        children it had when it was read."""
        seen = []
        for acc in self.walk(showing=False):
            with contextlib.suppress(Exception):
                seen.append((acc, acc.childCount))
        return seen

    def read_remembered(self, seen):
        """Asks the objects of an older copy of the tree for their children by the old counts,
        as such a reader does after the window changed; the client must answer (an object or
        nothing), not crash."""
        asked = 0
        for acc, count in seen:
            for i in range(count):
                with contextlib.suppress(Exception):
                    child = acc.getChildAtIndex(i)
                    asked += 1
                    if child is not None:
                        child.name
            self._check_alive()
        return asked

    def reader_rounds(self):
        """How many whole reads of the tree the reader has finished."""
        lines = [l for l in self._read("leitor.log").splitlines() if l.endswith(" leituras")]
        return int(lines[-1].split()[1]) if lines else 0

    def _check_alive(self):
        if self.app_proc is not None and self.app_proc.poll() is not None:
            raise JourneyFailure(f"a aplicação terminou durante o passo '{self._step}' "
                                 f"(código {self.app_proc.returncode})")

    def _stop_app(self):
        """Closes the client like a user and returns a text when it crashed."""
        p = self.app_proc
        if p is None:
            return None
        if p.poll() is not None:
            return f"A APLICAÇÃO TERMINOU SOZINHA com o código {p.returncode} (passo '{self._step}')"
        # The window's close button, as a window manager sends it: the client ends on its own.
        with contextlib.suppress(Exception):
            for wid in self.x("search", "--onlyvisible", "--pid", str(p.pid), "--name", "^Orvanto$").split():
                _send_delete_window(int(wid))
        try:
            p.wait(timeout=15)
        except subprocess.TimeoutExpired:
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
            return None
        if p.returncode != 0 and p.returncode != -signal.SIGTERM:
            return f"A APLICAÇÃO TERMINOU COM O CÓDIGO {p.returncode} ao fechar"
        return None

    def close_app(self, timeout=20):
        """Closes the client by its window's close button, as a user does, and waits until it has
        ended on its own; one that stays open, or ends with an error, fails the journey."""
        p = self.app_proc
        self._check_alive()
        for wid in self.x("search", "--onlyvisible", "--pid", str(p.pid), "--name", "^Orvanto$").split():
            _send_delete_window(int(wid))
        try:
            p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"a aplicação não fechou em {timeout} s depois do botão de fechar")
        if p.returncode != 0:
            raise JourneyFailure(f"a aplicação fechou com o código {p.returncode}")
        self.app_proc = None
        self.app = None

    def reopen_app(self):
        """Starts the client again on the same data folder, so what it keeps on disk is still
        there; the log of the run before stays as orvanto-N.log."""
        n = 1
        while os.path.exists(os.path.join(self.work, f"orvanto-{n}.log")):
            n += 1
        with contextlib.suppress(OSError):
            os.replace(os.path.join(self.work, "orvanto.log"), os.path.join(self.work, f"orvanto-{n}.log"))
        self._geometry.clear()
        self._start_app()

    def _stop_all(self):
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in reversed(self._procs):
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def _read(self, name):
        with contextlib.suppress(OSError):
            with open(os.path.join(self.work, name), "rb") as f:
                return f.read().decode("utf-8", "replace")
        return ""

    def _print_app_log(self):
        text = self._read("orvanto.log")
        lines = text.splitlines()
        print("--- fim do registro da aplicação ---", file=sys.stderr)
        print("\n".join(lines[-120:]), file=sys.stderr)

    # --- messages ----------------------------------------------------------------------------

    def log(self, text):
        print(f"[{time.monotonic() - self.started:6.1f}s] {text}", flush=True)

    def step(self, text):
        self._step = text
        self.log(text)

    # --- waiting ------------------------------------------------------------------------------

    def wait(self, probe, what, timeout=None):
        """Reads the tree until probe() gives a true value, and returns it.

        Each round reads the live tree (no cache); the rounds are spaced by a short pause only
        to leave the client's event loop room to answer."""
        limit = self.opts.wait if timeout is None else timeout
        deadline = time.monotonic() + limit
        last_error = None
        while True:
            self._check_alive()
            try:
                value = probe()
                if value:
                    return value
                last_error = None
            except JourneyFailure:
                raise
            except Exception as e:  # an object that went away while it was read
                last_error = e
            if time.monotonic() > deadline:
                extra = f" (último erro: {last_error!r})" if last_error else ""
                raise JourneyFailure(f"esperou {limit:.0f} s por: {what}{extra}")
            time.sleep(0.05)

    # --- the tree ----------------------------------------------------------------------------

    def role(self, acc):
        return acc.getRoleName()

    def showing(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_SHOWING)

    def children(self, acc):
        out = []
        for i in range(acc.childCount):
            c = acc.getChildAtIndex(i)
            if c is not None:
                out.append(c)
        return out

    def windows(self):
        return [w for w in self.children(self.app) if self.showing(w)]

    def walk(self, root=None, showing=True):
        """Every object below root (the shown windows when none), depth first, in tree order."""
        roots = [root] if root is not None else self.windows()
        stack = list(reversed(roots))
        while stack:
            acc = stack.pop()
            if showing and not self.showing(acc):
                continue
            yield acc
            kids = self.children(acc)
            stack.extend(reversed(kids))

    def find_all(self, role=None, name=None, root=None, contains=None, showing=True):
        out = []
        for acc in self.walk(root, showing):
            if role is not None and self.role(acc) not in (role if isinstance(role, tuple) else (role,)):
                continue
            n = acc.name or ""
            if name is not None and n != name:
                continue
            if contains is not None and contains not in n:
                continue
            out.append(acc)
        return out

    def find(self, role=None, name=None, root=None, contains=None, showing=True):
        for acc in self.walk(root, showing):
            if role is not None and self.role(acc) not in (role if isinstance(role, tuple) else (role,)):
                continue
            n = acc.name or ""
            if name is not None and n != name:
                continue
            if contains is not None and contains not in n:
                continue
            return acc
        return None

    def wait_for(self, role=None, name=None, root=None, contains=None, timeout=None):
        what = f"{role or 'objeto'} '{name or contains}'"
        return self.wait(lambda: self.find(role, name, root, contains), what, timeout)

    def labels_of(self, acc):
        """The names of the objects that label acc (its caption, for a screen reader)."""
        out = []
        for r in acc.getRelationSet():
            if r.getRelationType() == self.pyatspi.RELATION_LABELLED_BY:
                out += [r.getTarget(i).name for i in range(r.getNTargets())]
        return out

    def find_labelled(self, role, label, root=None):
        """The object of that role whose caption (own name, description or label) is label."""
        for acc in self.walk(root):
            if self.role(acc) == role and (acc.name == label or acc.description == label
                                           or label in self.labels_of(acc)):
                return acc
        return None

    def wait_gone(self, role=None, name=None, root=None, contains=None, timeout=None):
        what = f"sumir {role or 'objeto'} '{name or contains}'"
        return self.wait(lambda: self.find(role, name, root, contains) is None, what, timeout)

    def wait_text(self, text, root=None, timeout=None):
        """Waits for an object whose name or text contains the given text."""
        def probe():
            for acc in self.walk(root):
                if text in (acc.name or ""):
                    return acc
                if self.role(acc) in ("label", "text", "static", "heading", "paragraph"):
                    if text in self.text_of(acc):
                        return acc
            return None
        return self.wait(probe, f"o texto '{text}'", timeout)

    def text_of(self, acc):
        try:
            t = acc.queryText()
        except NotImplementedError:
            return acc.name or ""
        return t.getText(0, -1)

    def enabled(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_ENABLED)

    def focused(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_FOCUSED)

    def extents(self, acc):
        e = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def focused_object(self, root=None):
        for acc in self.walk(root):
            if self.focused(acc):
                return acc
        return None

    def describe_tree(self, root=None):
        lines = []

        def rec(acc, depth):
            if not self.showing(acc) and depth > 0:
                return
            lines.append("  " * depth + f"[{self.role(acc)}] '{acc.name or ''}'")
            for c in self.children(acc):
                rec(c, depth + 1)
        for w in ([root] if root is not None else self.windows()):
            rec(w, 0)
        return "\n".join(lines)

    # --- accessibility check -------------------------------------------------------------------

    NAMED_ROLES = ("push button", "toggle button", "radio button", "check box", "text", "password text",
                   "combo box", "spin button", "page tab", "list", "menu item", "slider")

    def path_of(self, acc):
        parts = []
        cur = acc
        while cur is not None and len(parts) < 8:
            with contextlib.suppress(Exception):
                parts.append(f"{self.role(cur)} '{cur.name or ''}'")
            try:
                cur = cur.parent
            except Exception:
                break
            if cur is not None and self.role(cur) == "application":
                break
        return " < ".join(parts)

    def check_names(self, screen):
        """Every control of the shown windows has a name a screen reader can say."""
        missing = []
        for acc in self.walk():
            if self.role(acc) in self.NAMED_ROLES and not (acc.name or "").strip():
                x, y, w, h = self.extents(acc)
                missing.append(f"{self.path_of(acc)} em ({x},{y} {w}x{h})")
        if missing:
            raise JourneyFailure(f"controles sem nome em '{screen}':\n  " + "\n  ".join(missing))
        self.visited.add(screen)

    def check_tab_order(self, root, screen):
        """Tab walks the fields of root (text, combo and check boxes) in visual order.

        Fields are ordered by rows (top to bottom, a row being the fields whose vertical extents
        overlap) and, in a row, left to right."""
        field_roles = ("text", "password text", "combo box", "check box", "spin button")
        fields = [a for a in self.walk(root) if self.role(a) in field_roles and self.enabled(a)
                  and a.getState().contains(self.pyatspi.STATE_FOCUSABLE)]
        if len(fields) < 2:
            return
        boxes = {id(a): self.extents(a) for a in fields}

        def key(a):
            x, y, w, h = boxes[id(a)]
            return (y + h / 2, x)
        ordered = []
        for a in sorted(fields, key=key):
            x, y, w, h = boxes[id(a)]
            if ordered and (lambda r: y < r[1] + r[3] and r[1] < y + h)(boxes[id(ordered[-1][-1])]):
                ordered[-1].append(a)
            else:
                ordered.append([a])
        expected = [a for row in ordered for a in sorted(row, key=lambda a: boxes[id(a)][0])]
        names = [f"{a.name}" for a in expected]
        self.focus(expected[0])
        seen = [expected[0]]
        for _ in range(4 * len(fields) + 8):
            if len(seen) == len(expected):
                break
            before = self.focused_object(root)
            self.key("Tab")
            now = self.wait(lambda: (lambda f: f if f is not None and not _same(f, before) else None)(
                self.focused_object(root)), "o foco sair com Tab")
            if any(_same(now, f) for f in fields) and not _same(now, seen[-1]):
                seen.append(now)
        got = [f"{a.name}" for a in seen]
        if len(seen) != len(expected) or any(not _same(a, b) for a, b in zip(seen, expected)):
            raise JourneyFailure(f"Tab em '{screen}' percorre {got}; na ordem da tela: {names}")

    # --- acting -------------------------------------------------------------------------------

    def press(self, acc, what=None):
        """Presses a button, a tab, a check box or a tappable card through its default action."""
        label = what or f"{self.role(acc)} '{acc.name}'"
        self.wait(lambda: self.enabled(acc), f"{label} habilitado")
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "click", "Toggle", "toggle", "Activate", "activate"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        if names:
            action.doAction(0)
            return
        raise JourneyFailure(f"{label} não tem ação")

    def press_named(self, name, role="push button", root=None):
        acc = self.wait_for(role, name, root)
        self.press(acc)
        return acc

    def x(self, *args):
        r = subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=20)
        if r.returncode != 0:
            raise JourneyFailure(f"xdotool {' '.join(args)}: {r.stderr}")
        return r.stdout

    def key(self, *keys):
        """Presses keys (xdotool names: Return, Tab, ctrl+a) in the window that has the focus."""
        self.x("key", "--clearmodifiers", "--delay", "20", *keys)

    def type_keys(self, text):
        """Types the text key by key, as the badge reader or a user does."""
        self.x("type", "--clearmodifiers", "--delay", "15", text)

    def focus(self, acc):
        """Gives acc the keyboard focus and waits until it has it."""
        self._activate_window_of(acc)
        comp = acc.queryComponent()
        self.wait(lambda: comp.grabFocus() and False or self.focused(acc), f"foco em '{acc.name}'")

    def _activate_window_of(self, acc):
        # Without a window manager, X gives the keys to the window that has the input focus: hand
        # it to the client's top window under which acc lies (when it does not have it already).
        x, y, w, h = self.extents(acc)
        ids = self.x("search", "--onlyvisible", "--pid", str(self.app_proc.pid), "--name", ".").split()
        best = None
        for wid in ids:
            if wid not in self._geometry:
                geo = self.x("getwindowgeometry", "--shell", wid)
                vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
                self._geometry[wid] = tuple(int(vals[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            wx, wy, ww, wh = self._geometry[wid]
            if wx <= x + 1 and wy <= y + 1 and x + w <= wx + ww + 1 and y + h <= wy + wh + 1:
                if best is None or ww * wh < best[1]:
                    best = (wid, ww * wh)
        focused = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        if best and focused != best[0]:  # (no window has the focus at first: PointerRoot)
            if w > 0 and h > 0:
                self.x("mousemove", str(x + w // 2), str(y + h // 2))
            self.x("windowfocus", "--sync", best[0])

    def fill(self, acc, text):
        """Types text into a field (replacing what it holds) and checks that the field took it.

        A letter outside ASCII ("ç") is typed by xdotool through a key it maps for the moment and
        maps back right after; on a busy machine the client can read the key map after it was
        restored and the letter goes missing. Such a field is typed again (at most three times in
        all): a field that keeps refusing the text still fails the journey."""
        attempts = 3 if any(ord(c) > 127 for c in text) else 1
        for attempt in range(1, attempts + 1):
            self.focus(acc)
            self.key("ctrl+a")
            self.key("BackSpace")
            if text:
                self.type_keys(text)
            if self.role(acc) == "password text":
                return  # a password field does not tell its text
            last = attempt == attempts
            try:
                self.wait(lambda: self.text_of(acc) == text, f"'{acc.name}' com o texto '{text}'"
                          f" (tem '{self.text_of(acc)}')", timeout=None if last else 5)
                return
            except JourneyFailure:
                if last:
                    raise

    def fill_named(self, name, text, root=None, role="text"):
        acc = self.wait_for(role, name, root)
        self.fill(acc, text)
        return acc

    def choose(self, combo, option):
        """Opens a combo box's list and clicks one of its options, as a user does."""
        action = combo.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("ShowMenu") if "ShowMenu" in names else 0)
        item = self.wait(lambda: next((a for a in self.walk(combo) if self.role(a) == "list item"
                                       and a.name == option and self.showing(a)), None),
                         f"a opção '{option}' na lista aberta")
        self.click(item)
        self.wait(lambda: self.text_of(combo) == option, f"a lista mostrando '{option}'")

    def click(self, acc):
        """A left click in the middle of acc."""
        x, y, w, h = self.extents(acc)
        self._activate_window_of(acc)
        self.x("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")

    # --- the demo backend ----------------------------------------------------------------------

    def http(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base_url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=15) as r:
                raw = r.read()
        except urllib.error.HTTPError as e:
            raise JourneyFailure(f"{method} {path}: {e.code} {e.read()[:300]!r}")
        return json.loads(raw) if raw else None

    def graphql(self, query, variables=None):
        answer = self.http("POST", "/graphql", {"query": query, "variables": variables or {}})
        if answer.get("errors"):
            raise JourneyFailure(f"GraphQL: {answer['errors']}")
        return answer["data"]

    # --- pictures -----------------------------------------------------------------------------

    def screenshot(self, name):
        """Saves a picture of the screen (for a person to look at; needs Gdk, else nothing)."""
        folder = os.environ.get("ORVANTO_JORNADA_FOTOS") or self.work
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{name}.png")
        script = ("import gi,sys\ngi.require_version('Gdk','3.0')\nfrom gi.repository import Gdk\n"
                  "w=Gdk.get_default_root_window()\n"
                  "p=Gdk.pixbuf_get_from_window(w,0,0,w.get_width(),w.get_height())\n"
                  "p.savev(sys.argv[1],'png',[],[])\n")
        r = subprocess.run([sys.executable, "-c", script, path], capture_output=True, timeout=20)
        if r.returncode == 0:
            self.log(f"imagem: {path}")
        return path
