#!/usr/bin/env python3
"""A TCP proxy that holds back the uploads it passes on, so that a test can stop the client while
an upload is surely under way and before the server has any of it.

    slowproxy.py LISTEN_PORT TARGET_PORT SECONDS PREFIX

Listens on 127.0.0.1:LISTEN_PORT and forwards every connection to 127.0.0.1:TARGET_PORT; a
request that begins with PREFIX (for example "POST /index.php?route=/import") waits SECONDS before
its first byte goes on. When either side closes, so does the other: a client that dies while its
request waits leaves the server a connection that sent nothing.
"""

import socket
import sys
import threading
import time


def pipe(source, sink, delay=0.0, prefix=b""):
    first = True
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if first and prefix and data.startswith(prefix):
                deadline = time.monotonic() + delay
                # Held back; a client that goes meanwhile cancels the request.
                source.settimeout(0.05)
                while time.monotonic() < deadline:
                    try:
                        more = source.recv(65536)
                    except socket.timeout:
                        continue
                    if not more:
                        raise OSError("the client went")
                    data += more
                source.settimeout(None)
            first = False
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        s.close()


def serve(client, target, delay, prefix):
    try:
        upstream = socket.create_connection(("127.0.0.1", target))
    except OSError:
        client.close()
        return
    threading.Thread(target=pipe, args=(upstream, client), daemon=True).start()
    pipe(client, upstream, delay, prefix)


def main():
    listen, target, delay, prefix = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", listen))
    server.listen(16)
    while True:
        client, _ = server.accept()
        threading.Thread(target=serve, args=(client, target, delay, prefix.encode()), daemon=True).start()


if __name__ == "__main__":
    main()
