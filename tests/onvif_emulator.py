#!/usr/bin/env python3
"""An ONVIF device (Profile S) on loopback, for rtspurl --onvif: the device service and the media
service (Media, and Media2 with --media2), WS-Security UsernameToken checked with hashlib, HTTP
Digest with --digest, a clock --clock-offset seconds off, Faults on demand; and, with
--discovery, a WS-Discovery responder (to be run only inside a network namespace of its own).

onvif_emulator.py --user U --password P --rtsp-port N [options]
Prints the HTTP port on its first line, then serves until its standard input closes.
"""
import argparse
import base64
import calendar
import hashlib
import json
import http.server
import os
import re
import socket
import struct
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

NS = {"s": "http://www.w3.org/2003/05/soap-envelope",
      "wsse": "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd",
      "wsu": "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"}
DIGEST_TYPE = ("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0"
               "#PasswordDigest")
ENVELOPE = ('<?xml version="1.0" encoding="UTF-8"?><env:Envelope '
            'xmlns:env="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:tds="http://www.onvif.org/ver10/device/wsdl" '
            'xmlns:trt="http://www.onvif.org/ver10/media/wsdl" '
            'xmlns:tr2="http://www.onvif.org/ver20/media/wsdl" '
            'xmlns:tt="http://www.onvif.org/ver10/schema" '
            'xmlns:ter="http://www.onvif.org/ver10/error">'
            '<env:Body>{}</env:Body></env:Envelope>')
REALM = "emulador"
SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"


def fault(code, reason):
    return ENVELOPE.format(
        f"<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>{code}"
        f"</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">{reason}"
        "</env:Text></env:Reason></env:Fault>")


