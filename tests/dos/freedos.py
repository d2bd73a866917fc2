#!/usr/bin/env python3
"""The DOS programs on a real DOS kernel: the FreeDOS boot floppy in qemu-system-i386, headless.

  freedos.py boot WORK_DIR            every file of WORK_DIR onto a disk of our own, one boot that
                                      runs RUN.BAT, the files back into WORK_DIR (for run_cases)
  freedos.py break PROGRAM_DIR WORK_DIR NAME console|file
                                      Ctrl-C at moments across runs of NAME /? typed at the prompt
  freedos.py critical PROGRAM_DIR WORK_DIR NAME
                                      NAME /? > B:\\OUT.TXT, the medium in B: write-protected once
                                      the shell has opened the file: the program's own INT 24h answer

The floppy is FREEDOS_FLOPPY, else ../shared/freedos/freedos-boot-1440k.img from the tree's root;
without it each command says so and exits 77 (skipped). How the boot is made: FREEDOS.TXT here.
"""
import ctypes
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BOOT_SECONDS = 300
FLOPPY = os.environ.get("FREEDOS_FLOPPY", os.path.join(ROOT, "..", "shared", "freedos", "freedos-boot-1440k.img"))
SKIPPED = 77

# The disk: 32 cylinders of 16 heads and 63 sectors, one FAT partition from the second track on,
# the layout qemu's BIOS reports for a disk of this size.
HEADS, SECTORS = 16, 63
TOTAL = 32 * HEADS * SECTORS
START = SECTORS
OFFSET = START * 512

# QEXIT.COM: flush DOS's buffers (INT 21h 0Dh), then end qemu through its debug-exit port.
QEXIT = bytes.fromhex("b40dcd21b000e6f4ebfe")
# ROWS50.COM: text mode 3 with the 8x8 font, 50 rows, so that the longest help fits on one screen.
ROWS50 = bytes.fromhex("b80300cd10b81211b300cd10b8004ccd21")


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def need_floppy():
    if not os.path.isfile(FLOPPY):
        print("skipped: no FreeDOS floppy at " + os.path.normpath(FLOPPY))
        sys.exit(SKIPPED)


def die_with_us():
    """In the child before qemu starts: qemu ends with this script, even when a time-out kills it."""
    ctypes.CDLL(None).prctl(1, 9)  # PR_SET_PDEATHSIG, SIGKILL


def note(text):
    print(text, file=sys.stderr, flush=True)


def run(*words):
    subprocess.run(words, check=True, stdout=subprocess.DEVNULL)


def chs(lba):
    cylinder, head, sector = lba // (HEADS * SECTORS), lba // SECTORS % HEADS, lba % SECTORS + 1
    return bytes([head, (cylinder >> 2 & 0xC0) | sector, cylinder & 0xFF])


def make_disk(path, files):
    """An MBR with one FAT partition, formatted by mformat (mkfs.fat's volumes make this kernel fail
    every write), holding files (name -> bytes or a path)."""
    mbr = bytearray(512)
    mbr[446:462] = b"\x80" + chs(START) + b"\x06" + chs(TOTAL - 1) + struct.pack("<II", START, TOTAL - START)
    mbr[510:512] = b"\x55\xaa"
    with open(path, "wb") as disk:
        disk.write(mbr)
        disk.truncate(TOTAL * 512)
    image = "%s@@%d" % (path, OFFSET)
    run("mformat", "-i", image, "-T", str(TOTAL - START), "-h", str(HEADS), "-s", str(SECTORS), "-H", str(START), "::")
    put_files(image, files)


def put_files(image, files):
    staging = image.split("@@")[0] + ".in"
    os.makedirs(staging, exist_ok=True)
    for name, content in files.items():
        target = os.path.join(staging, name)
        if isinstance(content, bytes):
            with open(target, "wb") as f:
                f.write(content)
        else:
            shutil.copyfile(content, target)
        run("mcopy", "-o", "-i", image, target, "::" + name)
    shutil.rmtree(staging)


