#!/usr/bin/env python3
"""Writes the seed corpora of the service channel's fuzz targets from the
golden vectors of the unit tests.

share_response: share-service response payloads. received_response:
received-file response payloads. service_frame: a first byte giving the
piece size, then the bytes of a stream holding a frame.
"""
import os
import shutil

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def reset(target):
    folder = os.path.join(HERE, target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def write(target, name, data):
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def uuid(byte):
    return bytes([16]) + bytes([byte]) * 16


def frame(payload):
    return len(payload).to_bytes(4, "big") + payload


SHARE = {
    "shared_delivered": bytes([2, 0]) + uuid(0x22) + uuid(0x11) + uuid(0x33) + b"\xaa" * 32
    + bytes([1, 1, 0xE8, 0x07]) + b"\xb1" * 32 + bytes([1]),
    "shared_pending": bytes([2, 0]) + uuid(0x22) + uuid(0x11) + uuid(0x33) + b"\xaa" * 32
    + bytes([0, 0]) + b"\xb2" * 32 + bytes([0]),
    "link": bytes([2, 1, 11]) + "vesk://s/ä".encode(),
    "revoked": bytes([2, 2]) + uuid(0x22) + bytes([1]),
    "refused": bytes([2, 3, 5]),
    "trailing": bytes([2, 3, 5, 0]),
}

DETAILS = uuid(0x41) + uuid(0x42) + bytes([1, 1, 0xAC, 0x02, 1, 5, 7])
RECEIVED = {
    "admitted_location": bytes([1, 0, 1]) + DETAILS + bytes([1, 12]) + b"/run/r/a.txt" + bytes([1]),
    "admitted_bare": bytes([1, 0, 0]) + DETAILS + bytes([0]),
    "other": bytes([1, 1]) + DETAILS + bytes([1, 2]) + b"/m" + bytes([0]),
    "refused": bytes([1, 2, 2]),
    "relative_location": bytes([1, 0, 1]) + DETAILS + bytes([1, 3]) + b"a/b" + bytes([0]),
}

FRAMES = {
    "one_piece": bytes([0]) + frame(SHARE["link"]),
    "byte_by_byte": bytes([1]) + frame(RECEIVED["admitted_location"]),
    "pieces_of_3_and_more": bytes([3]) + frame(SHARE["refused"]) + b"next",
    "length_0": bytes([4]) + bytes(4),
    "length_131073": bytes([4]) + (131073).to_bytes(4, "big"),
    "length_max": bytes([2]) + b"\xff" * 4,
    "cut": bytes([5]) + frame(SHARE["revoked"])[:9],
}


def main():
    for target, table in (("share_response", SHARE), ("received_response", RECEIVED),
                          ("service_frame", FRAMES)):
        reset(target)
        for name, data in table.items():
            write(target, name, data)


if __name__ == "__main__":
    main()
