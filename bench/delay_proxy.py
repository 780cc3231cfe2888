#!/usr/bin/env python3
"""A delay line for ssh's ProxyCommand: connects to HOST:PORT and forwards
standard input to it and its answers to standard output, each chunk held
back DELAY_MS milliseconds (default 1) from when it arrived. Chunks in
flight do not wait for each other, so the delay is one of latency, not of
bandwidth, as on a network.

usage: delay_proxy.py HOST PORT [DELAY_MS]
"""
import os
import queue
import socket
import sys
import threading
import time


def reader(read, line):
    while True:
        data = read()
        line.put((time.monotonic(), data))
        if not data:
            return


def writer(write, line, delay, done):
    while True:
        arrived, data = line.get()
        wait = arrived + delay - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        if not data:
            done()
            return
        write(data)


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    delay = (float(sys.argv[3]) if len(sys.argv) > 3 else 1.0) / 1000.0
    sock = socket.create_connection((host, port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    stdin, stdout = sys.stdin.fileno(), sys.stdout.fileno()
    up, down = queue.Queue(), queue.Queue()

    def write_out(data):
        view = memoryview(data)
        while view:
            view = view[os.write(stdout, view):]

    threads = [
        threading.Thread(target=reader, args=(lambda: os.read(stdin, 65536), up)),
        threading.Thread(target=writer,
                         args=(sock.sendall, up, delay,
                               lambda: sock.shutdown(socket.SHUT_WR))),
        threading.Thread(target=reader, args=(lambda: sock.recv(65536), down)),
    ]
    for t in threads:
        t.daemon = True
        t.start()
    # The answers end the proxy: ssh closes its side when it is done.
    writer(write_out, down, delay, lambda: None)


if __name__ == "__main__":
    main()
