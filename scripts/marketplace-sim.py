#!/usr/bin/env python3
"""Marketplace simulator: answers GET /leiloes/<code> from a JSON file (docs/marketplace.md).

The file maps auction codes to answers; an answer may carry "atraso" (seconds to wait before
answering) and "status" (an HTTP status to answer instead of 200). Listens on 127.0.0.1 and
prints "port N" once it accepts connections, then "pedido CODE" when a request for an auction
arrives and "respondido CODE" once its answer is sent, so a test knows what was asked and when.
"""
import argparse
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--data", required=True)
    args = ap.parse_args()

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            with open(args.data, encoding="utf-8") as f:
                data = json.load(f)
            prefix = "/leiloes/"
            code = self.path[len(prefix):] if self.path.startswith(prefix) else None
            answer = data.get(code) if code else None
            print("pedido %s" % code, flush=True)
            if answer is None:
                self.send_error(404)
                print("respondido %s" % code, flush=True)
                return
            time.sleep(float(answer.get("atraso", 0)))
            status = int(answer.get("status", 200))
            body = {k: v for k, v in answer.items() if k not in ("atraso", "status")}
            body.setdefault("leilao", code)
            raw = json.dumps(body).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(raw)))
            self.end_headers()
            self.wfile.write(raw)
            self.wfile.flush()
            print("respondido %s" % code, flush=True)

        def log_message(self, *a):
            pass

    class Server(ThreadingHTTPServer):
        # The default backlog of 5 drops connections of a crowd of callers, which then wait a
        # second or more for the kernel to try again.
        request_queue_size = 256

    srv = Server(("127.0.0.1", args.port), Handler)
    srv.daemon_threads = True
    print("port %d" % srv.server_address[1], flush=True)
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
