#!/usr/bin/env python3
"""A device that answers its maker's own discovery, and UPnP's, as the published descriptions
say devices do: SADP (Hikvision: a ProbeMatch to the group's port 37020), DHIP (Dahua and
Intelbras: client.notifyDevInfo back to the asker), NETIP (Xiongmai: a reply broadcast to port
34569) and SSDP (a 200 OK back to the asker naming a description it serves over HTTP). It never
asks for a login, and counts the requests that bring one anyway.

Each quirk is a switch naming the report it models. Prints "ready" once listening; when its
standard input closes, "logins N" (the requests that carried credentials), then ends.

Usage: maker_discovery_emulator.py --bind IP --protocols sadp,dhip,netip,upnp [facts...]
"""
import argparse
import http.server
import json
import re
import select
import socket
import struct
import sys
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("--bind", required=True, help="the device's address")
parser.add_argument("--protocols", required=True, help="which searches it answers")
parser.add_argument("--model", default="DS-2CD2143G2-I")
parser.add_argument("--serial", default="DS-2CD2143G2-I20210101AAWRF00000001")
parser.add_argument("--mac", default="a4-14-37-00-00-01")
parser.add_argument("--vendor", default="")
parser.add_argument("--name", default="")
parser.add_argument("--channels", type=int, default=1)
parser.add_argument("--firmware", default="V5.7.3build 220112")
parser.add_argument("--not-activated", action="store_true",
                    help="a Hikvision device fresh from the factory (SADP Activated false)")
parser.add_argument("--sadp-unicast", action="store_true",
                    help="the ProbeMatch back to the asker instead of the group")
parser.add_argument("--netip-unicast", action="store_true",
                    help="the NETIP reply back to the asker instead of broadcast")
parser.add_argument("--http-port", type=int, default=0, help="where its description is served")
parser.add_argument("--endless-description", action="store_true",
                    help="a description that trickles without end (a rogue or hung web server)")
parser.add_argument("--upnp-location", default="",
                    help="a LOCATION on another host (a rogue reply pointing elsewhere)")
ARGS = parser.parse_args()
PROTOCOLS = set(ARGS.protocols.split(","))
LOGINS = 0
LOCK = threading.Lock()


def counted_login():
    global LOGINS
    with LOCK:
        LOGINS += 1


def udp(port, group=None, broadcast=False):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if broadcast:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("", port))
    if group:
        s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                     socket.inet_aton(group) + socket.inet_aton(ARGS.bind))
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(ARGS.bind))
    return s


