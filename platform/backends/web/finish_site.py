#!/usr/bin/env python3
"""Finishes the built web site: writes the service worker with this build's
files and their SHA-256 digests (its cache is named after them, so a new build
gets a new cache and a player never runs a mix of two builds), and stores a
gzip copy beside every file that shrinks, for servers that send precompressed
files (scripts/web's does).

    finish_site.py SERVICE_WORKER_TEMPLATE SITE_DIR FILE...

FILE: the site's files, relative to SITE_DIR. Python's standard library only.
"""
import gzip
import hashlib
import json
import os
import sys

MARKER = "const kBuild = null; // written by the build"
# Already compressed: a gzip copy would save nothing.
STORED_AS_IS = (".png", ".gz")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_if_changed(path, data):
    """Keeps the file's date when nothing changed, so servers' caches stay valid."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def precompress(site, name):
    path = os.path.join(site, name)
    gz = path + ".gz"
    with open(path, "rb") as f:
        data = f.read()
    # mtime=0 and no file name: the same input gives the same bytes.
    packed = gzip.compress(data, compresslevel=9, mtime=0)
    if name.endswith(STORED_AS_IS) or len(packed) >= len(data):
        if os.path.exists(gz):
            os.remove(gz)
        return len(data)
    write_if_changed(gz, packed)
    return len(packed)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    template, site, names = argv[1], argv[2], sorted(set(argv[3:]))
    files = {}
    for name in names:
        path = os.path.join(site, name)
        if not os.path.isfile(path):
            sys.stderr.write("finish_site.py: %s is missing from the site\n" % path)
            return 1
        files[name] = digest(path)
    with open(template, encoding="utf-8") as f:
        worker = f.read()
    # The worker's own code is part of the build too: a changed worker gets a
    # cache of its own, so that its failed install can never delete the cache
    # in use.
    record = json.dumps(files, sort_keys=True) + worker
    version = hashlib.sha256(record.encode()).hexdigest()[:16]
    if worker.count(MARKER) != 1:
        sys.stderr.write("finish_site.py: %s has no line '%s'\n" % (template, MARKER))
        return 1
    build = json.dumps({"version": version, "files": files}, sort_keys=True, indent=2)
    worker = worker.replace(MARKER, "const kBuild = %s;" % build)
    write_if_changed(os.path.join(site, "sw.js"), worker.encode("utf-8"))

    sent = 0
    for name in names + ["sw.js"]:
        sent += precompress(site, name)
    # Copies left by files an earlier build had.
    kept = {name + ".gz" for name in names + ["sw.js"]}
    for entry in os.listdir(site):
        if entry.endswith(".gz") and entry not in kept:
            os.remove(os.path.join(site, entry))
    print("Web site %s: build %s, %d files, %.2f MB to download compressed"
          % (site, version, len(names) + 1, sent / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
