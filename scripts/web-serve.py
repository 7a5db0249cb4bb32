#!/usr/bin/env python3
"""Serves the built web site on this machine the way a host should: each file
with its type, the gzip copy the build stored beside it (NAME.gz) to a browser
that accepts gzip, and every answer revalidated, so a new build is seen at
once (the game's service worker keeps the site for offline play).

    web-serve.py SITE_DIR [PORT] [ADDRESS]     (default 8000 on 127.0.0.1)

Python's standard library only.
"""
import email.utils
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".script": "text/plain; charset=utf-8",
}


def accepts_gzip(header):
    for part in (header or "").split(","):
        fields = [f.strip() for f in part.split(";")]
        if fields[0].lower() not in ("gzip", "*"):
            continue
        quality = 1.0
        for field in fields[1:]:
            if field.lower().startswith("q="):
                try:
                    quality = float(field[2:])
                except ValueError:
                    quality = 0.0
        if quality > 0:
            return True
    return False


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    server_version = "PlinkhavenSite"

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1].lower(), "application/octet-stream")

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to NAME/
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or path.endswith(".gz"):
            self.send_error(404, "Not found")
            return None
        sent = path
        encoded = os.path.isfile(path + ".gz") and accepts_gzip(self.headers.get("Accept-Encoding"))
        if encoded:
            sent = path + ".gz"
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404, "Not found")
            return None
        try:
            stat = os.fstat(f.fileno())
            modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
            tag = '"%x-%x%s"' % (stat.st_mtime_ns, stat.st_size, "-gz" if encoded else "")
            if self.headers.get("If-None-Match") == tag:
                self.send_response(304)
                self.send_common(tag, modified)
                self.end_headers()
                f.close()
                return None
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Length", str(stat.st_size))
            if encoded:
                self.send_header("Content-Encoding", "gzip")
            self.send_common(tag, modified)
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def send_common(self, tag, modified):
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", modified)
        # The same address answers with or without gzip.
        self.send_header("Vary", "Accept-Encoding")
        # Revalidated on every use: cheap (304) and never a stale build.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0 if len(argv) >= 2 else 2
    site = os.path.abspath(argv[1])
    port = int(argv[2]) if len(argv) > 2 else 8000
    address = argv[3] if len(argv) > 3 else "127.0.0.1"
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.stderr.write("web-serve.py: no built site in %s (scripts/web --build-only builds it)\n" % site)
        return 1

    def handler(*args, **kwargs):
        return SiteHandler(*args, directory=site, **kwargs)

    with http.server.ThreadingHTTPServer((address, port), handler) as server:
        # Port 0 asks for a free one: say which.
        print("Serving %s on http://%s:%d/" % (site, address, server.server_address[1]), flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
