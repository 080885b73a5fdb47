"""Network namespaces a test makes for itself (`ip netns`), linked by veth pairs: a computer and
the networks its cards are cabled to, so that multicast and LAN-looking addresses never reach
this machine's own network. Each is deleted when the test ends, with whatever runs in it."""
import os
import shutil
import subprocess
import tempfile


def ip(*words):
    return subprocess.run(["ip", *words], capture_output=True, text=True)


class Namespaces:
    def __init__(self, test):
        self.test = test
        self.prefix = f"rtspurl{os.getpid()}"

    def make(self, name):
        """A namespace with its loopback up; the test is skipped where none can be made."""
        full = self.prefix + name
        made = ip("netns", "add", full)
        if made.returncode != 0:
            self.test.skipTest("cannot create a network namespace here: " + made.stderr.strip())
        self.test.addCleanup(ip, "netns", "del", full)
        self.run("-n", full, "link", "set", "lo", "up")
        return full

    def cable(self, computer, card, card_address, network, *addresses):
        """A veth pair: `card` in `computer` with card_address ("192.168.1.10/24"), eth0 in
        `network` with each of `addresses`."""
        self.run("link", "add", card, "netns", computer, "type", "veth", "peer", "name", "eth0",
                 "netns", network)
        self.run("-n", computer, "addr", "add", card_address, "dev", card)
        self.run("-n", computer, "link", "set", card, "up")
        for address in addresses:
            self.run("-n", network, "addr", "add", address, "dev", "eth0")
        self.run("-n", network, "link", "set", "eth0", "up")

    def site(self, lan_addresses, laptop_address="10.56.0.1/24"):
        """A laptop whose card eth1 (laptop_address) is cabled to a site's network holding
        lan_addresses: the two namespaces, (laptop, lan). The test is skipped without `ip`."""
        import shutil
        if shutil.which("ip") is None:
            self.test.skipTest("no ip (Debian's iproute2)")
        laptop, lan = self.make("pc"), self.make("lan")
        self.cable(laptop, "eth1", laptop_address, lan, *lan_addresses)
        return laptop, lan

    def run(self, *words):
        done = ip(*words)
        self.test.assertEqual(done.returncode, 0, f"ip {' '.join(words)}: {done.stderr}")

    def start(self, namespace, command, **popen):
        """A process inside `namespace`, stopped (its standard input closed) when the test ends."""
        process = subprocess.Popen(["ip", "netns", "exec", namespace, *command],
                                   stdin=subprocess.PIPE, **popen)
        self.test.addCleanup(process.wait, 30)
        self.test.addCleanup(process.stdin.close)
        if process.stdout is not None:
            self.test.addCleanup(process.stdout.close)
        return process


def command_in(test, namespace, command):
    """rtspurl's command inside the namespace. Wine lists the cards in its own server's process:
    rtspurl.exe gets a prefix of its own (hard links but for the registry, which Wine rewrites),
    so that the server starts inside the namespace and never sees this machine's cards."""
    if not command[0].endswith("wine-run.py"):
        return command
    prefix = tempfile.mkdtemp(prefix="wine-prefix-ns-")
    test.addCleanup(shutil.rmtree, prefix, True)
    os.rmdir(prefix)
    subprocess.run(["cp", "-al", command[1], prefix], check=True)
    for name in os.listdir(prefix):
        if name.endswith(".reg"):
            os.unlink(os.path.join(prefix, name))
            shutil.copy2(os.path.join(command[1], name), os.path.join(prefix, name))
    test.addCleanup(subprocess.run, ["ip", "netns", "exec", namespace, "env",
                                     "WINEPREFIX=" + prefix, "wineserver", "-k"])
    return [command[0], prefix] + command[2:]
