"""Reads the client's whole accessibility tree over and over, as a screen reader does, until stopped.

Started by a journey next to its own steps (same buses), so that screens open and close while their
objects are being read. Usage: leitor.py PID"""

import os
import sys
import time

import pyatspi


def app_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            a = desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == pid:
                return a
        except Exception:
            pass
    return None


def alive(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    return True


def read(acc, depth=0):
    # What a screen reader asks of each object: name, role, states, text, actions, children.
    acc.name
    acc.getRoleName()
    acc.getState()
    try:
        acc.description
        t = acc.queryText()
        t.getText(0, -1)
    except Exception:
        pass
    try:
        a = acc.queryAction()
        for k in range(a.nActions):
            a.getName(k)
    except Exception:
        pass
    if depth > 60:
        return
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            read(c, depth + 1)


def main():
    pid = int(sys.argv[1])
    app = None
    rounds = 0
    while True:
        if app is None:
            app = app_of(pid)
            if app is None:
                if not alive(pid):
                    return
                time.sleep(0.05)
                continue
            app.setCacheMask(pyatspi.cache.NONE)
        try:
            read(app)
            rounds += 1
            print(f"leitor: {rounds} leituras", flush=True)
        except Exception as e:  # objects go away while they are read: start again
            if not alive(pid):
                return
            print(f"leitor: leitura interrompida: {e!r}", flush=True)


if __name__ == "__main__":
    main()
