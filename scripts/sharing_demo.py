#!/usr/bin/env python3
"""The sharing demo of `scripts/run --sharing-demo`.

  sharing_demo.py build DEMO_DIR MINT
      Workspace/ with record ids on its items, and trusted-identities.json
      signed by vesk-identity-mint (MINT): Ann with two devices, Bob with
      one, Carol with none.
  sharing_demo.py share DEMO_DIR MINT
      Shares Workspace/Projects/Plan.txt with Ann through the running share
      service (DEMO_DIR/share.sock), so one file starts out shared.
"""
import json
import os
import socket
import subprocess
import sys
import uuid

PEOPLE = [
    {"display_name": "Ann", "seed": "a1" * 32,
     "devices": [{"label": "Laptop", "seed": "a2" * 32, "capabilities": ["own", "admit"]},
                 {"label": "Phone", "seed": "a3" * 32, "capabilities": []}]},
    {"display_name": "Bob", "seed": "b1" * 32,
     "devices": [{"label": "Desktop", "seed": "b2" * 32, "capabilities": ["host"]}]},
    {"display_name": "Carol", "seed": "c1" * 32, "devices": []},
]

ITEMS = {
    "Projects/Plan.txt": b"The plan: share it, link it, revoke it.\n",
    "Projects/Budget.csv": b"item,amount\nchairs,120\ndesks,340\n",
    "Projects/Slides": None,
    "Notes/Ideas.md": b"# Ideas\n\n- a shared reading list\n",
    "Notes/Minutes.txt": b"Minutes of the planning meeting.\n",
}


def public_key(mint, seed):
    return bytes(json.loads(subprocess.check_output([mint, "key", seed])))


def build(demo, mint):
    root = os.path.join(demo, "Workspace")
    for rel, data in ITEMS.items():
        path = os.path.join(root, rel)
        os.makedirs(path if data is None else os.path.dirname(path), exist_ok=True)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        os.setxattr(path, "user.vesk.record-id", uuid.uuid4().bytes, follow_symlinks=False)
    now_ns = int(subprocess.check_output(["date", "+%s"]).strip()) * 10**9
    description = {"schema_version": 2, "humans": [
        {**person, "devices": [{**device, "issued_at_ns": now_ns - 86400 * 10**9} for device in person["devices"]]}
        for person in PEOPLE]}
    projection = subprocess.run([mint, "projection"], input=json.dumps(description).encode(),
                                check=True, capture_output=True).stdout
    with open(os.path.join(demo, "trusted-identities.json"), "wb") as f:
        f.write(projection)


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def share(demo, mint):
    plan = os.path.join(demo, "Workspace", "Projects", "Plan.txt")
    record = os.getxattr(plan, "user.vesk.record-id", follow_symlinks=False)
    ann = PEOPLE[0]
    devices = [public_key(mint, d["seed"]) for d in ann["devices"]]
    # Share with person (version 2, variant 0): record, root key, devices,
    # permission View, no expiry.
    payload = (varint(2) + varint(0) + varint(16) + record + public_key(mint, ann["seed"])
               + varint(len(devices)) + b"".join(devices) + varint(0) + b"\x00")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(os.path.join(demo, "share.sock"))
        s.sendall(len(payload).to_bytes(4, "big") + payload)
        answer = s.makefile("rb").read()
    if len(answer) < 6 or answer[5] != 0:
        sys.exit(f"the share service did not share Plan.txt: {answer.hex()}")


if __name__ == "__main__":
    {"build": build, "share": share}[sys.argv[1]](sys.argv[2], sys.argv[3])
