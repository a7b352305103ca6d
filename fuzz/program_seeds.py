#!/usr/bin/python3
"""Writes the seeds of the program fuzzer (fuzz/corpus/program/).

One seed for every end-to-end script that drives the program with `key`: the keys it types, in the
order it types them, the keys of its own helper functions (start_program, open_graph, ...) put in
where they are called, and a Ctrl-C where it signals the program to end (both save the session).
Then a few paths that the end-to-end scripts do not take, as the unit tests type them.

Keys are written as the fuzzer reads them: a character as its byte, an extended key as 0 and its
scan code. Usage: fuzz/program_seeds.py   (from anywhere; rewrites the e2e-* and path-* seeds)
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "fuzz" / "corpus" / "program"

SCAN = {"F1": 59, "Home": 71, "Up": 72, "PageUp": 73, "PPage": 73, "Left": 75, "Right": 77,
        "End": 79, "Down": 80, "PageDown": 81, "NPage": 81, "IC": 82, "Insert": 82, "DC": 83,
        "Delete": 83}
CHAR = {"Escape": 27, "Enter": 13, "BSpace": 8, "Tab": 9, "Space": 32, "C-c": 3}


def key_bytes(name):
    if name in SCAN:
        return bytes([0, SCAN[name]])
    if name in CHAR:
        return bytes([CHAR[name]])
    m = re.fullmatch(r"F(\d+)", name)
    if m and 1 <= int(m.group(1)) <= 10:
        return bytes([0, 58 + int(m.group(1))])
    m = re.fullmatch(r"C-([a-z])", name)
    if m:
        return bytes([ord(m.group(1)) & 31])
    if len(name) == 1:
        return name.encode("latin-1")
    raise ValueError(f"unknown key name {name!r}")


def keys_of_line(line):
    """The keys a line of the script types: `key NAME...`, or Ctrl-C for a kill of the program."""
    line = line.split("#", 1)[0].strip()
    if line.startswith("key "):
        return b"".join(key_bytes(n.strip("'\"")) for n in line.split()[1:])
    if re.match(r"kill -(TERM|HUP|INT) ", line):
        return bytes([3])
    return b""


def script_keys(text):
    lines = text.splitlines()
    functions, body, name = {}, [], None
    for line in lines:
        m = re.match(r"^(\w+)\(\) \{", line)
        if m and line.rstrip().endswith("}"):  # a function on one line
            functions[m.group(1)] = [line[m.end():].rstrip()[:-1]]
        elif m:
            name, body = m.group(1), []
        elif name and line.startswith("}"):
            functions[name] = body
            name = None
        elif name:
            body.append(line)
    out, inside = b"", None
    for line in lines:
        if re.match(r"^(\w+)\(\) \{", line):
            inside = not line.rstrip().endswith("}")
            continue
        if inside:
            inside = not line.startswith("}")
            continue
        words = line.split()
        if words and words[0] in functions:
            out += b"".join(keys_of_line(l) for l in functions[words[0]])
        else:
            out += keys_of_line(line)
    return out


# name: keys as text, with <Name> for a named key.
PATHS = {
    "database-load": "xFd<Esc>d<Down><Enter>",
    "database-add-and-delete": "xFd<Insert><Down><Delete>y<Delete>n<Esc>",
    "printer-select": "xFG 2<Enter>",
    "print-main-screen": "xFP",
    "print-graph": "xPFP ",
    "graphs-of-every-kind": "xPFxPPxPIxPmxPGxPMxPSxPDxPVxPRxPtxPex",
    "plot-selection": "xCPGca<Enter>",
    "misc-windows": "xMD MC  MS MB MF MR ",
    "vent-length": "xCSBVMV ",
    "data-windows": "xDD<Down><Down><Right>5<Enter><Enter>DB<Right>3<Enter><Enter>DL<Esc>DE<Esc>DP5<Enter>",
    "show-and-move": "xFSBFMDFSD",
    "help": "xH<F1><Esc><Down><Enter><Esc><Esc>",
    "units-ambient-load": "xCPUCPLCPT<Enter>",
    "ctrl-c-then-again": "xD<C-c>xA<Esc>",
}


def path_keys(text):
    out, i = b"", 0
    while i < len(text):
        if text[i] == "<":
            j = text.index(">", i)
            name = {"Esc": "Escape"}.get(text[i + 1:j], text[i + 1:j])
            out += key_bytes(name)
            i = j + 1
        else:
            out += text[i].encode("latin-1")
            i += 1
    return out


def main():
    seeds = {}
    for script in sorted((ROOT / "tests" / "e2e").glob("*.sh")):
        keys = script_keys(script.read_text())
        if keys:
            seeds[f"e2e-{script.stem}"] = keys
    for name, text in PATHS.items():
        seeds[f"path-{name}"] = path_keys(text)
    # Only once every seed could be made are the old ones replaced.
    OUT.mkdir(parents=True, exist_ok=True)
    for old in list(OUT.glob("e2e-*")) + list(OUT.glob("path-*")):
        old.unlink()
    for name, keys in seeds.items():
        (OUT / name).write_bytes(keys)


if __name__ == "__main__":
    main()