class Device:
    def __init__(self, args, port_holder):
        self.args = args
        self.port_holder = port_holder
        self.requests = []  # (operation, had a valid token)
        self.nonces = {}  # HTTP Digest nonces given, and the path each was given for

    def now(self):
        return time.time() + self.args.clock_offset

    def token_ok(self, root):
        token = root.find("s:Header/wsse:Security/wsse:UsernameToken", NS)
        if token is None:
            return False
        user = token.findtext("wsse:Username", "", NS)
        password = token.find("wsse:Password", NS)
        nonce = token.findtext("wsse:Nonce", "", NS)
        created = token.findtext("wsu:Created", "", NS)
        if user != self.args.user or password is None or password.get("Type") != DIGEST_TYPE:
            return False
        expected = base64.b64encode(hashlib.sha1(
            base64.b64decode(nonce) + created.encode() + self.args.password.encode()).digest())
        if password.text.encode() != expected:
            return False
        # xsd:dateTime as clients write it: "2026-12-16T23:00:00Z", with or without a fraction
        # of a second ("...:00.625Z") or an offset ("...+00:00").
        match = re.fullmatch(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(\.\d+)?(Z|[+-]\d\d:\d\d)", created)
        if match is None:
            return False
        when = calendar.timegm(time.strptime(match.group(1), "%Y-%m-%dT%H:%M:%S"))
        if match.group(3) != "Z":
            sign = 1 if match.group(3)[0] == "+" else -1
            when -= sign * (int(match.group(3)[1:3]) * 3600 + int(match.group(3)[4:6]) * 60)
        return abs(when - self.now()) < 300  # on the device's clock

    def stream_uri(self, token):
        # Behind NAT, or set up on another network, a device names itself by its own LAN
        # address (go2rtc and Frigate users' reports: "GetStreamUri returns 192.168.x.x").
        host = self.args.nat or self.args.bind
        base = f"rtsp://{host}:{self.args.rtsp_port}/h264/ch1/"
        if self.args.bad_uri == "blank":
            return base + "main /av_stream"
        if self.args.bad_uri == "scheme":
            return "http://127.0.0.1/stream"
        if self.args.bad_uri == "c1":
            return base + "main\u009b31m/av_stream"  # CSI, which terminals act on
        if self.args.bad_uri == "expanding":
            # What go2rtc fills from its own environment, and letters past ASCII.
            return base + "${FRIGATE_MQTT_PASSWORD}/câmera/" + (
                "main" if token == "perfil_1" else "sub")
        return base + ("main" if token == "perfil_1" else "sub") + "/av_stream"

    def answer(self, operation, root):
        host = f"http://{self.args.nat or self.args.bind}{port_part(self.port_holder[0])}"
        if operation == "GetSystemDateAndTime" and self.args.local_time_only:
            # LocalDateTime and a POSIX zone only, no UTCDateTime (users' reports of cheap
            # cameras from node onvif and libonvif threads): Brasília, UTC-3.
            t = time.gmtime(self.now() - 3 * 3600)
            return ENVELOPE.format(
                "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual"
                "</tt:DateTimeType><tt:TimeZone><tt:TZ>BRT3</tt:TZ></tt:TimeZone>"
                "<tt:LocalDateTime><tt:Time>"
                f"<tt:Hour>{t.tm_hour}</tt:Hour><tt:Minute>{t.tm_min}</tt:Minute>"
                f"<tt:Second>{t.tm_sec}</tt:Second></tt:Time><tt:Date><tt:Year>{t.tm_year}"
                f"</tt:Year><tt:Month>{t.tm_mon}</tt:Month><tt:Day>{t.tm_mday}</tt:Day></tt:Date>"
                "</tt:LocalDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>")
        if operation == "GetSystemDateAndTime":
            t = time.gmtime(self.now())
            return ENVELOPE.format(
                "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>NTP"
                "</tt:DateTimeType><tt:UTCDateTime><tt:Time>"
                f"<tt:Hour>{t.tm_hour}</tt:Hour><tt:Minute>{t.tm_min}</tt:Minute>"
                f"<tt:Second>{t.tm_sec}</tt:Second></tt:Time><tt:Date><tt:Year>{t.tm_year}"
                f"</tt:Year><tt:Month>{t.tm_mon}</tt:Month><tt:Day>{t.tm_mday}</tt:Day></tt:Date>"
                "</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>")
        if operation == "GetDeviceInformation":
            return ENVELOPE.format(
                "<tds:GetDeviceInformationResponse><tds:Manufacturer>Emulador</tds:Manufacturer>"
                f"<tds:Model>{escape(self.args.model)}</tds:Model><tds:FirmwareVersion>1.0</tds:FirmwareVersion>"
                "<tds:SerialNumber>0001</tds:SerialNumber><tds:HardwareId>EMU</tds:HardwareId>"
                "</tds:GetDeviceInformationResponse>")
        if operation == "GetNetworkInterfaces":
            return ENVELOPE.format(
                '<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token="eth0">'
                "<tt:Enabled>true</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name>"
                "<tt:HwAddress>44:19:b6:0a:1e:07</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info>"
                "</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>")
        if operation == "GetServices":
            if self.args.no_services:
                return fault("ter:ActionNotSupported", "GetServices is not supported")
            services = [("http://www.onvif.org/ver10/device/wsdl", "/onvif/device_service"),
                        ("http://www.onvif.org/ver10/media/wsdl", "/onvif/media")]
            if self.args.media2:
                services.append(("http://www.onvif.org/ver20/media/wsdl", "/onvif/media2"))
            return ENVELOPE.format("<tds:GetServicesResponse>" + "".join(
                f"<tds:Service><tds:Namespace>{ns}</tds:Namespace><tds:XAddr>{host}{path}"
                "</tds:XAddr><tds:Version><tt:Major>2</tt:Major><tt:Minor>0</tt:Minor>"
                "</tds:Version></tds:Service>" for ns, path in services) +
                "</tds:GetServicesResponse>")
        if operation == "GetCapabilities":
            return ENVELOPE.format(
                "<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Media><tt:XAddr>"
                f"{host}/onvif/media</tt:XAddr></tt:Media></tds:Capabilities>"
                "</tds:GetCapabilitiesResponse>")
        media2 = root.find("s:Body/{http://www.onvif.org/ver20/media/wsdl}" + operation, NS)
        if media2 is not None and self.args.media2_refuses:
            # Media2 listed by GetServices and then not served, as firmware that advertises
            # Profile T before it implements it (users' reports of go2rtc and Home Assistant
            # getting ActionNotSupported at GetProfiles).
            return fault("ter:ActionNotSupported", f"{operation} is not supported")
        profiles = [("perfil_1", "Principal", "H264", 1920, 1080),
                    ("perfil_2", "Secundário", "H264", 640, 360)]  # what its stream carries
        if self.args.profiles:
            # A recorder: a profile for each channel's stream.
            profiles = [(f"perfil_{k}", f"Canal {k}", "H264", 1920, 1080)
                        for k in range(1, self.args.profiles + 1)]
        if self.args.audio_profile:
            # A profile with audio (or metadata) only, no video encoder: NVRs list them beside
            # the video ones (python-onvif-zeep users' "VideoEncoderConfiguration is None").
            profiles.append(("perfil_3", "Áudio", None, 0, 0))
        if operation == "GetProfile":  # one profile, by its token, as ONVIF clients ask for it
            token = root.findtext(".//{*}ProfileToken", "")
            chosen = [p for p in profiles if p[0] == token]
            if not chosen:
                return fault("ter:NoProfile", "no such profile")
            t, n, e, w, h = chosen[0]
            return ENVELOPE.format(
                f'<trt:GetProfileResponse><trt:Profile token="{t}" fixed="true"><tt:Name>{n}'
                "</tt:Name><tt:VideoEncoderConfiguration token=\"v\"><tt:Name>v</tt:Name>"
                f"<tt:Encoding>{'H264' if e == 'H264' else 'JPEG'}</tt:Encoding><tt:Resolution>"
                f"<tt:Width>{w}</tt:Width><tt:Height>{h}</tt:Height></tt:Resolution>"
                "</tt:VideoEncoderConfiguration></trt:Profile></trt:GetProfileResponse>")
        if operation == "GetProfiles":
            if media2 is not None:
                return ENVELOPE.format("<tr2:GetProfilesResponse>" + "".join(
                    f'<tr2:Profiles token="{t}" fixed="true"><tr2:Name>{n}</tr2:Name>'
                    "<tr2:Configurations>" + (
                        "<tr2:VideoSource token=\"vsc\"><tt:Name>vsc</tt:Name><tt:UseCount>2"
                        "</tt:UseCount><tt:SourceToken>fonte_1</tt:SourceToken>"
                        '<tt:Bounds x="0" y="0" width="1920" height="1080"/></tr2:VideoSource>'
                        "<tr2:VideoEncoder token=\"ve\"><tt:Name>v</tt:Name>"
                        f"<tt:Encoding>{e}</tt:Encoding><tt:Resolution><tt:Width>{w}</tt:Width>"
                        f"<tt:Height>{h}</tt:Height></tt:Resolution></tr2:VideoEncoder>"
                        if e else "<tr2:AudioEncoder token=\"a\"><tt:Encoding>G711"
                        "</tt:Encoding></tr2:AudioEncoder>") +
                    "</tr2:Configurations></tr2:Profiles>" for t, n, e, w, h in profiles) +
                    "</tr2:GetProfilesResponse>")
            return ENVELOPE.format("<trt:GetProfilesResponse>" + "".join(
                f'<trt:Profiles token="{t}" fixed="true"><tt:Name>{n}</tt:Name>'
                "<tt:AudioEncoderConfiguration token=\"a\"><tt:Encoding>G711</tt:Encoding>"
                "</tt:AudioEncoderConfiguration>" + (
                    # Every video profile names its source, as Profile S devices do (node onvif
                    # refuses profiles without one).
                    "<tt:VideoSourceConfiguration token=\"vsc\"><tt:Name>vsc</tt:Name>"
                    "<tt:UseCount>2</tt:UseCount><tt:SourceToken>fonte_1</tt:SourceToken>"
                    '<tt:Bounds x="0" y="0" width="1920" height="1080"/>'
                    "</tt:VideoSourceConfiguration>"
                    "<tt:VideoEncoderConfiguration token=\"v\"><tt:Name>v</tt:Name>"
                    f"<tt:Encoding>{'H264' if e == 'H264' else 'JPEG'}</tt:Encoding>"
                    f"<tt:Resolution><tt:Width>{w}</tt:Width><tt:Height>{h}</tt:Height>"
                    "</tt:Resolution></tt:VideoEncoderConfiguration>" if e else "") +
                "</trt:Profiles>" for t, n, e, w, h in profiles) +
                "</trt:GetProfilesResponse>")
        if operation == "GetVideoSources":  # Profile S requires it; node onvif asks for it
            return ENVELOPE.format(
                '<trt:GetVideoSourcesResponse><trt:VideoSources token="fonte_1"><tt:Framerate>10'
                "</tt:Framerate><tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height>"
                "</tt:Resolution></trt:VideoSources></trt:GetVideoSourcesResponse>")
        if operation == "GetSnapshotUri":
            uri = f"{host}/snapshot.jpg"
            if media2 is not None:
                return ENVELOPE.format(f"<tr2:GetSnapshotUriResponse><tr2:Uri>{uri}</tr2:Uri>"
                                       "</tr2:GetSnapshotUriResponse>")
            return ENVELOPE.format(
                f"<trt:GetSnapshotUriResponse><trt:MediaUri><tt:Uri>{uri}</tt:Uri>"
                "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>"
                "false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>"
                "</trt:GetSnapshotUriResponse>")
        if operation == "GetStreamUri":
            # A recorder that asks the channel's camera before it answers (NVR users' reports of
            # GetStreamUri taking seconds a channel when cameras are offline).
            time.sleep(self.args.slow_stream_uri)
            token = root.findtext(".//{*}ProfileToken", "")
            if token == self.args.offline_profile:
                # A recorder's channel whose camera is offline: its profile is listed, its
                # address refused (NVR users' reports from Frigate and Home Assistant).
                return fault("ter:InvalidArgVal", "canal sem câmera conectada")
            uri = self.stream_uri(token).replace("&", "&amp;")
            if media2 is not None:
                return ENVELOPE.format(f"<tr2:GetStreamUriResponse><tr2:Uri>{uri}</tr2:Uri>"
                                       "</tr2:GetStreamUriResponse>")
            return ENVELOPE.format(
                f"<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>{uri}</tt:Uri>"
                "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:Timeout>PT0S"
                "</tt:Timeout></trt:MediaUri></trt:GetStreamUriResponse>")
        return fault("ter:ActionNotSupported", f"{operation} is not supported")


def digest_ok(header, args, path, method="POST"):
    if not header or not header.startswith("Digest "):
        return False
    fields = dict(re.findall(r'(\w+)="?([^",]*)"?', header[7:]))
    ha1 = hashlib.md5(f"{args.user}:{REALM}:{args.password}".encode()).hexdigest()
    ha2 = hashlib.md5(f"{method}:{fields.get('uri', '')}".encode()).hexdigest()
    expected = hashlib.md5(f"{ha1}:{fields.get('nonce')}:{fields.get('nc')}:{fields.get('cnonce')}:"
                           f"auth:{ha2}".encode()).hexdigest()
    return (fields.get("username") == args.user and fields.get("uri") == path and
            fields.get("response") == expected)


def make_handler(device):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def send(self, status, body, headers=()):
            data = body.encode("utf-8")
            if device.args.gbk_name:
                # Firmware that writes the maker's name in GBK under a UTF-8 label (libonvif and
                # node onvif users' reports of Chinese NVRs whose names do not decode).
                data = data.replace("<tds:Manufacturer>Emulador".encode(),
                                    "<tds:Manufacturer>海康".encode("gbk"))
            if device.args.interim:
                # An interim "100 Continue" before every reply (embedded web servers that send
                # it unasked; requests-based clients' users report it as an empty answer).
                self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.send_response(status)
            if getattr(self, "soap11", False) and device.args.soap11_only:
                data = data.replace(NS["s"].encode(), SOAP11.encode())
                self.send_header("Content-Type", "text/xml; charset=utf-8")
            else:
                self.send_header("Content-Type", "application/soap+xml; charset=utf-8")
            for name, value in headers:
                self.send_header(name, value)
            if device.args.chunked:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for i in range(0, len(data), 100):
                    piece = data[i:i + 100]
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                self.wfile.write(b"0\r\n\r\n")
            elif device.args.pieces:
                # The whole reply a few bytes a segment, as slow embedded servers write it (one
                # write per header line or less).
                self.send_header("Content-Length", str(len(data)))
                head = b"".join(self._headers_buffer) + b"\r\n"
                self._headers_buffer = []
                self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                whole = head + data
                for i in range(0, len(whole), device.args.pieces):
                    self.connection.sendall(whole[i:i + device.args.pieces])
                    time.sleep(device.args.piece_wait)
            else:
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        def do_GET(self):
            # The snapshot, behind HTTP Digest whatever the SOAP login is, as cameras guard it
            # (Hikvision and Dahua users' reports of "401 on the snapshot URI" with a
            # WS-Security login that works).
            if self.path != "/snapshot.jpg" or device.args.no_snapshot:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if not digest_ok(self.headers.get("Authorization"), device.args, self.path, "GET"):
                nonce = base64.b64encode(os.urandom(12)).decode()
                self.send_response(401)
                self.send_header("WWW-Authenticate",
                                 f'Digest realm="{REALM}", qop="auth", nonce="{nonce}", '
                                 "algorithm=MD5")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data",
                                   "snapshot.jpg"), "rb") as f:
                picture = f.read()
            if device.args.snapshot_bytes > len(picture):
                # As big as the picture's bound allows: comment segments after SOI.
                pad = b""
                while len(picture) + len(pad) < device.args.snapshot_bytes:
                    n = min(65533, device.args.snapshot_bytes - len(picture) - len(pad) - 4)
                    pad += b"\xff\xfe" + (n + 2).to_bytes(2, "big") + b"x" * max(n, 0)
                picture = picture[:2] + pad + picture[2:]
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.send_header("Content-Length", str(len(picture)))
            self.end_headers()
            self.wfile.write(picture)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.soap11 = SOAP11.encode() in body[:400]
            if device.args.soap11_only:
                # SOAP 1.1 only, as older firmware: a 1.2 request gets an empty 200 (libonvif and
                # python-onvif-zeep users' reports of "empty reply" from such cameras).
                if not self.soap11:
                    self.send_response(200)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = body.replace(SOAP11.encode(), NS["s"].encode())
            try:
                root = ET.fromstring(body)
                operation = next(iter(root.find("s:Body", NS))).tag.split("}")[-1]
            except (ET.ParseError, StopIteration, TypeError):
                return self.send(400, fault("ter:WellFormed", "not a SOAP envelope"))
            authenticated = device.token_ok(root)
            device.requests.append((operation, authenticated))
            if device.args.fault_on == operation:
                return self.send(400, fault("ter:InvalidArgVal", "falha pedida ao emulador"))
            # A login already at the clock (devices that guard every call with HTTP Digest,
            # python-onvif-zeep and libonvif users' reports of 401 to GetSystemDateAndTime).
            guarded = operation != "GetSystemDateAndTime" or device.args.digest_at_clock
            if guarded and (device.args.digest or device.args.digest_at_clock):
                authorization = self.headers.get("Authorization")
                nonce_of = re.search(r'nonce="([^"]*)"', authorization or "")
                # Nonces valid only for the address they were issued on: another service's is
                # stale (go2rtc and Frigate users' reports of Dahua and Uniview firmware).
                foreign = (device.args.nonce_per_path and nonce_of is not None and
                           device.nonces.get(nonce_of.group(1)) != self.path)
                if foreign or not digest_ok(authorization, device.args, self.path):
                    nonce = base64.b64encode(os.urandom(12)).decode()
                    device.nonces[nonce] = self.path
                    stale = ", stale=true" if foreign else ""
                    return self.send(401, "", [("WWW-Authenticate",
                                                f'Digest realm="{REALM}", qop="auth", '
                                                f'nonce="{nonce}", algorithm=MD5{stale}')])
            if operation != "GetSystemDateAndTime":
                if not authenticated:
                    return self.send(400, fault("ter:NotAuthorized",
                                                "Sender not Authorized"))
            self.send(200, device.answer(operation, root))
    return Handler


