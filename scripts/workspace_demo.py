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


BRIEF_RECORD = uuid(0x303)
BRIEF_FIRST = "# Launch brief\n\nDraft plan\n- Collect the open questions\n- Book the hall\n"
BRIEF_CURRENT = "# Launch brief\n\nCurrent plan\n- Hall booked for 14 May\n"


def brief_history():
    """A Markdown file with two versions the history mode can read and
    restore: the published projection, one history page, each version's
    content and the restore review."""
    v1, v2 = uuid(0x111), uuid(0x112)
    other = [90 + i for i in range(32)]

    def entry(version, parents, device, at, content, provenance):
        return {"version_id": version, "parents": parents, "actor": {"person": KEY, "device": device},
                "timestamp_ms": at, "content_hash": [len(content) % 256] * 32, "provenance": provenance}

    def projected(e):
        return {"id": e["version_id"], "record_id": BRIEF_RECORD, "parents": e["parents"], "actor": e["actor"],
                "timestamp_ms": e["timestamp_ms"], "content_hash": e["content_hash"], "metadata_hash": [1] * 32,
                "provenance": e["provenance"]}

    first = entry(v1, [], other, 1765400000000, BRIEF_FIRST, "Create")
    second = entry(v2, [v1], DEVICE, 1765500000000, BRIEF_CURRENT, "Edit")
    projection = {"schema_version": 1, "record_id": BRIEF_RECORD, "total_versions": 2, "versions_truncated": False,
                  "heads": [v2], "versions": [projected(first), projected(second)],
                  "conflicts_truncated": False, "conflicts": []}
    page = {"schema_version": 1, "record_id": BRIEF_RECORD, "page": 0, "entries": [second, first]}
    review = {"schema_version": 1, "review": {"schema_version": 1, "workspace_id": uuid(0x401),
                                              "mount_lifetime": uuid(0x402), "record_id": BRIEF_RECORD,
                                              "frontier": [v2]}}
    return {"user.vesk.history": json.dumps(projection), "user.kiv.history-page.0": json.dumps(page),
            "user.kiv.history-content." + v1: BRIEF_FIRST, "user.kiv.history-content." + v2: BRIEF_CURRENT,
            "user.kiv.history-review": json.dumps(review)}


def text_conflict():
    """A text file whose two heads conflict, the local one matching the
    file's content; its merge preflight calls the merge safe."""
    record, local, incoming, conflict = uuid(0x304), uuid(0x121), uuid(0x122), uuid(0x221)
    version = {"record_id": record, "parents": [], "metadata_hash": [1] * 32, "provenance": "Edit"}
    projection = {"schema_version": 1, "record_id": record, "total_versions": 2, "versions_truncated": False,
                  "heads": [local, incoming],
                  "versions": [dict(version, id=local, actor={"person": KEY, "device": DEVICE},
                                    timestamp_ms=1765560000000, content_hash=[7] * 32),
                               dict(version, id=incoming, actor={"person": KEY, "device": [90 + i for i in range(32)]},
                                    timestamp_ms=1765570000000, content_hash=[8] * 32)],
                  "conflicts_truncated": False,
                  "conflicts": [{"id": conflict, "record_id": record, "status": "Open", "resolution": None,
                                 "versions": [{"record_id": record, "version_id": v} for v in (local, incoming)]}]}
    preflight = {"schema_version": 1, "conflict_id": conflict, "safe": True,
                 "explanation": "Both edits touch different paragraphs; the merge keeps every line of both.",
                 "diff_summary": "+2 lines from the incoming version, 0 lines removed"}
    return {"user.vesk.history": json.dumps(projection), "user.vesk.content-hash": {"hex": "07" * 32},
            "user.vesk.merge-preflight." + conflict: json.dumps(preflight)}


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
        # version history to browse and restore, and a text conflict to review and merge
        "Launch brief.md": {"blob": True, "record_id": BRIEF_RECORD},
        "agenda-conflict.txt": {"blob": True, "record_id": uuid(0x304)},
    }
    items["shared-plan.md"]["attributes"] = {"user.vesk.share": json.dumps(share(uuid(0x301)))}
    items["conflicted-notes.md"]["attributes"] = {"user.vesk.history": json.dumps(history(uuid(0x302)))}
    items["Launch brief.md"]["attributes"] = brief_history()
    items["agenda-conflict.txt"]["attributes"] = text_conflict()
    contents = {"Launch brief.md": BRIEF_CURRENT.encode(), "agenda-conflict.txt": b"Agenda\n- Welcome\n- Budget\n"}
    for name in items:
        path = os.path.join(backing, name)
        if name == "Photos":
            continue
        data = png(96, 64, 40 if "coast" in name else 160) if name.endswith(".png") else text(name, 60000)
        data = contents.get(name, data)
        with open(path, "wb") as out:
            out.write(data)
    with open(os.path.join(demo, "seed.json"), "w") as out:
        json.dump({"items": items}, out, indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: workspace_demo.py DEMO_DIR")
    main(sys.argv[1])
