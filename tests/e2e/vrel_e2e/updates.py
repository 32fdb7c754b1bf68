"""Updates as the maker publishes them and as a person meets them.

The update cases run a copy of the program built with a test key (vrel-quivra-testkey): the same
program as released, except that it trusts the key whose secret half the build folder holds
(VREL_E2E_UPDATE_SECRET_KEY). The copy sits in a folder of the case, so that installing an update
may replace it. Packages are ZIP archives signed with the `minisign` command; the double at
www.vrel.com.br serves the manifest and the packages. What they install is the probe
(VREL_E2E_UPDATE_PROBE, tests/update/started_probe.c): a real program of this machine that writes
down the file it was started from and its arguments.

    kit = UpdateKit(world)
    kit.publish("1.0.4", kit.package())
    app = kit.start("first", "two words")
"""

import base64
import contextlib
import hashlib
import io
import json
import os
import shutil
import stat
import struct
import subprocess
import threading
import time
import zipfile
from pathlib import Path

from .case import WINDOW_TITLE, CaseFailure, expect
from . import images
from .certs import make_certificates
from .doubles import QUIVRA_HOST, REPORT_PATH, UPDATE_HOST, Answer, HttpsDouble
from .processes import wait_until

MANIFEST_PATH = "/downloads/windows/stable.json"
PACKAGE_PATH = "/downloads/windows/vrel-quivra-1.0.4.zip"
PACKAGE_URL = f"https://{UPDATE_HOST}{PACKAGE_PATH}"

QUESTION_TITLE = "Atualização Vrel Quivra"
MESSAGE_TITLE = "Vrel Quivra — Atualizações"
DOWNLOADING_TITLE = "Vrel Quivra — Baixando atualização…"

CHECK_FAILED = ("Não foi possível verificar a versão. Confira sua conexão e tente novamente "
                "pelo menu Aplicativo.")
INSTALL_FAILED = ("A atualização não foi instalada. Download ou assinatura inválida. A versão atual "
                  "foi preservada.")
NO_UPDATE = "Você está na versão atual."
ALREADY_RUNNING = "Uma verificação ou atualização já está em andamento."

# The silent check starts this long after the first page reported ready.
SILENT_DELAY = 5.0


def _minisign(*args):
    result = subprocess.run(["minisign", *map(str, args)], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=30)
    if result.returncode != 0:
        raise CaseFailure(f"minisign {args[0]} failed: {result.stderr.strip()}")


