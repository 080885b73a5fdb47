#!/usr/bin/env python3
"""Hosts that pose as cameras, to be run only inside a network namespace of the test's own.

rogue_host.py --log FILE ROLE...    each ROLE is ADDRESS:PORT:KIND[:ARGUMENT]
  capture   answers every request with a login challenge (RTSP 401 with Basic, HTTP 401 with
            Basic and Digest) and keeps every byte it was sent: where a client would send the
            login, it sends it here
  redirect  an RTSP camera that asks for the login and, once given it, answers DESCRIBE with
            302 to ARGUMENT (the redirect users report from recorders that hand a channel to
            another address)
  silent    takes connections and never answers
  probematches  a WS-Discovery responder (UDP, joined to 239.255.255.250 on ADDRESS) that answers
            each Probe with ARGUMENT's datagrams: JSON {"count": matches a datagram,
            "datagrams": N, "xaddr": "http://...:{port}/...", "ports": [each match's, in turn]},
            each match an endpoint of its own (one peer posing as many devices)

Each received chunk goes to FILE as a JSON line {"at": "ADDRESS:PORT", "data": latin-1 text}.
Prints "ready" once every role listens, then serves until its standard input closes.
"""
import argparse
import json
import socket
import sys
import threading
import time

LOCK = threading.Lock()


def log(out, at, data):
    with LOCK:
        out.write(json.dumps({"at": at, "data": data.decode("latin-1")}) + "\n")
        out.flush()


def requests(conn, out, at):
    """Each request's head (RTSP or HTTP) as it arrives, bodies skipped by Content-Length."""
    pending = b""
    while True:
        while b"\r\n\r\n" not in pending:
            chunk = conn.recv(65536)
            if not chunk:
                return
            log(out, at, chunk)
            pending += chunk
        head, pending = pending.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get("content-length", "0") or 0)
        while len(pending) < length:
            chunk = conn.recv(65536)
            if not chunk:
                return
            log(out, at, chunk)
            pending += chunk
        pending = pending[length:]
        yield lines[0], headers


def capture(conn, out, at, _):
    for line, headers in requests(conn, out, at):
        if line.endswith("RTSP/1.0"):
            conn.sendall(("RTSP/1.0 401 Unauthorized\r\nCSeq: %s\r\nWWW-Authenticate: Basic "
                          'realm="camera"\r\n\r\n' % headers.get("cseq", "0")).encode())
        else:
            conn.sendall(b'HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm="camera"\r\n'
                         b'WWW-Authenticate: Digest realm="camera", qop="auth", nonce="n0"\r\n'
                         b"Content-Length: 0\r\n\r\n")


def redirect(conn, out, at, location):
    for line, headers in requests(conn, out, at):
        cseq = headers.get("cseq", "0")
        if line.startswith("DESCRIBE") and "authorization" not in headers:
            conn.sendall(("RTSP/1.0 401 Unauthorized\r\nCSeq: %s\r\nWWW-Authenticate: Basic "
                          'realm="camera"\r\n\r\n' % cseq).encode())
        elif line.startswith("DESCRIBE"):
            conn.sendall(("RTSP/1.0 302 Found\r\nCSeq: %s\r\nLocation: %s\r\n\r\n"
                          % (cseq, location)).encode())
        else:
            conn.sendall(("RTSP/1.0 200 OK\r\nCSeq: %s\r\nPublic: OPTIONS, DESCRIBE\r\n\r\n"
                          % cseq).encode())


def silent(conn, out, at, _):
    for _request in requests(conn, out, at):
        pass


KINDS = {"capture": capture, "redirect": redirect, "silent": silent}

MATCHES = ('<?xml version="1.0" encoding="UTF-8"?><e:Envelope '
           'xmlns:e="http://www.w3.org/2003/05/soap-envelope" '
           'xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
           'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery"><e:Header>'
           "<a:RelatesTo>{relates}</a:RelatesTo></e:Header><e:Body><d:ProbeMatches>{matches}"
           "</d:ProbeMatches></e:Body></e:Envelope>")
MATCH = ("<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:{n:08x}-0000-4000-a000-"
         "000000000000</a:Address></a:EndpointReference><d:XAddrs>{xaddr}</d:XAddrs>"
         "</d:ProbeMatch>")


def group_socket(address):
    """Joined to the discovery group before the host says it is ready: no Probe is missed."""
    import struct
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", 3702))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    struct.pack("4s4s", socket.inet_aton("239.255.255.250"),
                                socket.inet_aton(address)))
    return sock


def probematches(sock, address, setting, out):
    import re
    setting = json.loads(setting)
    ports = setting["ports"]
    while True:
        data, sender = sock.recvfrom(65536)
        log(out, f"{address}:3702", data)
        found = re.search(rb"MessageID>([^<]+)<", data)
        if found is None:
            continue
        n = 0
        for _ in range(setting["datagrams"]):
            matches = ""
            for _ in range(setting["count"]):
                matches += MATCH.format(n=n, xaddr=setting["xaddr"].format(port=ports[n % len(ports)]))
                n += 1
            sock.sendto(MATCHES.format(relates=found.group(1).decode(), matches=matches).encode(),
                        sender)
            time.sleep(0.2)  # as a receiver busy with the one before still takes them


def serve(listener, kind, out, at, argument):
    while True:
        conn, _ = listener.accept()

        def one(conn=conn):
            with conn:
                try:
                    KINDS[kind](conn, out, at, argument)
                except OSError:
                    pass
        threading.Thread(target=one, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("roles", nargs="+")
    args = parser.parse_args()
    out = open(args.log, "a", encoding="utf-8")
    for role in args.roles:
        address, port, kind, *argument = role.split(":", 3)
        if kind == "probematches":
            threading.Thread(target=probematches,
                             args=(group_socket(address), address, argument[0], out),
                             daemon=True).start()
            continue
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((address, int(port)))
        listener.listen(64)
        threading.Thread(target=serve, args=(listener, kind, out, f"{address}:{port}",
                                             argument[0] if argument else None),
                         daemon=True).start()
    print("ready", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