def replier():
    """Replies leave from the device's own address, whichever socket heard the search: several
    devices of a test share one network namespace."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(ARGS.bind))
    s.bind((ARGS.bind, 0))
    return s


def sadp(s, data, sender):
    text = data.decode("utf-8", "replace")
    uuid = re.search(r"<Uuid>([^<]*)</Uuid>", text)
    if "<Probe>" not in text or "<Types>inquiry</Types>" not in text or not uuid:
        return
    reply = (f'<?xml version="1.0" encoding="UTF-8" ?>\r\n<ProbeMatch>\r\n'
             f"<Uuid>{uuid.group(1)}</Uuid>\r\n<Types>inquiry</Types>\r\n"
             f"<DeviceType>138153</DeviceType>\r\n"
             f"<DeviceDescription>{ARGS.model}</DeviceDescription>\r\n"
             f"<DeviceSN>{ARGS.serial}</DeviceSN>\r\n<CommandPort>8000</CommandPort>\r\n"
             f"<HttpPort>80</HttpPort>\r\n<MAC>{ARGS.mac}</MAC>\r\n"
             f"<IPv4Address>{ARGS.bind}</IPv4Address>\r\n"
             f"<IPv4SubnetMask>255.255.255.0</IPv4SubnetMask>\r\n"
             f"<AnalogChannelNum>0</AnalogChannelNum>\r\n"
             f"<DigitalChannelNum>{ARGS.channels}</DigitalChannelNum>\r\n"
             f"<SoftwareVersion>{ARGS.firmware}</SoftwareVersion>\r\n"
             f"<Activated>{'false' if ARGS.not_activated else 'true'}</Activated>\r\n"
             f"</ProbeMatch>\r\n").encode()
    s.sendto(reply, sender if ARGS.sadp_unicast else ("239.255.255.250", 37020))


def dhip(s, data, sender):
    if len(data) < 32 or data[4:8] != b"DHIP" or b"DHDiscover.search" not in data:
        return
    body = json.dumps({"mac": ARGS.mac, "method": "client.notifyDevInfo", "params": {
        "deviceInfo": {"DeviceClass": "IPC", "DeviceType": ARGS.model, "SerialNo": ARGS.serial,
                       "Vendor": ARGS.vendor or "Dahua", "Version": ARGS.firmware,
                       "MachineName": ARGS.name, "HttpPort": 80, "Port": 37777,
                       "VideoInputChannels": ARGS.channels,
                       "IPv4Address": {"IPAddress": ARGS.bind, "SubnetMask": "255.255.255.0",
                                       "DhcpEnable": False}}}}).encode()
    s.sendto(struct.pack("<I4sIIIIII", 32, b"DHIP", 0, 0, len(body), 0, len(body), 0) + body,
             sender)


def netip(s, data, sender):
    if len(data) < 20 or data[0] != 0xFF or struct.unpack_from("<H", data, 14)[0] != 1530:
        return
    word = struct.unpack("<I", socket.inet_aton(ARGS.bind))[0]
    body = json.dumps({"Name": "NetWork.NetCommon", "NetWork.NetCommon": {
        "HostIP": f"0x{word:08X}", "HostName": ARGS.name, "SN": ARGS.serial,
        "MAC": ARGS.mac.replace("-", ":"), "ChannelNum": ARGS.channels, "HttpPort": 80,
        "TCPPort": 34567, "Version": ARGS.firmware}, "Ret": 100}).encode() + b"\n\0"
    reply = struct.pack("<BBHIIBBHI", 0xFF, 1, 0, 0, 0, 0, 0, 1531, len(body)) + body
    s.sendto(reply, sender if ARGS.netip_unicast else ("255.255.255.255", 34569))


class Description(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.headers.get("Authorization"):
            counted_login()
        body = (f'<?xml version="1.0"?>\n<root xmlns="urn:schemas-upnp-org:device-1-0">'
                f"<specVersion><major>1</major><minor>0</minor></specVersion><device>"
                f"<deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>"
                f"<friendlyName>{ARGS.name}</friendlyName>"
                f"<manufacturer>{ARGS.vendor}</manufacturer><modelName>{ARGS.model}</modelName>"
                f"<serialNumber>{ARGS.serial}</serialNumber><UDN>uuid:{ARGS.serial}</UDN>"
                f"</device></root>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        if ARGS.endless_description:
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def upnp(s, data, sender, http_port):
    if not data.startswith(b"M-SEARCH") or b"ssdp:discover" not in data:
        return
    location = ARGS.upnp_location or f"http://{ARGS.bind}:{http_port}/desc.xml"
    s.sendto((f"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: {location}"
              f"\r\nSERVER: Linux/3.10, UPnP/1.0, Emulador\r\nST: upnp:rootdevice\r\n"
              f"USN: uuid:{ARGS.serial}::upnp:rootdevice\r\n\r\n").encode(), sender)


def main():
    out = replier()
    handlers = {}
    if "sadp" in PROTOCOLS:
        handlers[udp(37020, "239.255.255.250")] = sadp
    if "dhip" in PROTOCOLS:
        handlers[udp(37810, "239.255.255.251")] = dhip
    if "netip" in PROTOCOLS:
        handlers[udp(34569, broadcast=True)] = netip
    if "upnp" in PROTOCOLS:
        server = http.server.ThreadingHTTPServer((ARGS.bind, ARGS.http_port), Description)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]
        handlers[udp(1900, "239.255.255.250")] = lambda s, d, a: upnp(s, d, a, port)
    print("ready", flush=True)
    while True:
        ready, _, _ = select.select(list(handlers) + [sys.stdin], [], [])
        if sys.stdin in ready and not sys.stdin.readline():
            break
        for s in ready:
            if s is sys.stdin:
                continue
            data, sender = s.recvfrom(65535)
            if sender[0] == ARGS.bind:
                continue  # its own reply, back from the group or the broadcast
            handlers[s](out, data, sender)
    try:
        print(f"logins {LOGINS}", flush=True)
    except BrokenPipeError:  # nobody asked
        pass


main()
