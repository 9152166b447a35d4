#!/usr/bin/env python3
"""Writes the seed corpora of the file decoders' fuzz targets.

zip_directory: whole archives, sound and damaged. trash_info: a selector
byte (0 ".trashinfo", 1 "directorysizes") and the text. favorites: the
favourites file. door_json: a selector byte (0 door request line, 1 state
document) and the text. fluent_parser: a catalog. dav_multistatus: PROPFIND
replies for the root "/remote.php/dav/files/me%40example.org/".
"""
import os
import shutil
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def reset(target):
    folder = os.path.join(HERE, target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


# --- ZIP ---------------------------------------------------------------

def local(name, data, flags=0, size=None, csize=None, extra=b""):
    size = len(data) if size is None else size
    csize = len(data) if csize is None else csize
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 0, 0, 0, zlib.crc32(data), csize, size,
                       len(name), len(extra)) + name + extra + data


def central(name, data, offset, host=3, mode=0o100644, size=None, csize=None, extra=b"", disk=0, comment=b""):
    size = len(data) if size is None else size
    csize = len(data) if csize is None else csize
    return struct.pack("<IBBHHHHHIIIHHHHHII", 0x02014B50, 20, host, 20, 0, 0, 0, 0, zlib.crc32(data), csize,
                       size, len(name), len(extra), len(comment), disk, 0, mode << 16, offset) \
        + name + extra + comment


def end(entries, cd_size, cd_offset, comment=b"", disk=0, cd_disk=0, disk_entries=None):
    disk_entries = entries if disk_entries is None else disk_entries
    return struct.pack("<IHHHHIIH", 0x06054B50, disk, cd_disk, disk_entries, entries, cd_size, cd_offset,
                       len(comment)) + comment


def archive(members, **central_args):
    """members: (name, data, central overrides)."""
    body, directory = b"", b""
    for name, data, over in members:
        offset = over.pop("offset", len(body))
        body += local(name, data)
        directory += central(name, data, offset, **over)
    return body, directory


def zip_of(members, end_args=None):
    body, directory = archive(members)
    return body + directory + end(len(members), len(directory), len(body), **(end_args or {}))


def zip_seeds():
    t = "zip_directory"
    reset(t)
    two = [(b"a.txt", b"hello", {}), (b"dir/", b"", {"mode": 0o040755})]
    write(t, "two-members", zip_of(two))
    write(t, "empty-archive", end(0, 0, 0))
    write(t, "with-comment", zip_of([(b"a", b"x", {})], {"comment": b"note"}))
    write(t, "link-member", zip_of([(b"l", b"target", {"mode": 0o120777})]))
    write(t, "not-zip", b"PK\x03\x04 just a local header")
    write(t, "end-comment-past-file", end(0, 0, 0, comment=b"")[:-2] + b"\xff\xff")
    good = zip_of([(b"a.txt", b"hello", {})])
    write(t, "truncated-end", good[:-5])
    write(t, "directory-past-end", b"x" * 40 + end(1, 46, 1000))
    write(t, "too-many-entries", zip_of([(b"a", b"x", {})])[:-22] + end(9, 47, 32))
    write(t, "split-disk", zip_of([(b"a", b"x", {})], {"disk": 1}))
    write(t, "shared-local-header", zip_of([(b"a", b"x", {}), (b"a", b"x", {"offset": 0})]))
    long_name = bytearray(central(b"a", b"x", 0))
    long_name[28:30] = struct.pack("<H", 0xFFFF)
    write(t, "name-past-directory", local(b"a", b"x") + bytes(long_name) + end(1, 47, 32))
    write(t, "local-name-differs", local(b"b", b"x") + central(b"a", b"x", 0) + end(1, 47, 32))
    write(t, "saturated-no-zip64", zip_of([(b"a", b"x", {"size": 0xFFFFFFFF})]))
    zip64 = struct.pack("<HHQ", 1, 8, 1)
    write(t, "zip64-extra-size", zip_of([(b"a", b"x", {"size": 0xFFFFFFFF, "extra": zip64})]))
    # ZIP64 end record and locator in front of the end record.
    body = local(b"a", b"x")
    directory = central(b"a", b"x", 0)
    z64_at = len(body) + len(directory)
    z64 = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1, 1, len(directory), len(body))
    locator = struct.pack("<IIQI", 0x07064B50, 0, z64_at, 1)
    write(t, "zip64-end", body + directory + z64 + locator + end(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF))
    bad_locator = struct.pack("<IIQI", 0x07064B50, 0, 0xFFFFFFFFFFFF, 1)
    write(t, "zip64-locator-past-file", body + directory + z64 + bad_locator + end(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF))
    write(t, "data-descriptor", local(b"a", b"x", flags=8, size=0, csize=0) + central(b"a", b"x", 0)
          + end(1, 47, 32))


