"""Runs a command as from a terminal window: in a session of its own whose controlling terminal is
a new pseudo-terminal, in raw mode, so that anything typed or injected into it waits in its input
queue (nothing reads it). When the command has ended, prints "waiting input: N", the bytes waiting
there, and ends with the command's status.

Usage: in_terminal.py COMMAND [ARGUMENT...]"""

import fcntl
import os
import struct
import sys
import termios
import tty

master, terminal = os.openpty()
tty.setraw(terminal)
pid = os.fork()
if pid == 0:
    os.setsid()
    fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
    os.execvp(sys.argv[1], sys.argv[1:])
_, status = os.waitpid(pid, 0)
waiting = struct.unpack("i", fcntl.ioctl(terminal, termios.FIONREAD, b"\0\0\0\0"))[0]
print(f"waiting input: {waiting}", flush=True)
sys.exit(os.waitstatus_to_exitcode(status))
