#!/usr/bin/python3
"""smtp_peer.py - the SMTP peer of mailtmr's tests.

An aiosmtpd server on 127.0.0.1 (a free port, printed as "PORT n" once it
listens). Each accepted message is parsed with the email package and its
summary written to DIR/msgN.txt (N from 1): the envelope, the message's
header fields, each part's type, parameters, transfer encoding, file name
and decoded payload (hex), and the raw lines. A recipient starting with
"reject" is refused (550); a message holding "REFUSE-ME" is refused at the
end of its data (554). Runs until its standard input ends.

usage: smtp_peer.py DIR
"""
import email
import email.policy
import socket
import sys

from aiosmtpd.controller import Controller


class Handler:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("reject"):
            return "550 no such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content or envelope.content
        if b"REFUSE-ME" in content:
            return "554 message refused"
        self.count += 1
        lines = ["from=" + envelope.mail_from]
        lines += ["rcpt=" + r for r in envelope.rcpt_tos]
        msg = email.message_from_bytes(content, policy=email.policy.compat32)
        for name, value in msg.items():
            lines.append("header:%s=%s" % (name, value))
        lines.append("multipart=%d" % msg.is_multipart())
        lines.append("boundary=%s" % msg.get_boundary())
        parts = msg.get_payload() if msg.is_multipart() else []
        for i, part in enumerate(parts, 1):
            lines.append("part%d.type=%s" % (i, part.get_content_type()))
            lines.append("part%d.charset=%s" % (i, part.get_param("charset")))
            lines.append("part%d.cte=%s" % (i, part.get("Content-Transfer-Encoding")))
            lines.append("part%d.filename=%s" % (i, part.get_filename()))
            lines.append("part%d.disposition=%s" % (i, part.get("Content-Disposition")))
            payload = part.get_payload(decode=True) or b""
            lines.append("part%d.body=%s" % (i, payload.hex()))
        lines.append("parts=%d" % len(parts))
        for raw in content.split(b"\r\n"):
            lines.append("raw=" + raw.decode("latin-1"))
        path = "%s/msg%d.txt" % (self.out_dir, self.count)
        with open(path + ".tmp", "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        import os
        os.rename(path + ".tmp", path)
        return "250 Message accepted for delivery"


def main():
    out_dir = sys.argv[1]
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Handler(out_dir), hostname="127.0.0.1", port=port)
    controller.start()
    print("PORT %d" % port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
