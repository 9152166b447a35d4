#!/usr/bin/env python3
"""Writes the seed corpus of the collab_decoders fuzz target.

Each file is one selector byte (0 sync, 1 content hash, 2 record id,
3 availability, 4 share, 5 history, 6 metadata) followed by an attribute
value: well-formed projections and the hostile shapes the decoders refuse.
"""
import json
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "collab_decoders")
RECORD = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"
VA = "6f1c2a3b-0000-4000-8000-00000000000a"
VB = "6f1c2a3b-0000-4000-8000-00000000000b"


def key(fill):
    return [fill] * 32


def availability(**transfer):
    t = {"phase": "idle", "progress": None, "last_error": None, "last_error_at_ms": None, "error_truncated": False}
    t.update(transfer)
    return {"schema_version": 1, "record_id": "rec-1", "current_version": None,
            "residency": {"state": "resident", "bytes": 4096}, "transfer": t,
            "policy": "automatic", "policy_inherited": False,
            "replicas": {"state": "known", "reachable": 2, "durable": 1},
            "freshness": {"metadata_observed_at_ms": 1700000000000}}


def grant(status):
    return {"grant_id": "g-" + status, "subject": {"kind": "person", "person": key(3)}, "permission": "View",
            "expires_at_ms": None, "revoked": status == "revoked", "expired": False, "used": False,
            "exhausted": False, "status": status, "redemptions": 0, "max_redemptions": None}


def share(grants=None):
    return {"schema_version": 1, "record_id": "rec-1", "observed_at_ms": 1700000000000,
            "grants": grants if grants is not None else [grant("active"), grant("revoked")]}


def version(vid, parents, provenance="Edit"):
    return {"id": vid, "record_id": RECORD, "parents": parents, "actor": {"person": key(1), "device": key(2)},
            "timestamp_ms": 1700000000000, "content_hash": key(4), "metadata_hash": key(5),
            "provenance": provenance}


def conflict(cid, resolved):
    c = {"id": cid, "record_id": RECORD,
         "versions": [{"record_id": RECORD, "version_id": VA}, {"record_id": RECORD, "version_id": VB}],
         "status": "Resolved" if resolved else "Open", "resolution": None}
    if resolved:
        c["resolution"] = {"strategy": "KeepCurrent", "result": VA,
                           "actor": {"person": key(1), "device": key(2)}, "timestamp_ms": 1}
    return c


def history(provenance="Edit"):
    return {"schema_version": 1, "record_id": RECORD, "total_versions": 2, "versions_truncated": False,
            "heads": [VA, VB], "versions": [version(VA, [], provenance), version(VB, [VA])],
            "conflicts_truncated": False,
            "conflicts": [conflict("6f1c2a3b-0000-4000-8000-0000000000c1", False),
                          conflict("6f1c2a3b-0000-4000-8000-0000000000c2", True)]}


def metadata():
    return {"schema_version": 1, "record_id": RECORD,
            "properties": {"schema_version": 1, "image_width": 640, "image_height": 480, "codec": "png"}}


def text(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "sync-projected": (0, b" projected\n"),
        "sync-capitalised": (0, b"Projected"),
        "sync-bad-utf8": (0, b"local\xff"),
        "hash-32": (1, b"\x11" * 32),
        "hash-33": (1, b"\x11" * 33),
        "record-16": (2, b"0123456789abcdef"),
        "record-15": (2, b"0123456789abcde"),
        "availability": (3, text(availability())),
        "availability-progress": (3, text(availability(phase="downloading",
                                                       progress={"completed_bytes": 1, "total_bytes": 5, "x": 1}))),
        "availability-error-rtl": (3, text(availability(last_error="failed\n\u202etxt.exe\u202c\r\n" * 60,
                                                        last_error_at_ms=1))),
        "availability-u32-overflow": (3, text(availability()).replace(b'"reachable":2', b'"reachable":4294967296')),
        "availability-duplicate-key": (3, b'{"schema_version":1,' + text(availability())[1:]),
        "availability-signed": (3, text(availability()).replace(b'"bytes":4096', b'"bytes":-4096')),
        "availability-exponent": (3, text(availability()).replace(b'"bytes":4096', b'"bytes":4.096e3')),
        "availability-after-nul": (3, text(availability()) + b'\x00{"x":1}'),
        "availability-trailing": (3, text(availability()) + b" x"),
        "availability-bad-utf8": (3, text(availability()).replace(b'"rec-1"', b'"rec-\xc3\x28"')),
        "share": (4, text(share())),
        "share-33-grants": (4, text(share([grant("active")] * 33))),
        "share-bearer-link": (4, text(share([dict(grant("active"), subject={"kind": "bearer_link"})]))),
        "history": (5, text(history())),
        "history-object-provenance": (5, text(history({"Restore": {"from": VA}}))),
        "metadata": (6, text(metadata())),
        "metadata-nil-record": (6, text(dict(metadata(), record_id="00000000-0000-0000-0000-000000000000"))),
    }
    nested = text(history("@"))
    depth = (16384 - len(nested)) // 2
    seeds["history-nested-provenance"] = (5, nested.replace(b'"@"', b"[" * depth + b"]" * depth))
    seeds["history-unclosed-provenance"] = (5, nested.replace(b'"@"', b"[" * (2 * depth)))
    for name, (selector, value) in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes([selector]) + value)
    print(f"wrote {len(seeds)} seeds to {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
