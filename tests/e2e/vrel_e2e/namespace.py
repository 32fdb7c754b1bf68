"""Network and mount namespace of one case: re-exec inside it, bring the network up, bind files."""

import os
import subprocess
import sys
from pathlib import Path

INSIDE_MARK = "VREL_E2E_INSIDE_NAMESPACE"

# A documentation-range address that only exists inside the namespace. GLib's resolver asks for
# addresses the host can reach (AI_ADDRCONFIG), so with only loopback configured it would ignore
# the names of /etc/hosts; an interface with an address of its own avoids that.
TEST_HOST_ADDRESS = "192.0.2.10"
TEST_PREFIX = 24


def ensure_inside_namespace():
    """Re-executes the running script inside fresh network and mount namespaces, once."""
    if os.environ.get(INSIDE_MARK) == "1":
        return
    command = ["unshare", "--net", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        # Unprivileged runs get a user namespace in which they are root.
        command.append("--map-root-user")
    command += ["--", sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:]]
    env = dict(os.environ, **{INSIDE_MARK: "1"})
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvpe(command[0], command, env)


def take_int_option(name, default):
    """A script's own option `name N`, taken out of the arguments before the case harness reads
    them. Call it after ensure_inside_namespace(), so that the run inside still sees it."""
    if name not in sys.argv:
        return default
    index = sys.argv.index(name)
    value = int(sys.argv[index + 1])
    del sys.argv[index:index + 2]
    return value


def _ip(*args, check=True):
    return subprocess.run(["ip", *args], check=check, capture_output=True, text=True)


def bring_up_network():
    """Loopback up, plus one interface holding TEST_HOST_ADDRESS. Returns the interface's name."""
    _ip("link", "set", "lo", "up")
    # A dummy interface where the kernel offers one; otherwise one end of a veth pair.
    if _ip("link", "add", "vq0", "type", "dummy", check=False).returncode == 0:
        interface = "vq0"
    else:
        _ip("link", "add", "vq0", "type", "veth", "peer", "name", "vq1")
        _ip("link", "set", "vq1", "up")
        interface = "vq0"
    _ip("addr", "add", f"{TEST_HOST_ADDRESS}/{TEST_PREFIX}", "dev", interface)
    _ip("link", "set", interface, "up")
    return interface


def bind_file(source, target):
    """Bind-mounts a file over another one; visible only inside this mount namespace."""
    subprocess.run(["mount", "--bind", str(source), str(target)], check=True)


def private_x_server_folders(root):
    """Gives this namespace's X server folders of its own.

    Every Xvfb in a network namespace of its own takes display :0, since it sees no other
    server's abstract socket. They would all replace the socket file /tmp/.X11-unix/X0 and write
    their compiled keymap to the same /var/lib/xkb/server-0.xkm, and a server that reads another
    one's half-written keymap fails to start ("XKB: Failed to compile keymap")."""
    sockets = Path("/tmp/.X11-unix")
    sockets.mkdir(mode=0o1777, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", str(sockets)], check=True)
    keymaps = Path("/var/lib/xkb")
    if keymaps.is_dir():
        private = root / "xkb"
        private.mkdir()
        subprocess.run(["mount", "--bind", str(private), str(keymaps)], check=True)


def write_hosts(path, names, address=TEST_HOST_ADDRESS):
    lines = ["127.0.0.1 localhost", "::1 localhost ip6-localhost ip6-loopback"]
    lines += [f"{address} {name}" for name in names]
    path.write_text("\n".join(lines) + "\n")