def get_files(image, directory):
    """Every file of the disk's root into directory."""
    listing = subprocess.run(["mdir", "-b", "-i", image, "::"], check=True, capture_output=True, text=True).stdout
    for line in listing.split():
        name = line.split("/")[-1]
        if name:
            run("mcopy", "-n", "-o", "-i", image, "::" + name, os.path.join(directory, name))


def make_floppy(path, autoexec):
    """The boot floppy, copied, its AUTOEXEC.BAT replaced; the original stays as it is."""
    shutil.copyfile(FLOPPY, path)
    os.chmod(path, 0o644)
    source = path + ".bat"
    with open(source, "wb") as f:
        f.write(autoexec.replace("\n", "\r\n").encode())
    run("mcopy", "-o", "-i", path, source, "::AUTOEXEC.BAT")
    os.remove(source)


def qemu_words(work, floppy, disk, extra=()):
    return ["qemu-system-i386", "-display", "none", "-net", "none", "-rtc", "base=localtime",
            "-drive", "file=%s,if=floppy,index=0,format=raw" % floppy,
            "-drive", "file=%s,if=ide,index=0,format=raw" % disk, "-boot", "a",
            "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"] + list(extra)


def boot(work):
    """run_cases's runner: RUN.BAT and all it needs from work, in one bounded boot."""
    need_floppy()
    scratch = work.rstrip("/") + ".boot"
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    files = {name: os.path.join(work, name) for name in os.listdir(work) if os.path.isfile(os.path.join(work, name))}
    files["QEXIT.COM"] = QEXIT
    disk, floppy = os.path.join(scratch, "disk.img"), os.path.join(scratch, "floppy.img")
    make_disk(disk, files)
    make_floppy(floppy, "@ECHO OFF\nC:\nCALL RUN.BAT\nQEXIT\n")
    try:
        # The debug-exit port ends qemu with status 1 (the value 0, shifted, plus one).
        status = subprocess.run(qemu_words(scratch, floppy, disk), timeout=400, stderr=subprocess.DEVNULL,
                                preexec_fn=die_with_us).returncode
    except subprocess.TimeoutExpired:
        fail("the FreeDOS boot did not end within 400 s")
    if status != 1:
        fail("qemu ended with status %d" % status)
    get_files("%s@@%d" % (disk, OFFSET), work)
    shutil.rmtree(scratch)


