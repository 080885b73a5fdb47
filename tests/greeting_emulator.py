#!/usr/bin/env python3
"""A device that answers no discovery at all, only on its servers: RTSP on 554 (every request
challenged, with the Server header and realms its maker's firmware sends) and a web page on 80
(with its Server header, a challenge or a page title). What each maker's servers say is from the
reports the sweep's fingerprint table cites. It counts the requests that bring credentials.

Prints "ready" once listening; when its standard input closes, "logins N" (the connections
that brought credentials, each one login), then ends.

Usage: greeting_emulator.py --bind IP [--rtsp-server S] [--rtsp-realm R]... [--http-server S]
       [--http-realm R] [--http-title T] [--page-bytes N]
"""
import argparse
import base64
import socket
import sys
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("--bind", required=True)
parser.add_argument("--rtsp-server", default="")
parser.add_argument("--rtsp-realm", action="append", default=[],
                    help="a challenge's realm; two, as Hikvision sends Digest and Basic "
                         "(github.com/google/ExoPlayer/issues/9800)")
parser.add_argument("--no-rtsp", action="store_true", help="nothing listens on 554")
parser.add_argument("--login-user", default="",
                    help="a login of this user is taken (its password not checked) and every "
                         "address plays: a short H.264 stream over interleaved TCP")
# Hikvision's "HIK Media Server" gives no sprop-parameter-sets in its SDP: the SPS comes in the
# stream, before each key frame (github.com/bluenviron/gortsplib/issues/88,
# github.com/AxisCommunications/media-stream-library-js/issues/417).
parser.add_argument("--sps-every", type=float, default=0,
                    help="no parameter sets in the SDP: 25 packets a second, the SPS and a key "
                         "frame this many seconds apart, the first half that in (a session "
                         "joins an encoder mid-GOP)")
parser.add_argument("--no-http", action="store_true", help="nothing listens on 80")
parser.add_argument("--http-server", default="")
parser.add_argument("--http-realm", default="", help="the page asks for a login (Basic)")
parser.add_argument("--http-title", default="")
parser.add_argument("--page-bytes", type=int, default=0,
                    help="the page's length, padded before its title, which ends it (a heavy "
                         "login page)")
ARGS = parser.parse_args()
LOGINS = 0
LOCK = threading.Lock()


