#!/usr/bin/env python3
"""A stand-in single-instance editor for the tests.

The first start that finds no instance becomes the running instance; later
starts hand their files to it over a Unix socket and end at once, as desktop
editors do. The instance reads each file it receives and lets go of it (or,
with --hold, keeps it open as an office suite does), saves by writing a new
file and renaming it over the old one, and ends on request.

  standin_editor.py [--hold] [FILE...]   open FILEs (become the instance if none runs)
  standin_editor.py --serve [--hold]     become the instance without a file
  standin_editor.py --save FILE TEXT     the instance saves TEXT as FILE
  standin_editor.py --save-released FILE TEXT
                                         ... letting go of FILE for a moment first
  standin_editor.py --backup FILE        the instance keeps the old FILE as FILE~
  standin_editor.py --quit               the instance ends

STANDIN_EDITOR_SOCKET names the socket; STANDIN_EDITOR_LOG, when set, is a
file the instance appends one line to per event ("opened PATH", "saved PATH").
"""

import os
import socket
import sys
import time

SOCKET = os.environ.get("STANDIN_EDITOR_SOCKET", "/tmp/standin-editor-%d.sock" % os.getuid())
LOG = os.environ.get("STANDIN_EDITOR_LOG")
RELEASE_SECONDS = 0.6


def log(line):
    if LOG:
        with open(LOG, "a") as f:
            f.write(line + "\n")


def send(words):
    """Sends one request to the running instance; its answer, or None."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(SOCKET)
    except OSError:
        s.close()
        return None
    s.sendall(("\0".join(words) + "\n").encode())
    answer = s.makefile().readline().strip()
    s.close()
    return answer


def atomic_save(path, text):
    tmp = "%s.%d.tmp" % (path, os.getpid())
    with open(tmp, "w") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.rename(tmp, path)


class Instance:
    def __init__(self, hold):
        self.hold = hold
        self.held = {}  # path -> open file, with --hold
        self.texts = {}

    def open(self, path):
        path = os.path.abspath(path)
        f = open(path)
        self.texts[path] = f.read()
        if self.hold:
            self.held[path] = f
        else:
            f.close()
        log("opened " + path)

    def save(self, path, text, released):
        path = os.path.abspath(path)
        held = self.held.pop(path, None)
        if held:
            held.close()
        if released:
            time.sleep(RELEASE_SECONDS)
        atomic_save(path, text)
        self.texts[path] = text
        if self.hold:
            self.held[path] = open(path)
        log("saved " + path)

    def backup(self, path):
        path = os.path.abspath(path)
        with open(path + "~", "w") as f:
            f.write(self.texts.get(path, ""))

    def serve(self, files):
        try:
            os.unlink(SOCKET)
        except FileNotFoundError:
            pass
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(SOCKET)
        server.listen(8)
        for path in files:
            self.open(path)
        log("serving")
        while True:
            conn, _ = server.accept()
            with conn:
                words = conn.makefile().readline().rstrip("\n").split("\0")
                command, args = words[0], words[1:]
                if command == "open":
                    for path in args:
                        self.open(path)
                elif command == "save":
                    self.save(args[0], args[1], released=False)
                elif command == "save-released":
                    self.save(args[0], args[1], released=True)
                elif command == "backup":
                    self.backup(args[0])
                conn.sendall(b"ok\n")
                if command == "quit":
                    break
        server.close()
        os.unlink(SOCKET)
        log("ended")


def main(argv):
    hold = "--hold" in argv
    argv = [a for a in argv if a != "--hold"]
    if argv and argv[0] in ("--save", "--save-released", "--backup", "--quit"):
        command = argv[0][2:]
        return 0 if send([command] + argv[1:]) == "ok" else 1
    if argv and argv[0] == "--serve":
        Instance(hold).serve([])
        return 0
    files = [os.path.abspath(a) for a in argv]
    if send(["open"] + files) == "ok":
        return 0  # handed to the running instance
    Instance(hold).serve(files)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
