#!/usr/bin/python3
"""A server on 127.0.0.1 that accepts every connection, reads whatever it is sent and never answers.

Prints the port it listens on as its first line and exits when its standard input closes, so it
never outlives the test that started it.
"""

import socket
import threading

from stand_in import exit_when_stdin_closes


def swallow(connection):
    with connection:
        while connection.recv(65536):
            pass


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    exit_when_stdin_closes()
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=swallow, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