# --- trash ---------------------------------------------------------------

def trash_seeds():
    t = "trash_info"
    reset(t)
    info = "[Trash Info]\nPath={}\nDeletionDate={}\n"
    write(t, "info", b"\0" + info.format("/home/u/a%20b.txt", "2024-05-01T10:20:30").encode())
    write(t, "info-relative-crlf", b"\0" + b"[Trash Info]\r\nPath=docs/x\r\nDeletionDate=2024-13-01T10:20:30\r\n")
    write(t, "info-broken-escape", b"\0" + info.format("/a%2", "2024-05-01T10:20:30").encode())
    write(t, "info-nul-escape", b"\0" + info.format("/a%00b", "").encode())
    write(t, "info-other-group", b"\0[Desktop Entry]\nPath=/x\n[Trash Info]\nDeletionDate=2024-05-01T10:20:30\n")
    write(t, "info-repeated-keys", b"\0[Trash Info]\nPath=/first\nPath=/second\nDeletionDate=x\n"
          b"DeletionDate=2024-05-01T10:20:30\n")
    write(t, "info-raw-bytes", b"\0[Trash Info]\nPath=/%FF%0A\xfe\n")
    write(t, "sizes", b"\x014096 1700000000 a%20folder\n12 -5 b\n")
    write(t, "sizes-hostile", b"\x0199999999999999999999 1 a\n-1 1 b\n1 1 c/d\n1 1 %2Fe\n1 x f\n1 1\n 1 1 g\n1 1 %\n")


# --- favourites ----------------------------------------------------------

def favorites_seeds():
    t = "favorites"
    reset(t)
    write(t, "plain", "/home/fuzz\n/home/fuzz/Documents\n/tmp")
    write(t, "blank-and-spaces", "\n\n  /a b  \n\t\n/c\r\n")
    write(t, "not-utf8", b"/x\xff\xfe\n/\xc3\n/")
    write(t, "unicode-spaces", "\ufeff/a\n\u00a0/b\u2003\n\u3000\n/c\xa0d\n")
    write(t, "relative-and-root", "relative\n/\n//\n/a/../b/\n")


def account_store_seeds():
    t = "account_store"
    reset(t)
    good = ('{"schema_version": 1, "accounts": [{"id": "anna", "kind": "nextcloud", "label": "B\u00fcro",'
            ' "enabled": true, "settings": {"server_url": "https://cloud.example.org/", "use_files": false,'
            ' "port": 8443}}]}')
    write(t, "store", b"\0" + good.encode())
    write(t, "store-duplicate-id", b"\0" + good.replace("]}", ', ' + good[good.index("{\"id"):-2] + "]}").encode())
    write(t, "store-nested-setting", b'\0{"schema_version":1,"accounts":[{"id":"a","kind":"webdav","label":"",'
          b'"enabled":true,"settings":{"x":{"y":[1]}}}]}')
    write(t, "store-control-id", b'\0{"schema_version":1,"accounts":[{"id":"a\\u0001","kind":"webdav","label":"",'
          b'"enabled":true,"settings":{}}]}')
    write(t, "store-bad-utf8", b'\0{"schema_version":1,"accounts":[{"id":"\xff","kind":"webdav","label":"",'
          b'"enabled":true,"settings":{}}]}')
    write(t, "status", b'\1{"schema_version": 1, "statuses": {"a": 0, "anna": 5, "x": 6, "y": "2"}}')
    write(t, "status-float", b'\1{"schema_version": 1, "statuses": {"a": 2.0}}')
    write(t, "status-duplicate", b'\1{"schema_version": 1, "statuses": {"a": 1, "a": 2}}')


# --- door JSON -----------------------------------------------------------