def head_of(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = connection.recv(4096)
        if not piece:
            return None
        data += piece
    return data.split(b"\r\n\r\n", 1)[0].decode("latin-1")


def logged_in(head):
    """Whether the request brings credentials, and whether they are the taken user's."""
    import base64
    for line in head.split("\r\n"):
        if not line.lower().startswith("authorization:"):
            continue
        value = line.split(":", 1)[1].strip()
        if value.lower().startswith("basic "):
            user = base64.b64decode(value[6:]).decode("latin-1").split(":", 1)[0]
        else:
            user = next((p.split("=", 1)[1].strip().strip('"') for p in value[7:].split(",")
                         if p.strip().lower().startswith("username=")), "")
        return True, bool(ARGS.login_user) and user == ARGS.login_user
    return False, False


def count_login():
    global LOGINS
    with LOCK:
        LOGINS += 1


# Its parameter sets in the SDP, as most firmware sends them: a player (and rtspurl) knows the
# picture from the first packet on.
SPS = base64.b64decode("Z0LAKNoB4AiflwEQAAADABAAAAMDIPGDKg==")
SDP = ("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=Stream\r\nt=0 0\r\n"
       "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1;"
       "sprop-parameter-sets=Z0LAKNoB4AiflwEQAAADABAAAAMDIPGDKg==,aM48gA==\r\n"
       "a=control:track1\r\n")
SDP_WITHOUT_SETS = SDP.replace(
    ";sprop-parameter-sets=Z0LAKNoB4AiflwEQAAADABAAAAMDIPGDKg==,aM48gA==", "")


def rtp(sequence, payload):
    """An RTP packet of one NAL unit, interleaved on channel 0."""
    packet = bytes([0x80, 96]) + (sequence & 0xFFFF).to_bytes(2, "big") + \
        (sequence * 3600 & 0xFFFFFFFF).to_bytes(4, "big") + bytes(4) + payload
    return b"$\x00" + len(packet).to_bytes(2, "big") + packet


def stream(connection, sending):
    """--sps-every: packets at 25 a second, the SPS and a key frame at each interval's turn,
    until the client goes."""
    next_sps = ARGS.sps_every / 2
    started = time.monotonic()
    for sequence in range(1, 25 * 60):
        at = time.monotonic() - started
        payload = bytes([0x41, 0x9a])  # a slice of a frame that is not a key frame
        if at >= next_sps:
            payload = SPS
            next_sps += ARGS.sps_every
        try:
            with sending:
                connection.sendall(rtp(sequence, payload))
        except OSError:
            return
        time.sleep(max(0, started + sequence / 25 - time.monotonic()))


def rtsp(connection):
    brought = False
    sending = threading.Lock()  # the replies and the stream's packets, one whole at a time
    with connection:
        while True:
            head = head_of(connection)
            if head is None:
                return
            credentials, taken = logged_in(head)
            if credentials and not brought:
                brought = True
                count_login()
            method = head.split(" ", 1)[0]
            cseq = next((line.split(":", 1)[1].strip() for line in head.split("\r\n")
                         if line.lower().startswith("cseq:")), "1")
            if method == "OPTIONS" or (taken and method in ("DESCRIBE", "SETUP", "PLAY",
                                                            "TEARDOWN")):
                reply = f"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n"
                if method == "OPTIONS":
                    reply += "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n"
                elif method == "DESCRIBE":
                    sdp = SDP_WITHOUT_SETS if ARGS.sps_every else SDP
                    reply += ("Content-Type: application/sdp\r\n"
                              f"Content-Length: {len(sdp)}\r\n\r\n{sdp}")
                elif method == "SETUP":
                    reply += ("Session: 12345678\r\n"
                              "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n")
                else:
                    reply += "Session: 12345678\r\n\r\n"
                with sending:
                    connection.sendall(reply.encode())
                if method == "PLAY" and ARGS.sps_every:
                    threading.Thread(target=stream, args=(connection, sending),
                                     daemon=True).start()
                elif method == "PLAY":
                    with sending:
                        connection.sendall(rtp(1, bytes([0x65, 0x88])))  # a key frame's slice
                continue
            reply = f"RTSP/1.0 401 Unauthorized\r\nCSeq: {cseq}\r\n"
            if ARGS.rtsp_server:
                reply += f"Server: {ARGS.rtsp_server}\r\n"
            for i, realm in enumerate(ARGS.rtsp_realm or ["device"]):
                reply += (f'WWW-Authenticate: Digest realm="{realm}", nonce="abc{i}"\r\n' if i == 0
                          else f'WWW-Authenticate: Basic realm="{realm}"\r\n')
            connection.sendall((reply + "\r\n").encode())


def http(connection):
    with connection:
        head = head_of(connection)
        if head is None:
            return
        if logged_in(head)[0]:
            count_login()
        body = f"<title>{ARGS.http_title}</title>"
        if ARGS.page_bytes:
            body = "<!--" + "x" * (ARGS.page_bytes - len(body) - 7) + "-->" + body
        status = "401 Unauthorized" if ARGS.http_realm else "200 OK"
        reply = f"HTTP/1.1 {status}\r\nContent-Type: text/html\r\n"
        if ARGS.http_server:
            reply += f"Server: {ARGS.http_server}\r\n"
        if ARGS.http_realm:
            reply += f'WWW-Authenticate: Basic realm="{ARGS.http_realm}"\r\n'
        reply += f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n"
        connection.sendall(reply.encode() + body.encode())
        connection.shutdown(socket.SHUT_WR)
        connection.recv(1)  # until the client closes


def serve(port, handle):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((ARGS.bind, port))
    listener.listen(64)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=handle, args=(connection,), daemon=True).start()
    threading.Thread(target=accept, daemon=True).start()


if not ARGS.no_rtsp:
    serve(554, rtsp)
if not ARGS.no_http:
    serve(80, http)
print("ready", flush=True)
sys.stdin.read()
with LOCK:
    print(f"logins {LOGINS}", flush=True)
