#!/usr/bin/env python3
"""Writes the seed corpus of the identity_parse fuzz target.

Usage: make_identity_corpus.py PATH/TO/vesk-identity-mint

Signed version 2 projections come from the mint tool; the rest are version 1
files and the hostile shapes the parser refuses.
"""
import json
import os
import subprocess
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "identity_parse")
NOW = 1_750_000_000_000_000_000


def seed(tag):
    return f"{tag:02x}" * 32


def mint(description):
    return subprocess.run([sys.argv[1], "projection"], input=json.dumps(description).encode(),
                          capture_output=True, check=True).stdout


def key(tag):
    return json.loads(subprocess.run([sys.argv[1], "key", seed(tag)], capture_output=True, check=True).stdout)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def main():
    os.makedirs(OUT, exist_ok=True)
    v2 = mint({"humans": [
        {"display_name": " Ann ", "seed": seed(1), "devices": [
            {"label": "Desk", "seed": seed(11), "capabilities": ["own", "admit"], "issued_at_ns": NOW - 5},
            {"label": "Old", "seed": seed(12), "issued_at_ns": NOW - 5, "expires_at_ns": NOW},
            {"label": "Phone", "seed": seed(13), "capabilities": ["host", "read-all"],
             "issued_at_ns": NOW - 5, "expires_at_ns": NOW + 5}]},
        {"display_name": "bob", "seed": seed(2)}]})
    write("v2-signed", v2)
    doc = json.loads(v2)
    doc["humans"][0]["devices"][0]["certificate"]["signature"] = "s" * 64
    write("v2-string-signature", json.dumps(doc))
    doc["humans"][0]["devices"][0]["certificate"]["signature"] = [1] * 63
    write("v2-short-signature", json.dumps(doc))
    v1 = {"schema_version": 1, "humans": [{"root_public_key": key(1), "display_name": "  Carol"},
                                          {"root_public_key": key(2), "display_name": "\u00c9mile"}]}
    write("v1", json.dumps(v1, ensure_ascii=False))
    v1["humans"][1]["root_public_key"] = key(1)
    write("v1-duplicate-root", json.dumps(v1))
    v1["humans"][1]["root_public_key"] = [3] + [0] * 31
    write("v1-torsion-root", json.dumps(v1))
    v1["humans"][1]["root_public_key"] = [1.5] + [0] * 31
    write("v1-fraction-byte", json.dumps(v1))
    write("duplicate-key", '{"schema_version":1,"humans":[],"humans":[]}')
    write("schema-3", '{"schema_version":3,"humans":[]}')
    write("deep", "[" * 200)
    write("blank-name", json.dumps({"schema_version": 1, "humans": [{"root_public_key": key(1), "display_name": "\u3000"}]}))


if __name__ == "__main__":
    main()