def door_seeds():
    t = "door_json"
    reset(t)
    write(t, "request-invoke", b"\0" + b'{"op":"invoke","action":"open","class":1,"args":{"path":"/tmp"},"payload":[1,2.5e3,null]}')
    write(t, "request-not-object", b'\0["op"]')
    write(t, "request-deep", b"\0" + b"[" * 129 + b"]" * 129)
    write(t, "request-just-deep-enough", b"\0" + b"[" * 128 + b"]" * 128)
    write(t, "request-bad-utf8", b'\0{"op":"snap\xffshot"}')
    write(t, "request-trailing", b'\0{"op":"snapshot"} {}')
    write(t, "request-escapes", b'\0{"op":"\\ud800\\u0000x","n":-0.0e-400}')
    write(t, "state", b'\1{"version":1,"actor":"00112233445566778899aabbccddeeff","values":{"w":{"x":1},"s":"t"}}')
    write(t, "state-bad-actor", b'\1{"actor":"0g","values":{}}')
    write(t, "state-values-array", b'\1{"actor":"00","values":[1]}')
    write(t, "state-deep-value", b'\1{"actor":"00","values":{"v":' + b"[" * 127 + b"]" * 127 + b"}}")
    write(t, "state-bad-utf8-value", b'\1{"actor":"AB","values":{"k\xff":"v\xfe"}}')
    write(t, "state-empty", b"\1")


# --- Fluent --------------------------------------------------------------

def fluent_seeds():
    t = "fluent_parser"
    reset(t)
    write(t, "messages", "# comment\nhello = Hello, { $name }!\n    .title = Greeting\n-brand = Files\n"
          "about = About { -brand }\n")
    write(t, "select", "items = { $count ->\n    [one] One item\n   *[other] { NUMBER($count, minimumFractionDigits: 2) } items\n}\n")
    write(t, "junk", "= no id\nok = fine\nbad = { $\n  x\nlast = { -term(case: \"x\") }\n")
    write(t, "nested-deep", "deep = " + "{ " * 200 + "\"x\"" + " }" * 200 + "\n")
    write(t, "nested-calls", "calls = { " + "F(" * 100 + "1" + ")" * 100 + " }\n")
    write(t, "escapes", 'esc = { "\\u0041\\U01F600\\\\\\"" } { "\\uD800" } { "\\q" }\n')
    write(t, "unterminated", "m = { \"open\nn = { $x ->\n [a] A\n")
    write(t, "crlf-and-bytes", b"a = x\r\n  y\r\nb\xff = z\r\n\tc = { 1.50 }\n")


# --- WebDAV multistatus --------------------------------------------------

def dav_seeds():
    t = "dav_multistatus"
    reset(t)
    root = "/remote.php/dav/files/me%40example.org/"
    folder = "<d:resourcetype><d:collection/></d:resourcetype>"

    def resp(href, props="<d:resourcetype/>"):
        return ("<d:response><d:href>%s</d:href><d:propstat><d:prop>%s</d:prop></d:propstat></d:response>"
                % (href, props))

    def ms(inner):
        return '<?xml version="1.0" encoding="utf-8"?>\n<d:multistatus xmlns:d="DAV:">%s</d:multistatus>' % inner

    write(t, "listing.xml", ms(resp(root, folder) + resp(root + "a.txt",
          "<d:getcontentlength>12</d:getcontentlength><d:getetag>\"e\"</d:getetag>"
          "<d:getcontenttype>text/plain</d:getcontenttype>") + resp(root + "Sub/", "<d:displayname>Sub</d:displayname>" + folder)))
    write(t, "nextcloud-at.xml", ms(resp("/remote.php/dav/files/me@example.org/x%20y.txt")
                                    + resp("https://dav.example" + root + "%C3%A9.txt")))
    write(t, "hostile-hrefs.xml", ms(resp("https://other.example" + root + "f") + resp("/remote.php/dav/files/up")
                                     + resp(root + "a%2Fb") + resp(root + "%2e%2e/x") + resp(root + "bad%0A")
                                     + resp(root + "n" * 256) + resp(root + "q?x") + resp(root + "a.txt")
                                     + resp(root + "a.txt")))
    write(t, "bomb.xml", '<?xml version="1.0"?>\n<!DOCTYPE m [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]><m>&b;</m>')
    write(t, "xxe.xml", '<?xml version="1.0"?>\n<!DOCTYPE m [<!ENTITY x SYSTEM "file:///etc/passwd">]><m>&x;</m>')
    write(t, "truncated.xml", ms(resp(root + "a.txt"))[:-25])
    write(t, "other-prefix.xml", '<?xml version="1.0"?><A:multistatus xmlns:A="DAV:"><A:response><A:href>' + root
          + "b</A:href><A:propstat><A:prop><A:displayname>B</A:displayname></A:prop></A:propstat></A:response>"
          "</A:multistatus>")
    write(t, "latin1.xml", ms(resp(root + "caf", "<d:displayname>caf\xe9</d:displayname>")).encode("latin-1"))


if __name__ == "__main__":
    zip_seeds()
    trash_seeds()
    favorites_seeds()
    account_store_seeds()
    door_seeds()
    fluent_seeds()
    dav_seeds()
