#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes hand-made seed inputs for every fuzz target into OUT/<target>/.

The seeds are the edge cases the formats are known for; scripts/fuzz.sh
--seed merges them, minimised, into the committed corpora.
Usage: make_seeds.py OUT
"""
import base64
import hashlib
import os
import struct
import sys

out = sys.argv[1]


def put(target, name, data):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# Base64
for i, s in enumerate([
        "", "aGVsbG8=", "aGVsbA==", "aGVs", "aGVsbG8", "aGVsbG8==", "aG=sbG8=",
        "aGVs\r\nbG8=", "aGVs bG8=", "aGVsbG9=", "====", "A===", "QUJD\n", "+/+/",
        "-_-_", "aGVsbG8=\n", "\r\n"]):
    put("base64", f"seed{i}", s)

# Frames: binary and JSON forms.
def binary(payload, tag=None, flag=None, delta=0):
    f = b"\x01" + (b"\x01" + tag if tag is not None else b"\x00")
    if flag is not None:
        f = b"\x01" + flag
    return f + struct.pack(">Q", len(payload) + delta) + payload

put("frames", "bin5", binary(b"hello"))
put("frames", "bintag", binary(b"envelope", tag=b"T" * 16))
put("frames", "binflag2", binary(b"x", flag=b"\x02"))
put("frames", "binlong", binary(b"hello", delta=1))
put("frames", "binshort", binary(b"hello", delta=-1))
put("frames", "binempty", binary(b""))
put("frames", "one", b"\x01")
put("frames", "err", b"\x00oops")
b64 = base64.b64encode(b"an envelope").decode()
for i, s in enumerate([
        '{"type":"received","message":"%s"}' % b64,
        '{"type":"received","message":"%s","senderTag":"abc"}' % b64,
        '{"type":"Received","message":"%s"}' % b64,
        '{"Type":"received","MESSAGE":"%s"}' % b64,
        '{"type":"received","message":null}',
        '{"type":"received","message":"%s","senderTag":5}' % b64,
        '{"type":"received","message":42}',
        '{"type":"received","message":["a"],"message":"QQ=="}',
        '{"type":"received","me\u017fsage":"QQ=="}',
        '{"type":"received","message":"QQ=="}  \n',
        '{"type":"received","message":"QQ=="} x',
        '{"type":null,"message":"QQ=="}',
        '{"type":"received","message":"Q\\nQ=\\r\\n="}',
        '{"type":"received","message":"QQ==","extra":{"a":[1,2,{"b":null}]}}',
        ' {"type":"received","message":"QQ=="}',
        '{"type":"received","message":"\\u0051Q=="}',
]):
    put("frames", f"json{i}", s)

# Addresses: self-address responses and raw recipient bytes.
put("address", "resp", b"\x02" + hashlib.sha512(b"a").digest() + hashlib.sha256(b"b").digest())
put("address", "respzero", b"\x02" + b"\x00" * 96)
put("address", "resptag1", b"\x01" + b"\x07" * 96)
put("address", "resp98", b"\x02" + b"\x07" * 97)
put("address", "recip", b"\x00" * 31 + b"\x01" + b"\xff" * 64)
put("address", "abc", b"abc")
put("address", "btc", bytes.fromhex("00000000287fb4cd"))
put("address", "empty", b"")

# Key files.
hexkey = "0123456789abcdef" * 4
for i, s in enumerate([
        hexkey + "\n", hexkey.upper(), "0123456789ABCdef" * 4 + "\r\n",
        "\n  \t" + hexkey + " \n\n", "0" * 64, "0" * 62, "0" * 66, "0" * 63,
        "0x" + hexkey[2:], "", " \n\t ", hexkey[:32] + " " + hexkey[32:],
        "\u00a0" + hexkey + "\u0085", "\u3000" + hexkey, hexkey + "g"]):
    put("key_file", f"seed{i}", s)

# Command lines, arguments separated by NUL bytes.
for i, args in enumerate([
        [], ["-ws-port", "0x7b9"], ["-ws-port", "19x"], ["-ws-port=1_977"], ["-ws-port", "0b_101"],
        ["-ws-port", "0o17"], ["-ws-port", "-017"], ["-ws-port", "9223372036854775808"],
        ["-ws-port", "-9223372036854775808"], ["-gui", "false"], ["-gui=false"], ["-gui=T"],
        ["-gui=yes"], ["extra", "-gui"], ["--help"], ["-h"], ["---x"], ["-=x"], ["--=x"], ["-"],
        ["--", "-gui"], ["-out"], ["-nope"], ["-id="], ["-key", "-gui"],
        ["--data-dir=/media/usb", "-out", "/x", "-key=k", "-id", "i", "-id", "j"],
        ["-ws-port", "1__977"], ["-ws-port", "_1977"], ["-ws-port", "0x"], ["-ws-port", "+0X7B9"]]):
    put("flags", f"seed{i}", "\0".join(args))

# Submission texts.
def att(name, data, split=None):
    enc = base64.b64encode(data).decode()
    if split:
        enc = "\n".join(enc[i:i + split] for i in range(0, len(enc), split))
    return "\n---FILE:" + name + "---\n" + enc

for i, s in enumerate([
        "hello", "hello" + att("a.txt", b"hello") + "\n", "---FILE:a.txt---\naGVsbG8=",
        att("a.txt", b"x"), "msg\n---FILE:a.txt--\naGVsbG8=", "msg\n---FILE:a.txt---\r\naGVsbG8=",
        "msg" + att("b.bin", bytes(range(256)), split=10),
        "msg\n---FILE:a.txt---\naGVs\r\nbG8=\r\n", "msg\n---FILE:a.txt---\naGVs bG8=" + att("b", b"ok"),
        "msg\n---FILE:a.txt---\n---FILE:b.txt---", "msg\n---FILE:------\naGVsbG8=" + att("c", b"c"),
        "msg" + att("../../etc/passwd", b"root"), "msg" + att("dir/sub/file.txt", b"f"),
        "msg" + att("/", b"slash") + att("//", b"slashes"), "msg" + att("..", b"dots") + att(".", b"dot"),
        "msg" + att("a.txt", b"one") + att("a.txt", b"two") + att("1.txt", b"three"),
        "x" * 201, "  hi\n", "msg" + att("\u00a0a b\t", b"s"), "msg" + att("x" * 300, b"long"),
        "msg\n---FILE:a---\n\u00a0aGVsbG8=\u3000\n", "msg" + att(".profile", b"p") + att(".profile", b"q"),
        "Dear editor,\n---FILE:see below\nThe documents prove it.",
        "msg\n---FILE:---\nlost?" + att("a:b?.txt", b"x"),
        "msg" + "\n---FILE:a---" * 1003]):
    put("storage", f"seed{i}", s)

# Envelopes: even first byte opens the rest, odd seals it.
try:
    from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
    from cryptography.hazmat.primitives.kdf.hkdf import HKDF
    from cryptography.hazmat.primitives import hashes, serialization

    reader = X25519PrivateKey.from_private_bytes(bytes(range(1, 33)))
    reader_pub = reader.public_key()

    def seal(text, header=b"\0" * 33, eph_raw=b"\x42" * 32, nonce=b"\x24" * 12):
        eph = X25519PrivateKey.from_private_bytes(eph_raw)
        shared = eph.exchange(reader_pub)
        key = HKDF(algorithm=hashes.SHA256(), length=32, salt=b"\0" * 32, info=b"quorvel-v1").derive(shared)
        raw_pub = eph.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        return header + raw_pub + nonce + AESGCM(key).encrypt(nonce, text, None)

    put("envelope", "open_hello", b"\0" + seal(b"hello"))
    put("envelope", "open_empty", b"\0" + seal(b""))
    put("envelope", "open_header", b"\0" + seal(b"hi", header=b"\xff" * 33))
    put("envelope", "open_submission", b"\0" + seal(b"msg\n---FILE:a.txt---\naGVsbG8=\n"))
except ImportError:
    pass
put("envelope", "open_short", b"\0" + b"\x11" * 77)
put("envelope", "open_78", b"\0" + b"\x11" * 78)
put("envelope", "open_92", b"\0" + b"\x11" * 92)
put("envelope", "open_lowpoint", b"\0" + b"\0" * 33 + b"\0" * 32 + b"\0" * 12 + b"\0" * 20)
put("envelope", "seal_hello", b"\x01" + b"\x42" * 32 + b"\x24" * 12 + b"\0" * 33 + b"hello")
put("envelope", "seal_empty", b"\x01" + b"\x42" * 77)
put("envelope", "seal_short", b"\x01abc")
