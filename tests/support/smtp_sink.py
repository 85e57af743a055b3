#!/usr/bin/python3
"""A real SMTP server on loopback for the mail tests (aiosmtpd).

Prints "PORT <n>" once it listens, then serves until SIGTERM. Every accepted message is parsed with
Python's own e-mail package and written to DIR/NNNN.json (envelope, session and the decoded
headers and body) beside the raw DIR/NNNN.eml, so the tests compare what a mail reader sees.
Recipients whose local part starts with "recusado" are refused with 550.
"""
import argparse
import email
import email.policy
import email.utils
import json
import logging
import os
import signal
import socket
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0].startswith("recusado"):
            return "550 5.1.1 Caixa postal inexistente"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.outdir, "%04d" % self.count)
        raw = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body = msg.get_content() if not msg.is_multipart() else None
        meta = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "mechanism": getattr(session, "sup_mechanism", None),
            "login": session.auth_data if isinstance(session.auth_data, str) else None,
            "from": str(msg["From"]),
            "to": [a for _, a in email.utils.getaddresses(msg.get_all("To", []))],
            "to_names": [n for n, _ in email.utils.getaddresses(msg.get_all("To", []))],
            "cc": [a for _, a in email.utils.getaddresses(msg.get_all("Cc", []))],
            "bcc_header": msg["Bcc"] is not None,
            "subject": str(msg["Subject"]),
            "message_id": str(msg["Message-ID"]),
            "date": str(msg["Date"]),
            "date_valid": email.utils.parsedate_to_datetime(str(msg["Date"])) is not None,
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "defects": [type(d).__name__ for d in msg.defects],
            "body": body.replace("\r\n", "\n") if body is not None else None,
        }
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            json.dump(meta, f, ensure_ascii=False)
        os.rename(base + ".tmp", base + ".json")
        return "250 2.0.0 Mensagem aceita"


def make_authenticator(user, password):
    def authenticator(server, session, envelope, mechanism, auth_data):
        session.sup_mechanism = mechanism
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == user and auth_data.password.decode() == password)
        return AuthResult(success=ok, auth_data=user if ok else None, handled=False)
    return authenticator


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    # aiosmtpd itself touches its deprecated Session.login_data and logs a warning each time.
    logging.getLogger("mail.log").addFilter(lambda r: "login_data" not in r.getMessage())
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password")
    # The password from an environment variable, so that it is on no command line (the demo).
    ap.add_argument("--password-env")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()
    if args.password_env:
        args.password = os.environ.get(args.password_env, "")
    if args.password is None:
        ap.error("--password or --password-env is required")

    kwargs = dict(authenticator=make_authenticator(args.user, args.password),
                  auth_require_tls=False)
    if args.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.cert, args.key)
        # Over STARTTLS only: login waits for the encryption.
        kwargs.update(tls_context=ctx, auth_require_tls=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    controller = Controller(Handler(args.dir), hostname="127.0.0.1", port=args.port or free_port(), **kwargs)
    controller.start()
    print("PORT %d" % controller.port, flush=True)
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