class UpdateKit:
    def __init__(self, world):
        self.world = world
        secret = os.environ.get("VREL_E2E_UPDATE_SECRET_KEY")
        expect(secret and Path(secret).is_file(), "VREL_E2E_UPDATE_SECRET_KEY names no minisign secret key")
        self.secret_key = Path(secret)
        probe = os.environ.get("VREL_E2E_UPDATE_PROBE")
        expect(probe and Path(probe).is_file(), "VREL_E2E_UPDATE_PROBE names no probe program")
        self.probe = Path(probe)
        self.folder = world.root / "updates"
        self.folder.mkdir()
        # The program's own folder, as an installation in the user's home would have it.
        self.program_dir = world.root / "program"
        self.program_dir.mkdir()
        self.program = self.program_dir / "vrel-quivra"
        shutil.copy2(world.binary, self.program)
        world.binary = self.program
        self.original_digest = self.digest()
        self.starts = world.root / "started-by-update"
        self.starts.mkdir()
        self._untrusted = None

    # The program file.
    def digest(self):
        return hashlib.sha256(self.program.read_bytes()).hexdigest()

    def expect_program_unchanged(self, label):
        expect(self.digest() == self.original_digest, f"{label}: the program file was changed")
        expect(sorted(p.name for p in self.program_dir.iterdir()) == ["vrel-quivra"],
               f"{label}: the program folder holds {sorted(p.name for p in self.program_dir.iterdir())}")

    def start(self, *args):
        # The program hands its environment on to the program it starts: the probe finds its folder.
        return self.world.start_desktop(*args, env={"VREL_E2E_UPDATE_STARTS": str(self.starts)})

    # What an update installs: the probe, a program that writes down how it was started.
    def new_program(self):
        return self.probe.read_bytes()

    def other_processor_program(self):
        """The probe, marked as a program for another processor."""
        data = bytearray(self.new_program())
        order = "<" if data[5] == 1 else ">"
        machine = struct.unpack_from(order + "H", data, 18)[0]
        struct.pack_into(order + "H", data, 18, 62 if machine == 183 else 183)  # x86-64, AArch64
        return bytes(data)

    def started_runs(self):
        """(program file, arguments) of every start of the new program so far."""
        runs = []
        for report in sorted(self.starts.iterdir()):
            if not report.name.startswith("."):
                lines = report.read_text().splitlines()
                runs.append((lines[0], lines[1:]))
        return runs

    def started_arguments(self, timeout=20.0):
        """The arguments of the one start of the new program, from the program file; None if it
        did not start."""
        if not wait_until(self.started_runs, timeout):
            return None
        runs = self.started_runs()
        expect(len(runs) == 1, f"the new program started {len(runs)} times: {runs}")
        program, arguments = runs[0]
        expect(program == str(self.program), f"the new program ran from {program!r}, not the program file")
        return arguments

    def package(self, entries=None):
        """A ZIP archive; entries: (name, bytes, mode) triples, by default the new program alone,
        or (name, bytes, mode, made_by, dos_attributes). made_by is the system that made the
        entry (3, Unix, unless given); the mode fills the upper half of its external attributes,
        dos_attributes the lower. A mode with S_IFLNK marks a symbolic link whose target is the
        bytes."""
        if entries is None:
            entries = [("vrel-quivra", self.new_program(), stat.S_IFREG | 0o755)]
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data, mode, *made in entries:
                made_by, dos_attributes = made if made else (3, 0)
                info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
                info.create_system = made_by
                info.external_attr = (mode << 16) | dos_attributes
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data)
        return out.getvalue()

    def other_key(self):
        """A key pair made now, that the program does not trust."""
        folder = self.folder / "stranger"
        if not (folder / "update.key").exists():
            folder.mkdir()
            _minisign("-G", "-W", "-p", folder / "update.pub", "-s", folder / "update.key")
        return folder / "update.key"

    def sign(self, data, comment="version:1.0.4", key=None, legacy=False):
        """The base64 of the minisign signature file of data, as the manifest carries it."""
        stamp = f"{time.monotonic_ns()}"
        source = self.folder / f"signed-{stamp}"
        source.write_bytes(data)
        signature = self.folder / f"signed-{stamp}.minisig"
        _minisign("-S", *(["-l"] if legacy else []), "-s", key or self.secret_key, "-m", source,
                  "-x", signature, "-t", comment)
        return base64.b64encode(signature.read_bytes()).decode()

    # The double.
    def route_manifest(self, body, status=200, headers=()):
        if isinstance(body, dict):
            body = json.dumps(body).encode()
        self.world.double.route(UPDATE_HOST, MANIFEST_PATH,
                                Answer(status, body, "application/json", headers))

    def publish(self, version, package, signature=None, url=PACKAGE_URL, hold=None):
        """A manifest that offers the package as the given version, signed for it unless a
        signature is given; the package is served at PACKAGE_PATH."""
        if signature is None:
            signature = self.sign(package, f"timestamp:1765700000\tfile:vrel-quivra.zip\tversion:{version}")
        self.route_manifest({"version": version, "url": url, "signature": signature, "notes": "Testes"})
        self.world.double.route(UPDATE_HOST, PACKAGE_PATH,
                                Answer(200, package, "application/zip", hold=hold))

    def manifest_requests(self):
        return [r for r in self.world.double.requests(UPDATE_HOST) if r.path.split("?")[0] == MANIFEST_PATH]

    def package_requests(self):
        return [r for r in self.world.double.requests(UPDATE_HOST) if r.path.split("?")[0] == PACKAGE_PATH]

    def untrusted_double(self, stack):
        """A double on port 8443 whose certificate no authority of the system signed."""
        if self._untrusted is None:
            certificates = make_certificates(self.world.root / "untrusted-pki", (UPDATE_HOST,))
            self._untrusted = stack.enter_context(HttpsDouble(certificates, port=8443))
        return self._untrusted

    @contextlib.contextmanager
    def _program_folder_remounted(self, options):
        folder = str(self.program_dir)
        subprocess.run(["mount", "--bind", folder, folder], check=True)
        try:
            subprocess.run(["mount", "-o", f"remount,bind,{options}", folder], check=True)
            yield
        finally:
            subprocess.run(["umount", folder], check=True)

    def read_only_program_folder(self):
        """The program folder on a read-only mount, as a system-wide installation is to a user."""
        return self._program_folder_remounted("ro")

    def unstartable_program_folder(self):
        """The program folder on a mount from which no program may start (noexec), as an
        administrator may remount a home folder while the program runs: an update can be written
        there, and the new program file then cannot be started, whatever it holds."""
        return self._program_folder_remounted("noexec")


# The dialogs. Without a window manager every dialog sits at the top left corner, the newest on
# top; the question's two buttons share its bottom row, "Agora não" on the left, "Instalar" on the
# right.

def wait_question(world, timeout=20.0):
    found = world.x.wait_for_windows(QUESTION_TITLE, 1, timeout)
    expect(found and len(found) == 1, f"one question titled {QUESTION_TITLE!r} expected, found {found}")
    return found[0]


def answer_question(world, question, accept):
    geometry = world.x.geometry(question)
    x = geometry.x + geometry.width * (3 if accept else 1) // 4
    y = geometry.y + geometry.height - 14
    # xdotool's synchronous move waits for the pointer to move: it must start somewhere else.
    world.x.move_pointer(x - 7, y)
    world.x.click(x, y)
    expect(world.x.wait_until_gone(question), "the question stayed open after its button was clicked")


def messages(world):
    return world.x.find_windows(MESSAGE_TITLE)


def wait_message(world, known=(), timeout=20.0):
    """A message dialog that was not open before (not among known)."""
    found = wait_until(lambda: [w for w in messages(world) if w not in known], timeout)
    expect(found, f"no message dialog titled {MESSAGE_TITLE!r} appeared")
    expect(len(found) == 1, f"one new message dialog expected, found {len(found)}")
    return found[0]


