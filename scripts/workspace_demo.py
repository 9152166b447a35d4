#!/usr/bin/env python3
"""Builds the workspace demo of `scripts/run --workspace-demo` in DEMO_DIR:
backing/ (the items' bytes), replicas/ (filled by the service from "blob"),
Workspace/ (the mount point) and seed.json, with an item in every state the
file view shows a badge for."""
import json
import os
import struct
import sys
import zlib

KEY = list(range(32))
DEVICE = [200 - i for i in range(32)]


def png(width, height, shade):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\x00" + b"".join(bytes((x * 4 % 256, y * 5 % 256, shade)) for x in range(width))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def text(name, size):
    line = f"{name}: demonstration content of the workspace service stand-in.\n".encode()
    return (line * (size // len(line) + 1))[:size]


def uuid(n):
    return f"{n:08x}-0000-4000-8000-{n:012x}"


def share(record):
    grant = {"expires_at_ms": None, "revoked": False, "expired": False, "used": True,
             "exhausted": False, "status": "active", "redemptions": 1, "max_redemptions": None}
    return {"schema_version": 1, "record_id": record, "observed_at_ms": 1765600000000, "grants": [
        dict(grant, grant_id="grant-person", subject={"kind": "person", "person": KEY}, permission="Edit"),
        dict(grant, grant_id="grant-link", subject={"kind": "bearer_link"}, permission="View"),
        dict(grant, grant_id="grant-old", subject={"kind": "bearer_link"}, permission="View",
             revoked=True, status="revoked")]}


def history(record):
    actor = {"person": KEY, "device": DEVICE}
    version = {"record_id": record, "actor": actor, "content_hash": None,
               "metadata_hash": [1] * 32, "provenance": None}
    v1, v2 = uuid(0x101), uuid(0x102)
    return {"schema_version": 1, "record_id": record, "total_versions": 2, "versions_truncated": False,
            "heads": [v1, v2],
            "versions": [dict(version, id=v1, parents=[], timestamp_ms=1765500000000),
                         dict(version, id=v2, parents=[], timestamp_ms=1765550000000)],
            "conflicts_truncated": False,
            "conflicts": [{"id": uuid(0x201), "record_id": record, "versions": [{"record_id": record, "version_id": v} for v in (v1, v2)],
                           "status": "Open", "resolution": None}]}


def main(demo):
    backing = os.path.join(demo, "backing")
    for folder in ("backing/Photos", "replicas", "Workspace"):
        os.makedirs(os.path.join(demo, folder), exist_ok=True)
    items = {
        # idle, fully local: durable / not durable (Free Local Space asks) / unknown / kept offline
        "Design brief.md": {"blob": True},
        "meeting-notes.txt": {},
        "Q3 budget.ods": {"replicas": "unknown"},
        "architecture.pdf": {"policy": "pinned", "blob": True},
        # online only, partly local, failed
        "launch-video.mp4": {"residency": "not_resident", "blob": True},
        "dataset.parquet": {"residency": "partial", "resident_bytes": 20000, "blob": True},
        "failed-sync.key": {"residency": "not_resident", "last_error":
                            "No replica holds the content of this file.\nAsk its owner to share it again.",
                            "last_error_at_ms": 1765600000000},
        # transfers that stay where they are, and one that moves on every step
        "queued-report.docx": {"residency": "not_resident", "blob": True, "phase": "queued", "hold": True},
        "downloading-album.flac": {"residency": "not_resident", "blob": True, "phase": "downloading",
                                   "progress": {"completed_bytes": 24000, "total_bytes": 60000}, "hold": True},
        "verifying-scan.tiff": {"residency": "not_resident", "blob": True, "phase": "verifying", "hold": True},
        "upload-in-progress.zip": {"phase": "uploading", "progress": {"completed_bytes": 9000},
                                   "hold": True},
        "live-download.iso": {"residency": "not_resident", "blob": True, "phase": "queued"},
        # a folder kept offline: its items are pinned by their parent
        "Photos": {"policy": "pinned"},
        "Photos/coast.png": {"blob": True},
        "Photos/harbour.png": {"blob": True},
        # shared with two people or links, and an open version conflict
        "shared-plan.md": {"blob": True, "record_id": uuid(0x301)},
        "conflicted-notes.md": {"blob": True, "record_id": uuid(0x302)},
    }
    items["shared-plan.md"]["attributes"] = {"user.vesk.share": json.dumps(share(uuid(0x301)))}
    items["conflicted-notes.md"]["attributes"] = {"user.vesk.history": json.dumps(history(uuid(0x302)))}
    for name in items:
        path = os.path.join(backing, name)
        if name == "Photos":
            continue
        data = png(96, 64, 40 if "coast" in name else 160) if name.endswith(".png") else text(name, 60000)
        with open(path, "wb") as out:
            out.write(data)
    with open(os.path.join(demo, "seed.json"), "w") as out:
        json.dump({"items": items}, out, indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: workspace_demo.py DEMO_DIR")
    main(sys.argv[1])
