#!/usr/bin/env python3
"""What the preambles of a split weigh, and what they would weigh if each setting counted once.

    bench/preamble-sizes.py SPLIT-BINARY MAX DUMP...

Splits each dump with SPLIT-BINARY at MAX bytes into a temporary folder and reads the preamble of
every part after the first: its leading lines of SET statements (in versioned comments or not),
USE, DELIMITER and the sandbox line. Prints, per dump, the number of parts, the largest and the
median preamble as written, and the same preamble reduced to what a part that restores nothing
needs: the session's system variables run on symbols («SET @OLD_X=@@X, X=0» saves X, then sets it;
«SET X=@OLD_X» restores it), and of the end state only the variables that differ from a new
session's, one «SET X=value;» each, after the statements that are not plain assignments (SET NAMES
and the like) kept as written; the user variables that only saved a value to be restored are left
out (a part that restores them would need them: this is the size of a part that does not).
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

VERSIONED = re.compile(r"^/\*M?!\d*\s*(.*?)\s*\*/\s*;\s*$", re.S)
PLAIN = re.compile(r"^(.*?)\s*;\s*$", re.S)


def pieces(body):
    """The pieces of a SET between its top-level commas."""
    out, cur, quote, depth = [], "", None, 0
    for c in body:
        if quote:
            cur += c
            if c == quote:
                quote = None
        elif c in "'\"`":
            quote = c
            cur += c
        elif c == "(":
            depth += 1
            cur += c
        elif c == ")":
            depth -= 1
            cur += c
        elif c == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += c
    out.append(cur.strip())
    return out


def preamble_lines(text):
    lines = []
    for line in text.splitlines(keepends=True):
        s = line.strip()
        if s == "":
            lines.append(line)
            continue
        inner = VERSIONED.match(s)
        stmt = inner.group(1) if inner else s
        if (stmt.upper().startswith("SET ") or stmt.upper().startswith("USE ")
                or stmt.upper().startswith("DELIMITER ") or s.startswith("/*M!999999\\-")):
            lines.append(line)
        else:
            break
    return lines


def reduced(lines):
    """The preamble with each setting once, as described above; its size in bytes."""
    kept = []   # statements that are not plain assignments, as written
    state = {}  # system variable -> symbolic value
    user = {}   # user variable -> symbolic value
    for line in lines:
        s = line.strip()
        if not s:
            continue
        inner = VERSIONED.match(s)
        stmt = inner.group(1) if inner else (PLAIN.match(s).group(1) if PLAIN.match(s) else s)
        if not stmt.upper().startswith("SET "):
            kept.append(line if line.endswith("\n") else line + "\n")
            continue
        assignments = []
        opaque = False
        for piece in pieces(stmt[4:]):
            if "=" not in piece:
                opaque = True
                break
            left, right = (x.strip() for x in piece.split("=", 1))
            assignments.append((left.lower(), right))
        if opaque or not assignments:
            kept.append(line if line.endswith("\n") else line + "\n")
            continue
        for left, right in assignments:
            value = right
            if right.startswith("@@"):
                value = state.get(right[2:].lower(), "init:" + right[2:].lower())
            elif right.startswith("@"):
                value = user.get(right.lower(), "unset:" + right.lower())
            if left.startswith("@@"):
                left = left[2:]
            if left.startswith("@"):
                user[left] = value
            else:
                state[left] = value
    out = "".join(kept)
    for var, value in state.items():
        if value != "init:" + var:
            out += "SET %s=%s;\n" % (var, value if not value.startswith("init:") else "@@" + value[5:])
    return len(out.encode())


def main():
    if len(sys.argv) < 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    binary, maximum, dumps = sys.argv[1], sys.argv[2], sys.argv[3:]
    print("%-28s %6s  %18s  %18s" % ("dump", "parts", "largest now/once", "median now/once"))
    for dump in dumps:
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([binary, "-q", "-s", maximum, "-o", out, dump],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            parts = sorted(f for f in os.listdir(out) if f.endswith(".sql"))
            now, once = [], []
            for name in parts[1:]:
                with open(os.path.join(out, name), encoding="utf-8", errors="surrogateescape") as f:
                    lines = preamble_lines(f.read())
                now.append(len("".join(lines).encode(errors="surrogateescape")))
                once.append(reduced(lines))
            if not now:
                print("%-28s %6d  (no part after the first)" % (os.path.basename(dump), len(parts)))
                continue
            print("%-28s %6d  %8d / %-8d  %8d / %-8d" % (
                os.path.basename(dump), len(parts), max(now), max(once),
                statistics.median(now), statistics.median(once)))


if __name__ == "__main__":
    main()