def port_part(port):
    """":N" in an http:// address, nothing for 80: devices write their address so."""
    return "" if port == 80 else f":{port}"


def discovery_socket(device):
    """The socket WS-Discovery Probes come to: joined to 239.255.255.250:3702 on loopback or,
    bound to another address, the one unicast Probes to that address come to (as a device
    answers a Probe from another subnet). Made before the emulator says it is up, so that no
    Probe sent from then on is missed."""
    bind = device.args.bind
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if bind == "127.0.0.1" or device.args.join_group:
        sock.bind(("", 3702))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                        struct.pack("4s4s", socket.inet_aton("239.255.255.250"),
                                    socket.inet_aton(bind)))
    else:
        sock.bind((bind, 3702))
    return sock


def discovery_responder(device, port, sock):
    """Answers the Probes that come to the socket."""
    bind = device.args.bind
    # Each device its own endpoint, as each camera has: clients list a device once by it.
    endpoint = "urn:uuid:0d9d8ea6-0000-4000-a000-" + socket.inet_aton(bind).hex().rjust(12, "0")
    while True:
        data, sender = sock.recvfrom(65536)
        try:
            root = ET.fromstring(data)
        except ET.ParseError:
            continue
        message_id = root.findtext(".//{http://schemas.xmlsoap.org/ws/2004/08/addressing}MessageID")
        if message_id is None or root.find(".//{http://schemas.xmlsoap.org/ws/2005/04/discovery}Probe") is None:
            continue
        time.sleep(device.args.probe_delay)
        reply = (
            '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope '
            'xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
            'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
            'xmlns:dn="http://www.onvif.org/ver10/network/wsdl"><SOAP-ENV:Header>'
            f"<wsa:MessageID>urn:uuid:{os.urandom(16).hex()}</wsa:MessageID>"
            f"<wsa:RelatesTo>{message_id}</wsa:RelatesTo>"
            "<wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
            "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>"
            "</SOAP-ENV:Header><SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>"
            f"<wsa:EndpointReference><wsa:Address>{endpoint}"
            "</wsa:Address></wsa:EndpointReference><d:Types>dn:NetworkVideoTransmitter</d:Types>"
            "<d:Scopes>onvif://www.onvif.org/type/video_encoder "
            f"onvif://www.onvif.org/name/{urllib.parse.quote(device.args.name)} "
            f"onvif://www.onvif.org/hardware/{device.args.hardware} onvif://www.onvif.org/location/city/Recife"
            f"</d:Scopes><d:XAddrs>http://{device.args.xaddrs_host or bind}{port_part(port)}"
            "/onvif/device_service</d:XAddrs>"
            "<d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        try:
            if device.args.join_group and sys.platform.startswith("linux"):
                # From its own address, as a camera answers: a socket bound to the group's port
                # on every address would answer from the card's first one. Linux's IP_PKTINFO
                # (8, ip(7)), which this Python may not name: struct in_pktinfo's ipi_spec_dst.
                source = struct.pack("I4s4s", 0, socket.inet_aton(bind), bytes(4))
                sock.sendmsg([reply.encode("utf-8")],
                             [(socket.IPPROTO_IP, getattr(socket, "IP_PKTINFO", 8), source)], 0,
                             sender)
            else:
                sock.sendto(reply.encode("utf-8"), sender)
        except OSError:
            pass  # a Probe from a subnet it has no route to: a camera answers the next one


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--rtsp-port", required=True)
    parser.add_argument("--media2", action="store_true")
    parser.add_argument("--no-services", action="store_true")
    parser.add_argument("--digest", action="store_true")
    parser.add_argument("--chunked", action="store_true")
    parser.add_argument("--pieces", type=int, help="bytes a TCP segment of each whole reply")
    parser.add_argument("--piece-wait", type=float, default=0.001,
                        help="seconds between two of those segments")
    parser.add_argument("--clock-offset", type=float, default=0)
    parser.add_argument("--fault-on")
    parser.add_argument("--bad-uri", choices=["blank", "scheme", "c1", "expanding"])
    parser.add_argument("--audio-profile", action="store_true")
    parser.add_argument("--profiles", type=int, help="a recorder's: this many, one a channel")
    parser.add_argument("--slow-stream-uri", type=float, default=0,
                        help="seconds each GetStreamUri takes")
    parser.add_argument("--offline-profile", help="the profile whose GetStreamUri Faults")
    parser.add_argument("--media2-refuses", action="store_true")
    parser.add_argument("--gbk-name", action="store_true")
    parser.add_argument("--nat", help="the LAN address the device names itself by")
    # A ProbeMatch whose XAddrs name another host than the one answering: the LAN host of a
    # device behind NAT (python-onvif-zeep #61, blakeblackshear/frigate #18352), or whatever a
    # peer posing as a camera wants the login sent to.
    parser.add_argument("--xaddrs-host", help="the host its discovery answer names")
    parser.add_argument("--soap11-only", action="store_true")
    parser.add_argument("--interim", action="store_true")
    parser.add_argument("--digest-at-clock", action="store_true")
    parser.add_argument("--nonce-per-path", action="store_true")
    parser.add_argument("--local-time-only", action="store_true")
    parser.add_argument("--discovery", action="store_true")
    # A camera without snapshots: GetSnapshotUri answers, its address 404s (NVR channels and
    # budget cameras, per node onvif users' reports).
    parser.add_argument("--no-snapshot", action="store_true")
    parser.add_argument("--snapshot-bytes", type=int, default=0, help="its picture's size")
    parser.add_argument("--hardware", default="EMU-1", help="the model its scopes name")
    parser.add_argument("--name", default="Câmera do Portão", help="the name its scopes give")
    # WS-Discovery lets a device wait up to APP_MAX_DELAY (500 ms) before it answers a Probe,
    # so a site's devices answer in another order each time (four runs of one site gave two
    # orders).
    parser.add_argument("--probe-delay", type=float, default=0,
                        help="seconds before it answers a Probe")
    # What a device may call itself: anything (a formula, a terminal's control sequence).
    parser.add_argument("--model", default="Câmera ONVIF", help="its GetDeviceInformation model")
    parser.add_argument("--bind", default="127.0.0.1", help="the address to serve on")
    # A camera alone on its own network (a laptop's second card, cabled to the cameras' switch):
    # it joins the discovery group on the card of its --bind address, and answers a Probe
    # multicast there as well as one sent to that address.
    parser.add_argument("--join-group", action="store_true")
    parser.add_argument("--http-port", type=int, default=0,
                        help="the port to serve on (0: any free one); clients that take only "
                             "an IP need 80")
    args = parser.parse_args()
    port_holder = [0]
    device = Device(args, port_holder)
    server = http.server.ThreadingHTTPServer((args.bind, args.http_port),
                                             make_handler(device))
    port_holder[0] = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    if args.discovery:
        threading.Thread(target=discovery_responder,
                         args=(device, port_holder[0], discovery_socket(device)),
                         daemon=True).start()
    print(port_holder[0], flush=True)
    sys.stdin.read()
    server.shutdown()
    # What it was asked, for the test to count: each operation and whether its login was right.
    try:
        print(json.dumps(device.requests), flush=True)
    except BrokenPipeError:
        pass  # nobody reads it


if __name__ == "__main__":
    main()
