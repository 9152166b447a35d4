#!/usr/bin/env python3
"""Writes the seed corpus of the history_records fuzz target.

Each file is one selector byte (0 history page, 1 review, 2 result,
3 restore request, 4 history control request, 5 merge preflight) followed by
an attribute value: well-formed records and the hostile shapes the parsers
refuse.
"""
import json
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "history_records")
RECORD = "33333333-3333-4333-8333-333333333333"
INTENT = "44444444-4444-4444-8444-444444444444"
VERSION = "55555555-5555-4555-8555-555555555555"
CONFLICT = "77777777-7777-4777-8777-777777777777"
REVIEW = {"schema_version": 1, "workspace_id": "11111111-1111-4111-8111-111111111111",
          "mount_lifetime": "22222222-2222-4222-8222-222222222222", "record_id": RECORD, "frontier": [VERSION]}


def text(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


def main():
    os.makedirs(OUT, exist_ok=True)
    entry = {"version_id": VERSION, "parents": [], "actor": {"person": [1] * 32, "device": [2] * 32},
             "timestamp_ms": 5, "content_hash": None, "provenance": {"Restore": {"from": VERSION}}}
    page = {"schema_version": 1, "record_id": RECORD, "page": 0, "next_page": 1, "entries": [entry]}
    receipt = {"intent_id": INTENT, "record_id": RECORD, "restored_version": VERSION, "new_version": INTENT,
               "timestamp_ms": 9}
    intent = {"schema_version": 1, "intent_id": INTENT, "review": REVIEW,
              "operation": {"operation": "restore", "version_id": VERSION}}
    preflight = {"schema_version": 1, "conflict_id": CONFLICT, "safe": True,
                 "explanation": "Zwei Änderungen", "diff_summary": "+1 −1"}
    seeds = {
        "page": (0, text(page)),
        "page-upper-case": (0, text(page).replace(RECORD.encode(), RECORD.upper().encode())),
        "page-deep-provenance": (0, text(page).replace(b'{"Restore"', b"[" * 40 + b"]" * 40 + b',{"Restore"')),
        "review": (1, text({"schema_version": 1, "review": REVIEW})),
        "review-outcome": (1, text({"schema_version": 1, "outcome": {"outcome": "read_only"}})),
        "review-both": (1, text({"schema_version": 1, "review": REVIEW, "outcome": {"outcome": "read_only"}})),
        "result-applied": (2, text({"schema_version": 1, "outcome": {"outcome": "applied", "receipt": receipt}})),
        "result-unchanged": (2, text({"schema_version": 1,
                                      "outcome": {"outcome": "unchanged", "intent_id": INTENT, "review": REVIEW}})),
        "result-mapping": (2, text({"schema_version": 1,
                                    "outcome": {"outcome": "unsupported_owner", "mapping": "\u202eowner"}})),
        "result-duplicate": (2, b'{"schema_version":1,"outcome":{"outcome":"read_only","outcome":"unavailable"}}'),
        "intent": (3, text(intent)),
        "intent-undo": (3, text(dict(intent, operation={"operation": "undo", "restore_intent": INTENT}))),
        "intent-signed": (3, text(intent).replace(b'"schema_version":1', b'"schema_version":-1', 1)),
        "control-resolve": (4, text({"schema_version": 1, "operation": {"resolve_conflict": {
            "conflict_id": CONFLICT, "strategy": "Merge", "version_id": VERSION}}})),
        "control-restore": (4, text({"schema_version": 1, "operation": {"restore": {"version_id": VERSION}}})),
        "control-two-operations": (4, b'{"schema_version":1,"operation":{"restore":{"version_id":"' +
                                   VERSION.encode() + b'"},"resolve_conflict":{}}}'),
        "preflight": (5, text(preflight)),
        "preflight-duplicate-safe": (5, text(preflight)[:-1] + b',"safe":false}'),
        "preflight-bad-utf8": (5, text(preflight).replace("Ä".encode(), b"\xc3\x28")),
        "preflight-trailing": (5, text(preflight) + b" {}"),
        "preflight-wide-schema": (5, text(dict(preflight, schema_version=65536))),
    }
    for name, (selector, value) in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes([selector]) + value)
    print(f"wrote {len(seeds)} seeds to {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
