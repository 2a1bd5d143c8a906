#!/usr/bin/env python3
"""Compares the settings reader's answers of two builds: compare.py OURS THEIRS KNOWN

Every line of OURS (our reader, the Linux build) must equal the same query's line of THEIRS
(Windows' profile function, under Wine), except the queries that KNOWN names with the reason
for the difference. Prints the table of every query with its verdict; fails on an unnamed
difference, a missing answer, or a named difference that no longer differs."""
import sys


def answers(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            case, query, answer = line.rstrip("\n").split("\t")
            table[(case, query)] = answer
    return table


def shown(hex_answer):
    text = bytes.fromhex(hex_answer)
    return repr(text)[2:-1] if len(text) <= 40 else repr(text[:37])[2:-1] + "..."


def main():
    ours, theirs = answers(sys.argv[1]), answers(sys.argv[2])
    known = {}
    with open(sys.argv[3], encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                case, query, reason = line.rstrip("\n").split("\t")
                known[(case, query)] = reason
    faults = 0
    print(f"{'case':32} {'query':26} {'ours':24} {'Windows':24} verdict")
    for key in sorted(set(ours) | set(theirs), key=lambda k: list(ours).index(k) if k in ours else 0):
        a, b = ours.get(key), theirs.get(key)
        if a is None or b is None:
            verdict = "MISSING"
            faults += 1
        elif a == b:
            verdict = "equal"
            if key in known:
                verdict = "equal, but named as a difference"
                faults += 1
        elif key in known:
            verdict = "differs: " + known[key]
        else:
            verdict = "DIFFERS"
            faults += 1
        print(f"{key[0]:32} {key[1]:26} {shown(a or ''):24} {shown(b or ''):24} {verdict}")
    equal = sum(1 for k in ours if theirs.get(k) == ours[k])
    print(f"{equal} equal, {len(known)} named differences, {faults} faults")
    return 1 if faults else 0


sys.exit(main())
