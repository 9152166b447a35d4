#!/usr/bin/env python3
"""Writes the seed corpus of the stand-in share service's request reader:
a first byte giving the piece size, then a stream of request frames, from
the golden requests of its tests."""
import os
import shutil

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "share_service_request")


def uuid(byte):
    return bytes([16]) + bytes([byte]) * 16


def frame(payload):
    return len(payload).to_bytes(4, "big") + payload


REQUESTS = {
    "person": bytes([2, 0]) + uuid(0x11) + b"\xaa" * 32 + bytes([2]) + b"\xb1" * 32 + b"\xb2" * 32
    + bytes([1, 1, 0x80, 0xD0, 0x95, 0xFF, 0xBC, 0x31]),
    "link": bytes([2, 1]) + uuid(0x11) + bytes([0, 0x80, 0xB8, 0x99, 0x29, 1, 1]),
    "revoke": bytes([2, 2]) + uuid(0x22),
    "admit": bytes([1, 0, 3]) + b"abc",
    "version_1": bytes([1, 2]) + uuid(0x22),
    "trailing": bytes([2, 2]) + uuid(0x22) + bytes([0]),
}

shutil.rmtree(FOLDER, ignore_errors=True)
os.makedirs(FOLDER)
for name, payload in REQUESTS.items():
    with open(os.path.join(FOLDER, name), "wb") as f:
        f.write(bytes([0]) + frame(payload))
with open(os.path.join(FOLDER, "two_frames_byte_by_byte"), "wb") as f:
    f.write(bytes([1]) + frame(REQUESTS["admit"]) + frame(REQUESTS["admit"]))
with open(os.path.join(FOLDER, "length_too_large"), "wb") as f:
    f.write(bytes([3]) + (131073).to_bytes(4, "big"))
