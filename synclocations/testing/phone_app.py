#!/usr/bin/python3
"""The phone or tablet app's sync server, as the tests need it: plain FTP on 127.0.0.1 plus the
app's SITE commands and its set-up and sync log-ins.

Prints the port it listens on as its first line and exits when its standard input closes, so it
never outlives the test that started it. Every command it receives is appended to the command log
(PASS shown as "PASS ****"); the access code it would show on the device goes there as
"SHOWCODE <code>".
"""

import argparse
import socket
import sys
import tempfile
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, proto_cmds
from pyftpdlib.servers import FTPServer

from stand_in import exit_when_stdin_closes

SETUP_LOGINS = {
    "iphone": ("kestriniphonesetup", "7406182935517048263910584"),
    "android": ("kestrinandroidsetup", "5829163047718293054617320"),
}

SITE_COMMANDS = ("GETSERVICEID", "GETDEVICENAME", "REQUESTPARTNERSHIP", "ACCESSCODE")


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", help="folder served (a new temporary one when absent)")
    parser.add_argument("--bind", default="127.0.0.1", help="a loopback address to listen on")
    parser.add_argument("--port", type=int, default=0, help="the port (0: any free one)")
    parser.add_argument("--family", choices=sorted(SETUP_LOGINS), default="iphone")
    parser.add_argument("--service-id", default="SVC-1234")
    parser.add_argument("--device-name", default="Test Phone")
    parser.add_argument("--db-version", type=int, default=13)
    parser.add_argument("--db-max-version", type=int, default=13)
    parser.add_argument("--no-version", action="store_true", help="a greeting without the version")
    parser.add_argument("--banner", default="Kestrin phone sync ready", help="the greeting's text")
    parser.add_argument("--code", default="AB12C")
    parser.add_argument("--sync-user", default="syncuser")
    parser.add_argument("--sync-password", default="syncpass")
    parser.add_argument("--paired", action="store_true", help="the sync log-in exists from the start")
    parser.add_argument("--access-answer", help="text after 219 for a right code (default: user password)")
    parser.add_argument("--old-app", action="store_true", help="every SITE command answers 500")
    parser.add_argument("--refuse-temp-rename", action="store_true",
                        help="renaming a .tmp file onto another name fails")
    parser.add_argument("--stall", action="store_true", help="accept connections and never answer")
    parser.add_argument("--throttle", type=int, default=0, help="data bytes per second (0: no limit)")
    parser.add_argument("--command-log", help="file the received commands are appended to")
    return parser.parse_args()



def listen_socket(address, port):
    if not address.startswith("127."):
        sys.exit("the stand-in listens on loopback addresses only")
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((address, port))
    sock.listen(16)
    return sock


def serve_stalled(sock):
    held = []
    while True:
        connection, _ = sock.accept()
        held.append(connection)


def make_handler(options, root):
    authorizer = DummyAuthorizer()
    setup_user, setup_password = SETUP_LOGINS[options.family]
    authorizer.add_user(setup_user, setup_password, root, perm="elr")

    def add_sync_user():
        if not authorizer.has_user(options.sync_user):
            authorizer.add_user(options.sync_user, options.sync_password, root, perm="elradfmwMT")

    if options.paired:
        add_sync_user()

    log_lock = threading.Lock()

    def record(line):
        if not options.command_log:
            return
        with log_lock, open(options.command_log, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    state = {"partnership": False}
    commands = dict(proto_cmds)
    for name in SITE_COMMANDS:
        commands["SITE " + name] = dict(perm=None, auth=True, arg=None, help="Syntax: SITE %s" % name)

    class PhoneHandler(FTPHandler):
        proto_cmds = commands
        banner = options.banner
        if not options.no_version:
            banner += " kNDbVersion %d DbMaxVersion %d" % (options.db_version, options.db_max_version)
        permit_foreign_addresses = False
        # A refused log-in is answered at once.
        auth_failed_timeout = 0
        passive_ports = None

        def pre_process_command(self, line, cmd, arg):
            record("PASS ****" if cmd == "PASS" else line)
            return super().pre_process_command(line, cmd, arg)

        def site_answer(self, text):
            self.respond("500 SITE command not understood." if options.old_app else text)

        def ftp_SITE_GETSERVICEID(self, arg):
            self.site_answer("219 " + options.service_id)

        def ftp_SITE_GETDEVICENAME(self, arg):
            self.site_answer("219 " + options.device_name)

        def ftp_SITE_REQUESTPARTNERSHIP(self, arg):
            if options.old_app:
                return self.site_answer("")
            state["partnership"] = True
            record("SHOWCODE " + options.code)
            sys.stderr.write("Access code shown on the device: %s\n" % options.code)
            self.respond("333 Partnership requested; enter the code shown on the device.")

        def ftp_SITE_ACCESSCODE(self, arg):
            if options.old_app:
                return self.site_answer("")
            if arg.strip() != options.code:
                return self.respond("531 Wrong access code.")
            add_sync_user()
            answer = options.access_answer
            if answer is None:
                answer = "%s %s" % (options.sync_user, options.sync_password)
            self.respond("219 " + answer)

        def ftp_RNTO(self, path):
            source = getattr(self, "_rnfr", None) or ""
            if options.refuse_temp_rename and source.endswith(".tmp"):
                self._rnfr = None
                return self.respond("550 Rename refused.")
            return super().ftp_RNTO(path)

    if options.throttle:
        class Throttled(ThrottledDTPHandler):
            read_limit = options.throttle
            write_limit = options.throttle

        PhoneHandler.dtp_handler = Throttled
    PhoneHandler.authorizer = authorizer
    return PhoneHandler


def main():
    options = parse_arguments()
    root = options.root or tempfile.mkdtemp(prefix="phone-app-")
    sock = listen_socket(options.bind, options.port)
    print(sock.getsockname()[1], flush=True)
    exit_when_stdin_closes()
    if options.stall:
        serve_stalled(sock)
        return
    server = FTPServer(sock, make_handler(options, root))
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