def close_message(world, dialog):
    world.x.request_close(dialog)
    expect(world.x.wait_until_gone(dialog), "the message dialog did not close")


def main_window(world):
    """The main window, whatever its title shows now."""
    for title in (WINDOW_TITLE, DOWNLOADING_TITLE):
        found = world.x.find_windows(title)
        if found:
            return found[0]
    return None


def expect_main_title(world, title, label, timeout=10.0):
    expect(wait_until(lambda: world.x.find_windows(title), timeout),
           f"{label}: the main window is not titled {title!r}")


def page_loaded_at(world):
    """When the double received the first "loaded" report of the web system's page: the page
    reports ready (desktop_ready) as it starts."""
    for request in world.double.requests(QUIVRA_HOST):
        if request.path.startswith(REPORT_PATH) and request.json().get("kind") == "loaded":
            return request.at
    raise CaseFailure("the web system's page never reported that it loaded")


class Refusal:
    """One way an update is refused: arrange(kit) publishes it; asks: whether the question comes
    first (the check found a newer version); text: what the person is told."""

    def __init__(self, name, arrange, asks, text):
        self.name = name
        self.arrange = arrange
        self.asks = asks
        self.text = text


def expect_silent_refusal(world, kit, app, refusal, web):
    """The silent check of a fresh run meets the refusal: the question when it found a version,
    then one standard-error line with the text and no dialog."""
    refusal.arrange(kit)
    expect(web.wait("loaded", timeout=40), "the web system's page never loaded in the tab")
    if refusal.asks:
        answer_question(world, wait_question(world, timeout=SILENT_DELAY + 20), accept=True)
    line = f"[Vrel Quivra] {refusal.text}\n"
    expect(wait_until(lambda: line in app.output(), SILENT_DELAY + 20),
           f"silent {refusal.name}: no line {line!r} on standard error: {app.output()!r}")
    expect(not messages(world), f"silent {refusal.name}: a dialog was shown")
    expect_main_title(world, WINDOW_TITLE, f"silent {refusal.name}")
    kit.expect_program_unchanged(f"silent {refusal.name}")


def expect_visible_refusal(world, kit, app, refusal, web):
    """A check asked for by the page meets the refusal: the question when it found a version
    ("Instalar" is clicked), then a message dialog with the text; the program file and the title
    are as before and the program runs on."""
    refusal.arrange(kit)
    answer = web.invoke("check_desktop_update")
    expect(answer and answer.get("ok") and answer.get("value") is None,
           f"{refusal.name}: check_desktop_update answered {answer}")
    if refusal.asks:
        answer_question(world, wait_question(world), accept=True)
    dialog = wait_message(world, timeout=30)
    expect(not world.x.find_windows(QUESTION_TITLE),
           f"{refusal.name}: a question was asked although no newer version was offered")
    expect_message_text(world, dialog, refusal.text, refusal.name)
    expect_main_title(world, WINDOW_TITLE, refusal.name)
    kit.expect_program_unchanged(refusal.name)
    expect(app.running(), f"{refusal.name}: the program ended")
    close_message(world, dialog)


REFERENCE_PYTHON = "/usr/bin/python3"
REFERENCE_SCRIPT = Path(__file__).resolve().parent / "reference_dialog.py"
REFERENCE_TITLE = "Vrel Quivra — Referência"


def _window_image(world, window):
    """The window's own pixels (it must be on top), without a whole-screen screenshot."""
    result = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=world.env,
                            capture_output=True, check=True, timeout=30)
    return images._read_ppm(result.stdout)


def _drawn_image(world, window, timeout=10.0):
    """The window's pixels once two captures in a row agree: it has finished drawing."""
    deadline = time.monotonic() + timeout
    last = _window_image(world, window)
    while True:
        time.sleep(0.1)
        current = _window_image(world, window)
        if current == last or time.monotonic() > deadline:
            return current
        last = current


def expect_message_text(world, dialog, text, label):
    """The program's message dialog shows exactly `text`: it looks, pixel for pixel, like a
    reference dialog with that text drawn by the same GTK. The dialog must be the topmost window."""
    label = label.replace(" ", "-").replace(",", "")
    shown = _drawn_image(world, dialog)
    reference = subprocess.Popen([REFERENCE_PYTHON, str(REFERENCE_SCRIPT), "error", text],
                                 env=world.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        expect(reference.stdout.readline().strip() == "shown", f"{label}: the reference dialog did not show")
        window = world.x.wait_for_window(REFERENCE_TITLE)
        expect(window and not isinstance(window, list), f"{label}: the reference dialog has no window")
        expected = _drawn_image(world, window)
    finally:
        reference.kill()
        reference.wait()
    if shown != expected:
        shown.save_png(world.artifacts / f"{label}-dialog.png")
        expected.save_png(world.artifacts / f"{label}-reference.png")
        raise CaseFailure(f"{label}: the message dialog does not show {text!r} (see {label}-dialog.png and "
                          f"{label}-reference.png)")