class Monitor:
    """qemu's human monitor on a Unix socket: keys in, the text screen out."""

    KEYS = {" ": "spc", "/": "slash", "?": "shift-slash", ".": "dot", ">": "shift-dot", ":": "shift-semicolon",
            "\\": "backslash"}

    def __init__(self, path, process):
        self.process = process
        self.socket = socket.socket(socket.AF_UNIX)
        for _ in range(200):
            try:
                self.socket.connect(path)
                break
            except OSError:
                time.sleep(0.05)
        # A name relative to qemu's folder: the monitor reads "8000 /tmp" as a division.
        self.screen_file = os.path.join(os.path.dirname(path), "screen.bin")
        self.reply()

    def reply(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.socket.recv(65536)
            if not chunk:
                raise EOFError("qemu's monitor closed")
            data += chunk
        return data

    def command(self, text):
        self.socket.sendall(text.encode() + b"\n")
        return self.reply()

    def key(self, name, hold_ms=5):
        self.command("sendkey %s %d" % (name, hold_ms))

    def type(self, text):
        for c in text:
            self.key(self.KEYS.get(c, c.lower()))

    def screen(self):
        """The 80x50 text screen, one string per row, trailing blanks dropped (code page 437)."""
        self.command("pmemsave 0xb8000 8000 screen.bin")
        with open(self.screen_file, "rb") as f:
            cells = f.read()
        return [cells[row * 160:row * 160 + 160:2].decode("cp437").rstrip() for row in range(50)]

    def wait(self, predicate, seconds, poll=0.002):
        end = time.time() + seconds
        while time.time() < end:
            rows = self.screen()
            if predicate(rows):
                return rows
            time.sleep(poll)
        return None


def halted(rows):
    return any("System halted" in row for row in rows)


def prompt_at(rows, first):
    """The row where the last prompt at or below first begins, or None. A break typed while the
    shell writes its prompt shows inside it ("C:\\^C", then ">" on the next row); one typed at the
    prompt shows after it, and the prompt waits on."""
    found = None
    for i in range(first, len(rows)):
        row = rows[i]
        piece = row[:-2] if row.endswith("^C") else None
        if row in ("C:\\>", "C:\\>^C"):
            found = i
        elif piece and i + 1 < len(rows) and piece + rows[i + 1] == "C:\\>":
            found = i
    return found


class Session:
    """One boot kept at the prompt: the programs, E.BAT (shows the errorlevel) and ROWS50.COM on C:."""

    def __init__(self, work, programs, autoexec_lines, drives=()):
        self.work = work
        self.drives = list(drives)
        os.makedirs(work, exist_ok=True)
        self.disk, self.floppy = os.path.join(work, "disk.img"), os.path.join(work, "floppy.img")
        level = ("@ECHO OFF\nIF ERRORLEVEL 255 ECHO LEVEL 255\nIF NOT ERRORLEVEL 1 ECHO LEVEL 0\n"
                 "IF ERRORLEVEL 1 IF NOT ERRORLEVEL 255 ECHO LEVEL OTHER\n").replace("\n", "\r\n").encode()
        critical = b"@ECHO OFF\r\nIF ERRORLEVEL 150 IF NOT ERRORLEVEL 151 ECHO LEVEL 150\r\n"
        files = {"E.BAT": level, "E150.BAT": critical, "ROWS50.COM": ROWS50, "QEXIT.COM": QEXIT}
        for name in ("PRENDIVA.COM", "SELKOMAR.COM"):
            files[name] = os.path.join(programs, name)
        make_disk(self.disk, files)
        make_floppy(self.floppy, "@ECHO OFF\nC:\nROWS50\n" + "".join(line + "\n" for line in autoexec_lines))
        self.socket_path = os.path.join(work, "monitor")
        self.start([])

    def start(self, extra):
        if os.path.exists(self.socket_path):
            os.remove(self.socket_path)
        words = qemu_words(self.work, self.floppy, self.disk,
                           ["-monitor", "unix:%s,server,nowait" % self.socket_path] + self.drives + list(extra))
        self.process = subprocess.Popen(words, cwd=self.work, stderr=subprocess.DEVNULL, preexec_fn=die_with_us)
        self.monitor = Monitor(self.socket_path, self.process)
        # A boot takes seconds; each look at the screen holds up the emulated PC a moment, so a
        # starved one is looked at less often, and far longer than a boot on a loaded machine.
        if not self.monitor.wait(lambda rows: prompt_at(rows, 0) is not None, BOOT_SECONDS, 0.05):
            fail("no prompt within %d s of the boot" % BOOT_SECONDS)

    def reset(self):
        self.monitor.command("system_reset")
        if not self.monitor.wait(lambda rows: prompt_at(rows, 0) is not None and not halted(rows), BOOT_SECONDS, 0.05):
            fail("no prompt within %d s of a reset" % BOOT_SECONDS)

    def clear(self):
        """The prompt on row 1 of an empty screen: ROWS50 sets the mode again, which clears all 50
        rows (CLS clears 25)."""
        for _ in range(6):
            self.monitor.key("esc")
            self.monitor.type("rows50")
            self.monitor.key("ret")
            if self.monitor.wait(lambda rows: rows[1] == "C:\\>" and not any(rows[2:]) and not rows[0], 3):
                return
        fail("the screen would not clear: " + repr(self.monitor.screen()[:4]))

    def typed(self, line):
        """The line typed at a clear prompt, not yet entered."""
        for _ in range(6):
            self.clear()
            self.monitor.type(line)
            if self.monitor.wait(lambda rows: rows[1].lower() == ("C:\\>" + line).lower(), 2):
                return
        fail("could not type " + line)

    def level(self, batch="e", shown=("LEVEL 255", "LEVEL 0", "LEVEL OTHER")):
        """The errorlevel, as E.BAT shows it, typed at the prompt the run left (ROWS50 would set it).
        FreeCOM drops the line typed next after a break it took, so E may need typing again."""
        # Whole rows: one being written may show "LEVEL 25".
        for _ in range(3):
            self.monitor.key("esc")
            self.monitor.type(batch)
            self.monitor.key("ret", 1)
            rows = self.monitor.wait(lambda rows: any(row in shown for row in rows[2:]), 10)
            if rows:
                return next(row[6:] for row in rows[2:] if row in shown)
        return "none shown"

    def stop(self):
        """QEXIT: DOS writes its buffers, then qemu ends; the disk is then complete."""
        self.typed("qexit")
        self.monitor.key("ret", 1)
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("qemu did not end after QEXIT")
        return "%s@@%d" % (self.disk, OFFSET)


def region(rows):
    """The rows between the typed command (row 1) and the prompt that follows, or None."""
    prompt = prompt_at(rows, 2)
    return None if prompt is None else rows[2:prompt]


def judge_screen(rows, reference, level):
    """What one console run showed against the run without a break: '' when sound, else why not."""
    shown = region(rows)
    if shown is None:
        return "no prompt came back"
    breaks = [i for i, row in enumerate(shown) if row.endswith("^C")]
    if not breaks:
        # A break the shell took before it ran the program leaves a blank row; the run is whole.
        while shown[:1] == [""] and len(shown) > len(reference):
            shown = shown[1:]
        return "" if shown == reference and level == "0" else "no break seen, yet %s and level %s" % (shown, level)
    at = breaks[0]
    before, partial, after = shown[:at], shown[at][:-2], shown[at + 1:]
    if at == 0 and partial == "" and after == reference:
        return "" if level == "0" else "the shell took the break before the run, yet level " + level
    partial = partial.rstrip()  # the screen rows lose their trailing blanks, and so do the reference's
    if any(after) or before != reference[:at] or (partial and not (at < len(reference) and reference[at].startswith(partial))):
        return "not a prefix of the output: %s" % shown
    complete = not partial and not any(reference[at:])
    if level == "255" or (complete and level == "0"):
        return ""
    return "the break cut the output, yet level " + level


def halted_after_output(rows):
    """Whether a halted screen shows output of the program before the shell's last words."""
    shown = rows[2:]
    end = next(i for i, row in enumerate(shown) if "Cannot terminate" in row or "System halted" in row)
    return any(row and row != "^C" for row in shown[:end])


def sweep_break(programs, work, name, mode):
    """Ctrl-C at moments across NAME /?: before the first output, at each line, at the last line,
    during the end, after the prompt; to the console or into a file of its own per try."""
    need_floppy()
    shutil.rmtree(work, ignore_errors=True)
    session = Session(work, programs, [name + " /? > REF.TXT"])
    command = name.lower() + " /?"
    monitor = session.monitor
    # A run without a break: the reference screen, and how long a run takes from Enter to the prompt.
    session.typed(command)
    monitor.key("ret", 1)
    started = time.time()
    monitor.wait(lambda rows: any(rows[2:]), 10)
    first = time.time() - started
    rows = monitor.wait(lambda rows: prompt_at(rows, 2) is not None, 10)
    took = time.time() - started
    if rows is None:
        fail("the run without a break never ended")
    reference = region(rows)
    lines = len(reference)
    if mode == "console":
        moments = [("delay", round((first + 0.005) * i / 7, 3)) for i in range(8)]
        moments += [("line", k) for k in range(1, lines + 1)]
        moments += [("end", 0.001 * i) for i in range(max(38 - len(moments), 6))]
        moments += [("prompt", 0), ("prompt", 0.05)]
    else:
        moments = [("delay", (took + 0.05) * i / 39) for i in range(40)]
    tries = []
    for index, (kind, value) in enumerate(moments):
        target = "O%02d.TXT" % index
        session.typed(command + (" > " + target if mode == "file" else ""))
        monitor.key("ret", 1)
        if kind == "delay":
            time.sleep(value)
        elif kind == "line":
            monitor.wait(lambda rows, k=value: rows[2:2 + k] == reference[:k] or halted(rows), 5)
        elif kind == "end":
            monitor.wait(lambda rows: rows[2:2 + lines] == reference or halted(rows), 5)
            time.sleep(value)
        else:
            monitor.wait(lambda rows: prompt_at(rows, 2) is not None or halted(rows), 5)
            time.sleep(value)
        monitor.key("ctrl-c", 1)
        # A run ends within a second; a PC starved by a loaded host took over 5 s once: only one that
        # stands still for 30 s has hung (a halt of the shell into a file waits all of it, rarely).
        monitor.wait(lambda rows: halted(rows) or prompt_at(rows, 2) is not None, 30)
        time.sleep(0.2)
        rows = monitor.screen()
        note("try %d (%s %s): %s" % (index, kind, value, [r for r in rows[2:] if r][-2:]))
        if halted(rows):
            tries.append((index, kind, value, "halted", rows, target))
            session.reset()
        elif prompt_at(rows, 2) is None:
            # FreeCOM's halt writes its words to standard output: with that redirected they go to
            # the file, and only the halt loop beside them in memory shows what happened.
            state = monitor.command("info registers").decode(errors="replace").split()
            segment = int(state[state.index("CS") + 2][:8], 16) >> 4 if "CS" in state else 0
            monitor.command("pmemsave %d 65536 code.bin" % (segment << 4))
            with open(os.path.join(work, "code.bin"), "rb") as f:
                shell_halt = b"Cannot terminate permanent FreeCOM instance" in f.read()
            tries.append((index, kind, value, "halted" if shell_halt else "hung", rows, target))
            note("  stopped at " + " ".join(w for w in state if w.startswith(("EIP=", "ESP="))) +
                 (", FreeCOM's halt" if shell_halt else ""))
            session.reset()
        else:
            level = session.level()
            note("  level " + level)
            tries.append((index, kind, value, level, rows, target))
    get_files(session.stop(), work)
    with open(os.path.join(work, "REF.TXT"), "rb") as f:
        whole = f.read()
    failed, levels, shell_halts = 0, {}, 0
    for index, kind, value, level, rows, target in tries:
        path = os.path.join(work, target)
        written = open(path, "rb").read() if os.path.exists(path) else b""
        if level == "hung":
            why = "no prompt came back"
        elif level == "halted":
            # FreeCOM runs a program with an INT 23h handler that ends the current process; a break
            # just before the program starts ends FreeCOM itself, and the PC halts. Once the
            # program has run (its output shows), a halt is the program's doing.
            ran = halted_after_output(rows) if mode == "console" else (
                written[:1] not in (b"", b"\0") and whole.startswith(written[:16]))
            why = "the PC halted after the program ran:\n  " + "\n  ".join(r for r in rows if r) if ran else ""
            shell_halts += not ran
        elif mode == "console":
            why = judge_screen(rows, reference, level)
        elif region(rows) is None:
            why = "no prompt came back"
        elif not whole.startswith(written):
            why = "the file is no prefix of the output: %r" % written
        elif written != whole and level != "255":
            why = "the break cut the file, yet level " + level
        elif level not in ("0", "255"):
            why = "level " + level
        else:
            why = ""
        if why:
            failed += 1
            print("FAILED: try %d (%s %s): %s" % (index, kind, value, why))
        elif level != "halted":
            levels[level] = levels.get(level, 0) + 1
    print("%s /? to the %s: %d tries, %d failed; level 255 in %d, 0 in %d; %d halts of the shell before the run"
          % (name, mode, len(moments), failed, levels.get("255", 0), levels.get("0", 0), shell_halts))
    sys.exit(1 if failed else 0)


def critical_error(programs, work, name):
    """NAME /? > B:\\OUT.TXT with the medium in B: write-protected after the shell opened the file.
    FreeDOS holds small writes in its buffers and writes them at the shell's close, under the
    shell's INT 24h; whole sectors it writes at once (fatfs.c, rwblock), so the help, held back and
    written in one call, meets the failing drive inside the program, under the program's INT 24h.
    C: is throttled meanwhile, so that the program's load gives the swap seconds between the open
    and the write. Expected: the write fails (the answer Fail), the help nowhere, the run-time error
    line (a short write, buffered) in the file once the shell's close is retried on the writable
    medium put back, and errorlevel 150 (write protection)."""
    need_floppy()
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    medium, protected = os.path.join(work, "b.img"), os.path.join(work, "b-protected.img")
    with open(medium, "wb") as f:
        f.truncate(1474560)
    run("mformat", "-i", medium, "-f", "1440", "::")
    shutil.copyfile(medium, protected)
    session = Session(work, programs, [], ["-drive", "file=%s,if=floppy,index=1,format=raw" % medium])
    monitor = session.monitor
    session.typed(name.lower() + " /? > b:\\out.txt")
    monitor.command("block_set_io_throttle ide0-hd0 0 512 0 0 0 0")  # bytes read per second
    monitor.key("ret", 1)
    time.sleep(1)  # the shell opens the file within 0.1 s; the program takes about 8 s to load
    monitor.command("change floppy1 %s raw read-only" % protected)
    def question(rows):  # the shell's own question, the last row written
        return "(F)ail?" in next((row for row in reversed(rows) if row), "")
    asked = lambda rows: question(rows) or prompt_at(rows, 2) is not None
    rows = monitor.wait(asked, 40)
    monitor.command("block_set_io_throttle ide0-hd0 0 0 0 0 0 0")
    monitor.command("change floppy1 %s raw read-write" % medium)
    for _ in range(5):
        rows = monitor.wait(asked, 5)
        if rows and prompt_at(rows, 2) is not None and not question(rows):
            break
        monitor.key("r")  # the shell's own question, at its close: retry on the writable medium
        time.sleep(0.5)
    else:
        fail("no prompt came back: %s" % [row for row in monitor.screen() if row])
    note("screen: %s" % [row for row in rows if row])
    level = session.level("e150", ("LEVEL 150",))
    session.stop()
    run("mcopy", "-n", "-o", "-i", medium, "::OUT.TXT", os.path.join(work, "OUT.TXT"))
    with open(os.path.join(work, "OUT.TXT"), "rb") as f:
        written = f.read()
    failed = []
    if not re.fullmatch(rb"Runtime error 150 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n", written):
        failed.append("B:\\OUT.TXT holds %r, not the run-time error line alone" % written[:200])
    if level != "150":
        failed.append("errorlevel not 150 (E150.BAT: %s)" % level)
    for why in failed:
        print("FAILED: " + why)
    if not failed:
        print("%s /? onto a write-protected B:: %r, errorlevel 150" % (name, written))
    sys.exit(1 if failed else 0)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "boot":
        boot(sys.argv[2])
    elif len(sys.argv) == 6 and sys.argv[1] == "break":
        sweep_break(*sys.argv[2:6])
    elif len(sys.argv) == 5 and sys.argv[1] == "critical":
        critical_error(*sys.argv[2:5])
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
