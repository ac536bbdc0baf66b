"""What the tests' stand-in servers share."""

import os
import sys
import threading


def exit_when_stdin_closes():
    """Ends the process once its standard input closes: the test that started it has ended."""

    def watch():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
